#include "uframesetupmethod.h"

#include "app/uglobalvar.h"
#include "controls/utrifacebtn.h"
#include "pages/upageskin.h"
#include "pages/upagewidgets.h"
#include "platform/uipv4text.h"
#include "platform/ushell.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>

TFrameSetupMethod::TFrameSetupMethod(QWidget *parent)
    : TFrameBase(parent),
      ImgBG(NewPageBackground(this)),
      GBoxSetupMethod(NewWhiteGroup(this, "GBoxSetupMethod", QString(), QRect(12, 16, 575, 257))),
      LbCurrentIP(NewLabel(GBoxSetupMethod, "LbCurrentIP", QStringLiteral("Current Network Information:"),
                           QRect(24, 14, 250, 16))),
      LbIP(NewLabel(GBoxSetupMethod, "LbIP", QStringLiteral("IP Address:"), QRect(40, 34, 90, 16))),
      LbMask(NewLabel(GBoxSetupMethod, "LbMask", QStringLiteral("Subnet:"), QRect(40, 52, 90, 16))),
      LbGateway(NewLabel(GBoxSetupMethod, "LbGateway", QStringLiteral("Gateway:"), QRect(40, 70, 90, 16))),
      LblIP(NewLabel(GBoxSetupMethod, "LblIP", QString(), QRect(136, 34, 160, 16))),
      LblMask(NewLabel(GBoxSetupMethod, "LblMask", QString(), QRect(136, 52, 160, 16))),
      LblGateway(NewLabel(GBoxSetupMethod, "LblGateway", QString(), QRect(136, 70, 160, 16))),
      RBtnSetIPDHCP(NewRadio(GBoxSetupMethod, "RBtnSetIPDHCP",
                             QStringLiteral("\u2018Dynamic IP Address\u2019 Configuration"), QRect(24, 96, 400, 18))),
      LbDHCPInfo(NewLabel(GBoxSetupMethod, "LbDHCPInfo",
                          QStringLiteral("With this setting the 300Mbps Wireless N PoE Access Point will attain an IP "
                                         "address automatically. This setting is recommended for most users."),
                          QRect(44, 114, 510, 32))),
      RBtnSetIP(NewRadio(GBoxSetupMethod, "RBtnSetIP", QStringLiteral("\u2018Static IP Address\u2019 Configuration"),
                         QRect(24, 150, 400, 18))),
      LbSetIPInfo(NewLabel(GBoxSetupMethod, "LbSetIPInfo",
                           QStringLiteral("With this setting the 300Mbps Wireless N PoE Access Point will maintain a "
                                          "specific IP Address that does not change. An additional step of inputting "
                                          "the specific IP Address is required. This feature is recommended for "
                                          "advanced users only. "),
                           QRect(44, 168, 510, 48))),
      RBtnSetWireless(NewRadio(GBoxSetupMethod, "RBtnSetWireless", QStringLiteral("Wireless Configuration"),
                               QRect(330, 34, 220, 18))),
      RBtnWebUI(NewRadio(GBoxSetupMethod, "RBtnWebUI", QStringLiteral("Go to web UI"), QRect(330, 52, 220, 18))),
      RBtnSetAdvance(NewRadio(GBoxSetupMethod, "RBtnSetAdvance", QStringLiteral("Advanced setting"),
                              QRect(330, 70, 220, 18))),
      LbClickNext(NewLabel(GBoxSetupMethod, "LbClickNext", QStringLiteral("Click Next to continue"),
                           QRect(300, 228, 255, 16))),
      BtnExit(NewPageButton(this, "BtnExit", "Exit", 24)),
      BtnBack(NewPageButton(this, "BtnBack", "Back", 389)),
      BtnNext(NewPageButton(this, "BtnNext", "Next", 492)),
      m_group(new QButtonGroup(this))
{
    for (QLabel *l : {LbIP, LbMask, LbGateway})
        MakeBold(l);
    for (QLabel *l : {LblIP, LblMask, LblGateway})
        MakeBold(l, 5197647);
    LbDHCPInfo->setWordWrap(true);
    LbSetIPInfo->setWordWrap(true);
    LbClickNext->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QRadioButton *r : {RBtnSetIPDHCP, RBtnSetIP, RBtnSetWireless, RBtnWebUI, RBtnSetAdvance})
        m_group->addButton(r);
    for (QRadioButton *r : {RBtnSetWireless, RBtnWebUI, RBtnSetAdvance})
        r->hide();
    RBtnSetIPDHCP->setChecked(true);

    connect(BtnNext, &QPushButton::clicked, this, &TFrameSetupMethod::BtnNextClick);
    connect(BtnBack, &QPushButton::clicked, this, &TFrameSetupMethod::BtnBackClick);
    connect(BtnExit, &QPushButton::clicked, this, &TFrameSetupMethod::BtnExitClick);
    connect(RBtnSetIPDHCP, &QRadioButton::clicked, this, &TFrameSetupMethod::RBtnSetIPDHCPClick);
    connect(RBtnSetIP, &QRadioButton::clicked, this, &TFrameSetupMethod::RBtnSetIPClick);
}

QString TFrameSetupMethod::AddressText(std::uint32_t address)
{
    return CIPv4Text::Format(address);
}

QString TFrameSetupMethod::GatewayText(std::uint32_t gateway)
{
    return gateway == 0 || gateway == 0xFFFFFFFFu ? QString() : AddressText(gateway);
}

void TFrameSetupMethod::Init()
{
    SkinPage(ImgBG, {BtnExit, BtnBack, BtnNext});
    TFrameBase::Init();
}

bool TFrameSetupMethod::CanEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    LblIP->setText(AddressText(g_Var.CurIPSettings.LAN_IP));
    LblMask->setText(AddressText(g_Var.CurIPSettings.LAN_NETMASK));
    LblGateway->setText(GatewayText(g_Var.CurIPSettings.LAN_GATEWAY));
    if (direction == DIR_FORWARD)
        RBtnSetIPDHCP->setChecked(true);
    UpdateNextCaption();
    return TFrameBase::CanEnter(fromPage, direction, param);
}

void TFrameSetupMethod::UpdateNextCaption()
{
    const bool dhcp = RBtnSetIPDHCP->isChecked();
    const QString text = g_Var.Ini ? g_Var.Ini->ReadString(Section(), dhcp ? QStringLiteral("BtnNext_DHCP")
                                                                          : QStringLiteral("BtnNext_STATIC"),
                                                           dhcp ? QStringLiteral("Configure") : QStringLiteral("Next"))
                                   : (dhcp ? QStringLiteral("Configure") : QStringLiteral("Next"));
    BtnNext->setText(text);
}

void TFrameSetupMethod::RBtnSetIPDHCPClick()
{
    UpdateNextCaption();
}

void TFrameSetupMethod::RBtnSetIPClick()
{
    UpdateNextCaption();
}

bool TFrameSetupMethod::ApplyDHCP()
{
    if (g_Var.NewIPSettings.IP_MODE != 0)
        return true;
    g_Var.NewIPSettings.IP_MODE = 1;
    return m_apply.Run(this);
}

void TFrameSetupMethod::BtnNextClick()
{
    if (m_apply.IsOpen())
        return;
    if (RBtnSetIPDHCP->isChecked()) {
        g_Var.IPSetupStep = 0;
        g_Var.NewIPSettings = g_Var.CurIPSettings;
        if (!ApplyDHCP()) {
            QMessageBox::information(this, g_Var.MsgTitle,
                                     g_Var.Message("ER_CONNECT", "Unable to connect to the device."));
            if (g_Var.NonWorking)
                Navigate(NAV_NEXT);
            return;
        }
        Navigate(NAV_NEXT);
    } else if (RBtnSetIP->isChecked()) {
        g_Var.IPSetupStep = 0;
        g_Var.NewIPSettings = g_Var.CurIPSettings;
        Navigate(NAV_NEXT);
    } else if (RBtnSetWireless->isChecked()) {
        g_Var.IPSetupStep = 1;
        g_Var.NewIPSettings = g_Var.CurIPSettings;
        g_Var.Profile = g_Var.CurWlConfig;
        Navigate(NAV_NEXT);
    } else if (RBtnSetAdvance->isChecked()) {
        g_Var.IPSetupStep = 2;
        Navigate(NAV_NEXT);
    } else if (RBtnWebUI->isChecked()) {
        CShell::Instance().Open(QStringLiteral("http://") + AddressText(g_Var.CurIPSettings.LAN_IP)
                                + QStringLiteral("/"));
    }
}

void TFrameSetupMethod::BtnBackClick()
{
    Navigate(NAV_BACK);
}

void TFrameSetupMethod::BtnExitClick()
{
    Navigate(NAV_EXIT);
}

bool TFrameSetupMethod::event(QEvent *event)
{
    if (event->type() != TMessageEvent::EventType())
        return TFrameBase::event(event);
    const auto *m = static_cast<TMessageEvent *>(event);
    m_apply.HandleMessage(m->Msg, m->WParam, m->LParam);
    return true;
}
