#pragma once

#include <QLabel>

// A plain-text label that breaks its text into lines anywhere, also inside a
// word without spaces (a 64-digit key), so that every character shows; text()
// keeps the whole of it.
class TWrapLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TWrapLabel(QWidget *parent = nullptr);

    // The height the text needs at that width.
    int HeightFor(int width) const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
