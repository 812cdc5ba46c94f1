#include "uframesetwlmethod.h"

#include "app/uglobalvar.h"
#include "controls/utrifacebtn.h"
#include "pages/upageskin.h"
#include "pages/upagewidgets.h"
#include "uwirelesscommon.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

TFrameSetWlMethod::TFrameSetWlMethod(QWidget *parent)
    : TFrameBase(parent),
      ImgBG(NewPageBackground(this)),
      GBoxSetWlMethod(NewWhiteGroup(this, "GBoxSetWlMethod", QString(), QRect(12, 16, 575, 257))),
      LbSetWlInfo(new QLabel(QStringLiteral("Wireless Configuration"), GBoxSetWlMethod)),
      RBtnManual(new QRadioButton(QStringLiteral("Manual Setup"), GBoxSetWlMethod)),
      RBtnWPS(new QRadioButton(QStringLiteral("Wi-Fi Protected Setup (WPS)"), GBoxSetWlMethod)),
      LbSetWlMsg(new QLabel(QStringLiteral(
                                "WPS automates the setup process between this device and another wireless adapter "
                                "that supports WPS. Please note that your wireless adapter must support WPS in order "
                                "for this technology to work. Not all adapters support WPS. Please refer to your "
                                "wireless adapter\u2019s user guide to confirm this feature is supported."),
                            GBoxSetWlMethod)),
      LbClickNext(new QLabel(QStringLiteral("Click Next to continue"), GBoxSetWlMethod)),
      BtnExit(NewPageButton(this, "BtnExit", "Exit", 24)),
      BtnBack(NewPageButton(this, "BtnBack", "Back", 389)),
      BtnNext(NewPageButton(this, "BtnNext", "Next", 492))
{
    LbSetWlInfo->setObjectName(QStringLiteral("LbSetWlInfo"));
    LbSetWlInfo->setGeometry(20, 20, 400, 18);
    QFont bold = LbSetWlInfo->font();
    bold.setBold(true);
    LbSetWlInfo->setFont(bold);
    RBtnManual->setObjectName(QStringLiteral("RBtnManual"));
    RBtnManual->setGeometry(40, 50, 400, 18);
    RBtnWPS->setObjectName(QStringLiteral("RBtnWPS"));
    RBtnWPS->setGeometry(40, 76, 400, 18);
    LbSetWlMsg->setObjectName(QStringLiteral("LbSetWlMsg"));
    LbSetWlMsg->setWordWrap(true);
    LbSetWlMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LbSetWlMsg->setGeometry(40, 108, 500, 90);
    LbClickNext->setObjectName(QStringLiteral("LbClickNext"));
    LbClickNext->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LbClickNext->setGeometry(300, 225, 255, 18);
    RBtnManual->setChecked(true);

    SetDefaultButton(BtnNext);
    connect(BtnNext, &QPushButton::clicked, this, &TFrameSetWlMethod::BtnNextClick);
    connect(BtnBack, &QPushButton::clicked, this, &TFrameSetWlMethod::BtnBackClick);
    connect(BtnExit, &QPushButton::clicked, this, &TFrameSetWlMethod::BtnExitClick);
}

void TFrameSetWlMethod::Init()
{
    SkinPage(ImgBG, {BtnExit, BtnBack, BtnNext});
    TFrameBase::Init();
}

bool TFrameSetWlMethod::CanEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    if (direction == DIR_FORWARD) {
        RBtnManual->setChecked(true);
        const char *key = g_Var.DeviceMode == DEVICE_AP ? "SetWlMethod_AP_MODE_MSG" : "SetWlMethod_BRIDGE_MODE_MSG";
        LbSetWlMsg->setText(IniText(QStringLiteral("String"), QString::fromLatin1(key), QString()));
    }
    return TFrameBase::CanEnter(fromPage, direction, param);
}

void TFrameSetWlMethod::BtnNextClick()
{
    if (RBtnWPS->isChecked())
        g_Var.WlSetupMethod = 0;
    else if (RBtnManual->isChecked())
        g_Var.WlSetupMethod = 1;
    Navigate(NAV_NEXT);
}

void TFrameSetWlMethod::BtnBackClick()
{
    Navigate(NAV_BACK);
}

void TFrameSetWlMethod::BtnExitClick()
{
    Navigate(NAV_EXIT);
}
