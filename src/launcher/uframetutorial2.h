#pragma once

#include "uframepicturepage.h"

class TFrameTutorial2 : public TFramePicturePage
{
    Q_OBJECT
public:
    explicit TFrameTutorial2(QWidget *parent = nullptr);

    QLabel *ImgTutorial2;

protected:
    const QImage &Picture() const override;
};
