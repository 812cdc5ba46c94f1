#pragma once

#include <QLineEdit>

// A single-line edit box with its text centred.
class TCenterEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TCenterEdit(QWidget *parent = nullptr);
};
