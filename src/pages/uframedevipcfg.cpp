/*
 * Builds the page where the user types a fixed address, mask and gateway for the chosen unit. On a
 * forward entry it fills the boxes from g_Var.NewIPSettings, and on Next it checks them and stores
 * them back there. The DNS boxes and both radio buttons exist but are hidden. Static is checked on
 * each forward entry, so the boxes are enabled. BtnNextClick first commits the box being typed in,
 * may replace the address with CorrectedHostAddress's result and runs Validate. When the settings
 * differ from g_Var.CurIPSettings it starts m_apply, and event hands every relayed message to
 * m_apply.
 */
#include "uframedevipcfg.h"

#include "app/uglobalvar.h"
#include "app/uvaluerules.h"
#include "controls/utrifacebtn.h"
#include "pages/uframeipeditrect.h"
#include "pages/uframesetupmethod.h"
#include "pages/upageskin.h"
#include "pages/upagewidgets.h"
#include "platform/uipv4text.h"
#include "protocol/uformudp.h"
#include "protocol/uformudpinstance.h"

#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>

namespace {

// True only when each of the four octet fields holds more than blanks. A box with one empty field
// counts as not entered, so Validate leaves that part of the entry at its default.
bool AllFieldsFilled(const TFrameIPEditRect *box)
{
    for (int i = 1; i <= 4; ++i)
        if (box->Octet(i).trimmed().isEmpty())
            return false;
    return true;
}

// True when none of the four fields holds text. Together with AllFieldsFilled this separates an
// untouched gateway from a partly typed one, which is neither filled nor empty.
bool AllFieldsEmpty(const TFrameIPEditRect *box)
{
    for (int i = 1; i <= 4; ++i)
        if (!box->Octet(i).trimmed().isEmpty())
            return false;
    return true;
}

// The position is in the coordinates of the box's parent, GBoxCfg.
void PlaceBox(TFrameIPEditRect *box, const char *name, int left, int top)
{
    box->setObjectName(QString::fromLatin1(name));
    box->move(left, top);
}

} // namespace

TFrameDevIPCfg::TFrameDevIPCfg(QWidget *parent)
    : TFrameBase(parent),
      ImgBG(NewPageBackground(this)),
      GBoxCfg(NewWhiteGroup(this, "GBoxCfg", QString(), QRect(12, 16, 575, 257))),
      LbCfgInfo(NewLabel(GBoxCfg, "LbCfgInfo", QStringLiteral("Specify IP Address:"), QRect(24, 16, 300, 16))),
      RBtnDHCP(NewRadio(GBoxCfg, "RBtnDHCP", QStringLiteral("Obtain network settings automatically"),
                        QRect(300, 40, 260, 18))),
      RBtnStatic(NewRadio(GBoxCfg, "RBtnStatic", QStringLiteral("Specify network settings"), QRect(300, 60, 260, 18))),
      LbDNS1(NewLabel(GBoxCfg, "LbDNS1", QStringLiteral("DNS 1:"), QRect(300, 100, 100, 16))),
      IPEditDNS1(new TFrameIPEditRect(GBoxCfg)),
      LbDNS2(NewLabel(GBoxCfg, "LbDNS2", QStringLiteral("DNS 2:"), QRect(300, 130, 100, 16))),
      IPEditDNS2(new TFrameIPEditRect(GBoxCfg)),
      LbGateway(NewLabel(GBoxCfg, "LbGateway", QStringLiteral("Gateway:"), QRect(60, 110, 100, 16))),
      IPEditGateway(new TFrameIPEditRect(GBoxCfg)),
      LbIP(NewLabel(GBoxCfg, "LbIP", QStringLiteral("IP Address:"), QRect(60, 50, 100, 16))),
      IPEditIP(new TFrameIPEditRect(GBoxCfg)),
      LbMask(NewLabel(GBoxCfg, "LbMask", QStringLiteral("Subnet:"), QRect(60, 80, 100, 16))),
      IPEditMask(new TFrameIPEditRect(GBoxCfg)),
      LbStaticIPInfo(NewLabel(GBoxCfg, "LbStaticIPInfo",
                              QStringLiteral("Note: Please refer to your computer\u2019s user guide regarding "
                                             "management of \u2018Static IP Address\u2019 information."),
                              QRect(24, 160, 527, 40))),
      LbClickNext(NewLabel(GBoxCfg, "LbClickNext", QStringLiteral("Click Next to continue"),
                           QRect(300, 228, 255, 16))),
      BtnBack(NewPageButton(this, "BtnBack", "Back", 389)),
      BtnNext(NewPageButton(this, "BtnNext", "Configure", 492)),
      BtnExit(NewPageButton(this, "BtnExit", "Exit", 24))
{
    PlaceBox(IPEditDNS1, "IPEditDNS1", 400, 98);
    PlaceBox(IPEditDNS2, "IPEditDNS2", 400, 128);
    PlaceBox(IPEditGateway, "IPEditGateway", 170, 108);
    PlaceBox(IPEditIP, "IPEditIP", 170, 48);
    PlaceBox(IPEditMask, "IPEditMask", 170, 78);
    // Hiding these leaves only address, mask and gateway on screen. The radio buttons still hold
    // the mode that EnableBoxes and BtnNextClick read.
    for (QWidget *w : std::initializer_list<QWidget *>{LbDNS1, IPEditDNS1, LbDNS2, IPEditDNS2, RBtnDHCP, RBtnStatic})
        w->hide();
    LbStaticIPInfo->setWordWrap(true);
    LbClickNext->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The group's Tab order: address, mask, gateway among the shown boxes.
    QWidget::setTabOrder(RBtnDHCP, RBtnStatic);
    QWidget::setTabOrder(RBtnStatic, IPEditDNS1);
    QWidget::setTabOrder(IPEditDNS1, IPEditDNS2);
    QWidget::setTabOrder(IPEditDNS2, IPEditGateway);
    QWidget::setTabOrder(IPEditGateway, IPEditIP);
    QWidget::setTabOrder(IPEditIP, IPEditMask);

    // With this, Enter anywhere on the page presses Configure through TFrameBase::keyPressEvent.
    SetDefaultButton(BtnNext);
    connect(BtnNext, &QPushButton::clicked, this, &TFrameDevIPCfg::BtnNextClick);
    connect(BtnBack, &QPushButton::clicked, this, &TFrameDevIPCfg::BtnBackClick);
    connect(BtnExit, &QPushButton::clicked, this, &TFrameDevIPCfg::BtnExitClick);
    connect(RBtnDHCP, &QRadioButton::clicked, this, &TFrameDevIPCfg::RBtnDHCPClick);
    // Both radio buttons share one handler, because either click only has to work out again which
    // boxes are enabled.
    connect(RBtnStatic, &QRadioButton::clicked, this, &TFrameDevIPCfg::RBtnDHCPClick);
    // When the mask box signals Entered, IPEditMaskEnter may put a default mask into it.
    connect(IPEditMask, &TFrameIPEditRect::Entered, this, &TFrameDevIPCfg::IPEditMaskEnter);
}

void TFrameDevIPCfg::Init()
{
    // The page is skinned before TFrameBase::Init applies the INI texts, so the loop below reads
    // the labels' INI words.
    SkinPage(ImgBG, {BtnBack, BtnNext, BtnExit});
    TFrameBase::Init();
    // Each box is named by its label as the INI words it ("IP Address:").
    const std::pair<QLabel *, TFrameIPEditRect *> named[] = {
        {LbIP, IPEditIP}, {LbMask, IPEditMask}, {LbGateway, IPEditGateway}, {LbDNS1, IPEditDNS1}, {LbDNS2, IPEditDNS2}};
    // Each name is taken from its label's text. Example: the label "Subnet mask :" is trimmed,
    // loses the ':' and is trimmed again, giving the name "Subnet mask". setBuddy lets the label's
    // mnemonic move the focus to its box.
    for (const auto &[label, box] : named) {
        QString name = label->text().trimmed();
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        label->setBuddy(box);
        box->SetName(name.trimmed());
    }
}

bool TFrameDevIPCfg::CanEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    // Only a forward entry reloads the boxes, so coming back from a later page keeps what was
    // typed. A zero address shows as empty boxes, not 0.0.0.0. The gateway's text comes from
    // TFrameSetupMethod::GatewayText rather than from this zero rule.
    if (direction == DIR_FORWARD) {
        const IpConfig &n = g_Var.NewIPSettings;
        const auto text = [](std::uint32_t a) { return a ? TFrameSetupMethod::AddressText(a) : QString(); };
        // Static is forced on at each forward entry, so EnableBoxes then enables every box.
        RBtnStatic->setChecked(true);
        IPEditIP->SetText(text(n.LAN_IP));
        IPEditMask->SetText(text(n.LAN_NETMASK));
        IPEditGateway->SetText(TFrameSetupMethod::GatewayText(n.LAN_GATEWAY));
        IPEditDNS1->SetText(text(n.LAN_DNS1));
        IPEditDNS2->SetText(text(n.LAN_DNS2));
        EnableBoxes();
    }
    return TFrameBase::CanEnter(fromPage, direction, param);
}

void TFrameDevIPCfg::EnableBoxes()
{
    // All five boxes, the hidden DNS ones included, follow RBtnStatic.
    const bool on = RBtnStatic->isChecked();
    for (TFrameIPEditRect *box : {IPEditIP, IPEditMask, IPEditGateway, IPEditDNS1, IPEditDNS2})
        box->SetEnabled(on);
}

void TFrameDevIPCfg::RBtnDHCPClick()
{
    EnableBoxes();
}

void TFrameDevIPCfg::IPEditMaskEnter()
{
    if (!IPEditMask->Text().isEmpty() || IPEditIP->Text().isEmpty())
        return;
    bool ok = false;
    const int first = IPEditIP->Octet(1).trimmed().toInt(&ok);
    if (!ok)
        return;
    if (first < 128)
        IPEditMask->SetText(QStringLiteral("255.0.0.0"));
    else if (first < 192)
        IPEditMask->SetText(QStringLiteral("255.255.0.0"));
    else
        IPEditMask->SetText(QStringLiteral("255.255.255.0"));
}

std::uint32_t TFrameDevIPCfg::BoxAddress(const TFrameIPEditRect *box)
{
    const QString text = box->Text();
    if (text.isEmpty())
        return 0;
    std::uint32_t a = 0;
    for (const QString &part : text.split(QLatin1Char('.')))
        a = (a << 8) | static_cast<std::uint32_t>(TFrameIPEditRect::NormalisedValue(part));
    return a;
}

std::optional<TFrameDevIPCfg::TFailure> TFrameDevIPCfg::Validate() const
{
    // Only complete boxes are converted; a partly filled address or mask leaves the entry's field
    // at its default for CheckStaticIp to judge. When the UDP engine knows the PC's own address it
    // is passed as LocalAddress. An address that does not parse becomes 0.
    TStaticIpEntry entry;
    if (AllFieldsFilled(IPEditIP))
        entry.Address = BoxAddress(IPEditIP);
    if (AllFieldsFilled(IPEditMask))
        entry.Netmask = BoxAddress(IPEditMask);
    entry.GatewayEmpty = AllFieldsEmpty(IPEditGateway);
    if (AllFieldsFilled(IPEditGateway))
        entry.Gateway = BoxAddress(IPEditGateway);
    const TFormUDP *udp = FormUDP();
    if (udp && !udp->LocalIP.isEmpty())
        entry.LocalAddress = CIPv4Text::Parse(udp->LocalIP).value_or(0);
    if (const auto failure = CheckStaticIp(entry))
        return TFailure{failure->Key, failure->Text};
    return std::nullopt;
}

void TFrameDevIPCfg::BtnNextClick()
{
    // While an apply exchange is still open a click is ignored, so Next cannot start a second one.
    if (m_apply.IsOpen())
        return;
    // Next leaves the box being typed in: its empty fields become 0 as when
    // the focus goes. Enter, and Next that takes no focus from a click, do
    // not move the focus themselves.
    if (QWidget *focus = window()->focusWidget())
        for (TFrameIPEditRect *box : {IPEditIP, IPEditMask, IPEditGateway, IPEditDNS1, IPEditDNS2})
            if (box->isAncestorOf(focus))
                box->FrameExit();
    IpConfig &n = g_Var.NewIPSettings;
    // The mode is written before validation, so it is stored even when validation then fails.
    n.IP_MODE = RBtnDHCP->isChecked() ? 1 : 0;

    // The address is adjusted only when both address and mask are complete. Any change is written
    // back into the box, so the validated and stored value is the corrected one.
    if (AllFieldsFilled(IPEditIP) && AllFieldsFilled(IPEditMask)) {
        const std::uint32_t address = BoxAddress(IPEditIP);
        const std::uint32_t corrected = CorrectedHostAddress(address, BoxAddress(IPEditMask));
        if (corrected != address)
            IPEditIP->SetText(CIPv4Text::Format(corrected));
    }

    // The first failure is shown through g_Var.Message with its key and English text, and the page
    // stays.
    if (const auto failure = Validate()) {
        QMessageBox::information(this, g_Var.MsgTitle, g_Var.Message(failure->Key, failure->Text));
        return;
    }
    // The hidden DNS boxes are still copied; they hold whatever CanEnter loaded into them.
    n.LAN_IP = BoxAddress(IPEditIP);
    n.LAN_NETMASK = BoxAddress(IPEditMask);
    n.LAN_GATEWAY = BoxAddress(IPEditGateway);
    n.LAN_DNS1 = BoxAddress(IPEditDNS1);
    n.LAN_DNS2 = BoxAddress(IPEditDNS2);
    // When the settings equal the unit's current ones no exchange is needed, and the wizard simply
    // moves on.
    if (n == g_Var.CurIPSettings) {
        Navigate(NAV_NEXT);
        return;
    }
    // A true result from Run moves on; false shows the connect error. The exchange gets its
    // messages through event below.
    if (m_apply.Run(this)) {
        Navigate(NAV_NEXT);
        return;
    }
    QMessageBox::information(this, g_Var.MsgTitle, g_Var.Message("ER_CONNECT", "Unable to connect to the device."));
    // In test mode the wizard goes on even after the failed connection.
    if (g_Var.NonWorking)
        Navigate(NAV_NEXT);
}

void TFrameDevIPCfg::BtnBackClick()
{
    Navigate(NAV_BACK);
}

void TFrameDevIPCfg::BtnExitClick()
{
    Navigate(NAV_EXIT);
}

bool TFrameDevIPCfg::event(QEvent *event)
{
    // Every relayed TMessageEvent (UDP reply, time-out or event) goes to m_apply and is marked
    // handled. Other events take the normal path.
    if (event->type() != TMessageEvent::EventType())
        return TFrameBase::event(event);
    const auto *m = static_cast<TMessageEvent *>(event);
    m_apply.HandleMessage(m->Msg, m->WParam, m->LParam);
    return true;
}
