#pragma once

#include "uframepicturepage.h"

class TFrameTutorial : public TFramePicturePage
{
    Q_OBJECT
public:
    explicit TFrameTutorial(QWidget *parent = nullptr);

    QLabel *ImgTutorial;

protected:
    const QImage &Picture() const override;
};
