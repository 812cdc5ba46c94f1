#include "uframesuccess.h"

#include "controls/utrifacebtn.h"
#include "pages/upageskin.h"
#include "pages/upagewidgets.h"
#include "uwirelesscommon.h"

#include <QGroupBox>
#include <QLabel>

TFrameSuccess::TFrameSuccess(QWidget *parent)
    : TFrameBase(parent),
      ImgBG(NewPageBackground(this)),
      GBoxSuccess(NewWhiteGroup(this, "GBoxSuccess", QString(), QRect(12, 16, 575, 257))),
      LbSuccess1(new QLabel(QStringLiteral("Congratulations!"), GBoxSuccess)),
      LbSuccess2(new QLabel(QStringLiteral("Your 300Mbps Wireless N PoE Access Point is Now Configured"), GBoxSuccess)),
      BtnExit(NewPageButton(this, "BtnExit", "Exit", 492)),
      BtnBack(NewPageButton(this, "BtnBack", "Back", 389)),
      BtnNext(NewPageButton(this, "BtnNext", "Next", 492))
{
    LbSuccess1->setObjectName(QStringLiteral("LbSuccess1"));
    QFont big(QStringLiteral("Tahoma"));
    big.setPixelSize(24);
    LbSuccess1->setFont(big);
    LbSuccess1->setGeometry(40, 60, 495, 34);
    LbSuccess2->setObjectName(QStringLiteral("LbSuccess2"));
    QFont medium(QStringLiteral("Tahoma"));
    medium.setPixelSize(20);
    LbSuccess2->setFont(medium);
    LbSuccess2->setWordWrap(true);
    LbSuccess2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LbSuccess2->setGeometry(40, 104, 495, 60);
    BtnNext->hide();

    // Exit stands in Next's place: the last page is left by Enter too.
    SetDefaultButton(BtnExit);
    connect(BtnExit, &QPushButton::clicked, this, &TFrameSuccess::BtnExitClick);
    connect(BtnBack, &QPushButton::clicked, this, &TFrameSuccess::BtnBackClick);
    connect(BtnNext, &QPushButton::clicked, this, &TFrameSuccess::BtnNextClick);
}

void TFrameSuccess::Init()
{
    SkinPage(ImgBG, {BtnExit, BtnBack, BtnNext});
    TFrameBase::Init();
}

void TFrameSuccess::BtnExitClick()
{
    Navigate(NAV_EXIT);
}

void TFrameSuccess::BtnBackClick()
{
    Navigate(NAV_BACK);
}

void TFrameSuccess::BtnNextClick()
{
    Navigate(NAV_NEXT);
}
