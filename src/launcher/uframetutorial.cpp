#include "uframetutorial.h"

#include "app/uformres.h"
#include "app/uformresinstance.h"

TFrameTutorial::TFrameTutorial(QWidget *parent)
    : TFramePicturePage(parent, "ImgTutorial", QRect(42, 10, 516, 270), "Connecting the unit",
                        QStringLiteral("1: the Ethernet port of the unit to the PoE port of the injector. "
                                       "2: the LAN port of the injector to your PC or your LAN switch. "
                                       "3: the power adapter to the DC input of the injector, then to a wall "
                                       "socket.")),
      ImgTutorial(m_picture)
{
}

const QImage &TFrameTutorial::Picture() const
{
    return FormRes()->ImgTutorial;
}
