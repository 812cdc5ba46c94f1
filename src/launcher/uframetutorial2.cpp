#include "uframetutorial2.h"

#include "app/uformres.h"
#include "app/uformresinstance.h"

TFrameTutorial2::TFrameTutorial2(QWidget *parent)
    : TFramePicturePage(parent, "ImgTutorial2", QRect(16, 24, 552, 240), "The unit and your PC on one LAN",
                        QStringLiteral("1: the PC and the injector on the same LAN switch (any IP address). "
                                       "2: the wizard finds the unit on the LAN and sets it up. "
                                       "3: wireless clients then join the unit's network.")),
      ImgTutorial2(m_picture)
{
}

const QImage &TFrameTutorial2::Picture() const
{
    return FormRes()->ImgTutorial2;
}
