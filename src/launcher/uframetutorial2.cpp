#include "uframetutorial2.h"

#include "app/uformres.h"
#include "app/uformresinstance.h"

TFrameTutorial2::TFrameTutorial2(QWidget *parent)
    : TFramePicturePage(parent, "ImgTutorial2", QRect(16, 24, 552, 240)), ImgTutorial2(m_picture)
{
}

const QImage &TFrameTutorial2::Picture() const
{
    return FormRes()->ImgTutorial2;
}
