#include "uframetutorial.h"

#include "app/uformres.h"
#include "app/uformresinstance.h"

TFrameTutorial::TFrameTutorial(QWidget *parent)
    : TFramePicturePage(parent, "ImgTutorial", QRect(42, 10, 516, 270)), ImgTutorial(m_picture)
{
}

const QImage &TFrameTutorial::Picture() const
{
    return FormRes()->ImgTutorial;
}
