#include "uframepicturepage.h"

#include "app/uglobalvar.h"
#include "app/uguiutility.h"
#include "controls/usharppicture.h"
#include "controls/utrifacebtn.h"
#include "pages/upageskin.h"

#include <QLabel>

TFramePicturePage::TFramePicturePage(QWidget *parent, const char *pictureName, const QRect &pictureRect,
                                     const char *words, const QString &legend)
    : TFrameBase(parent),
      ImgBG(NewPageBackground(this)),
      BtnExit(NewPageButton(this, "BtnExit", "Exit", 24)),
      BtnBack(NewPageButton(this, "BtnBack", "Back", 389)),
      BtnNext(NewPageButton(this, "BtnNext", "Next", 492)),
      m_picture(new QLabel(this))
{
    m_picture->setObjectName(QString::fromLatin1(pictureName));
    m_picture->setGeometry(pictureRect);
    SetDefaultButton(BtnNext);
    SetSpokenName(m_picture, QString::fromLatin1(words));
    m_picture->setAccessibleDescription(legend);
    connect(BtnExit, &QPushButton::clicked, this, &TFramePicturePage::BtnExitClick);
    connect(BtnBack, &QPushButton::clicked, this, &TFramePicturePage::BtnBackClick);
    connect(BtnNext, &QPushButton::clicked, this, &TFramePicturePage::BtnNextClick);
}

void TFramePicturePage::Init()
{
    SkinPage(ImgBG, {BtnExit, BtnBack, BtnNext});
    m_picture->setPixmap(SharpPixmap(Picture(), m_picture->devicePixelRatio()));
    TFrameBase::Init();
}

bool TFramePicturePage::CanEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    if (g_Var.Ini && g_Var.Ini->ReadBool(QStringLiteral("Setting"), QStringLiteral("SkipTutorial"), false)) {
        if (direction == DIR_BACKWARD)
            BtnBackClick();
        else
            BtnNextClick();
    }
    return TFrameBase::CanEnter(fromPage, direction, param);
}

void TFramePicturePage::BtnExitClick()
{
    Navigate(NAV_EXIT);
}

void TFramePicturePage::BtnBackClick()
{
    Navigate(NAV_BACK);
}

void TFramePicturePage::BtnNextClick()
{
    Navigate(NAV_NEXT);
}
