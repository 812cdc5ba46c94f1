#include "uframewlmodesel.h"

#include "app/udebug.h"
#include "app/uglobalvar.h"
#include "app/uutility.h"
#include "controls/utrifacebtn.h"
#include "pages/upageskin.h"
#include "pages/upagewidgets.h"
#include "protocol/uformudp.h"
#include "protocol/uformudpinstance.h"
#include "uwirelesscommon.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>

namespace {
QLabel *WrappedLabel(QWidget *parent, const char *name, const char *text, const QRect &geometry)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(geometry);
    return label;
}

QLabel *UsePicture(QWidget *parent, const char *name, const QRect &geometry, bool bridge)
{
    // A small drawing of the use: a unit with waves (access point) or a unit
    // with a wired device (client), drawn at the screen's resolution.
    const qreal ratio = parent->devicePixelRatio();
    QImage image((QSizeF(geometry.size()) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x3A, 0x6E, 0xA5), 2));
        const QRect box(8, geometry.height() / 2, 30, 14);
        p.drawRect(box);
        for (int r = 8; r <= 20; r += 6)
            p.drawArc(QRect(box.center().x() - r, box.top() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
        if (bridge) {
            p.drawLine(box.right(), box.center().y(), box.right() + 14, box.center().y());
            p.drawRect(box.right() + 14, box.top() - 4, 18, 22);
        }
    }
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setPixmap(QPixmap::fromImage(image));
    return label;
}
} // namespace

TFrameWlModeSel::TFrameWlModeSel(QWidget *parent)
    : TFrameBase(parent),
      ImgBG(NewPageBackground(this)),
      GBoxWlModeSel(NewWhiteGroup(this, "GBoxWlModeSel", QStringLiteral(" Wireless Modes "), QRect(12, 16, 575, 257))),
      RBtnAPMode(new QRadioButton(QStringLiteral("Access Point"), GBoxWlModeSel)),
      LbAPModeInfo(WrappedLabel(GBoxWlModeSel, "LbAPModeInfo", "", QRect(40, 44, 420, 52))),
      Image1(UsePicture(GBoxWlModeSel, "Image1", QRect(478, 28, 80, 64), false)),
      RBtnWirelessBridge(new QRadioButton(QStringLiteral("AP Client"), GBoxWlModeSel)),
      LbWirelessBridgeInfo(WrappedLabel(GBoxWlModeSel, "LbWirelessBridgeInfo", "", QRect(40, 128, 420, 52))),
      Image2(UsePicture(GBoxWlModeSel, "Image2", QRect(478, 112, 80, 64), true)),
      Label1(WrappedLabel(GBoxWlModeSel, "Label1",
                          "Note: Additional AP Modes (Bridge and WDS) can be configured using the Web Browser, please "
                          "consult the User\u2019s Guide for more information.",
                          QRect(20, 200, 535, 40))),
      BtnBack(NewPageButton(this, "BtnBack", "Back", 389)),
      BtnExit(NewPageButton(this, "BtnExit", "Exit", 24)),
      BtnNext(NewPageButton(this, "BtnNext", "Next", 492))
{
    RBtnAPMode->setObjectName(QStringLiteral("RBtnAPMode"));
    RBtnAPMode->setGeometry(20, 24, 300, 18);
    RBtnWirelessBridge->setObjectName(QStringLiteral("RBtnWirelessBridge"));
    RBtnWirelessBridge->setGeometry(20, 108, 300, 18);

    SetDefaultButton(BtnNext);
    connect(BtnNext, &QPushButton::clicked, this, &TFrameWlModeSel::BtnNextClick);
    connect(BtnBack, &QPushButton::clicked, this, &TFrameWlModeSel::BtnBackClick);
    connect(BtnExit, &QPushButton::clicked, this, &TFrameWlModeSel::BtnExitClick);
}

void TFrameWlModeSel::Init()
{
    SkinPage(ImgBG, {BtnBack, BtnExit, BtnNext});
    // The texts name the product as the configuration does, so they are
    // built once it is loaded; INI captions still replace them.
    LbAPModeInfo->setText(QStringLiteral("Select this option to use the %1 as an Access Point. This will allow you to "
                                         "add or upgrade your wireless connection to wireless N and share wireless "
                                         "access with others.")
                              .arg(g_Var.ShortName));
    LbWirelessBridgeInfo->setText(QStringLiteral("Select this option to allow the %1 to work as a wireless network "
                                                 "adapter. Use this mode to add wireless connectivity to your gaming "
                                                 "console or Ethernet-enabled device.")
                                      .arg(g_Var.ShortName));
    g_Var.DeviceMode = DEVICE_AP;
    RBtnAPMode->setChecked(true);
    TFrameBase::Init();
}

bool TFrameWlModeSel::CanEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    if (direction == DIR_FORWARD) {
        if (TFormUDP *udp = FormUDP())
            udp->SendGetMode(3000);
    }
    return TFrameBase::CanEnter(fromPage, direction, param);
}

void TFrameWlModeSel::AfterEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    ShowMode();
    TFrameBase::AfterEnter(fromPage, direction, param);
}

void TFrameWlModeSel::ShowMode()
{
    // The mode read back may check the other button: a focus on the choice
    // goes with it.
    const bool focused = RBtnAPMode->hasFocus() || RBtnWirelessBridge->hasFocus();
    if (g_Var.DeviceMode == DEVICE_AP) {
        RBtnAPMode->setChecked(true);
        DebugPrintf("g_Var.DeviceMode DEVICE_AP");
    } else if (g_Var.DeviceMode == DEVICE_WBRIDGE) {
        RBtnWirelessBridge->setChecked(true);
        DebugPrintf("g_Var.DeviceMode DEVICE_WBRIDGE");
    } else {
        DebugPrintf("g_Var.DeviceMode != DEVICE_AP, DEVICE_WBRIDGE");
    }
    if (focused)
        CheckedInGroup(RBtnAPMode)->setFocus(Qt::OtherFocusReason);
}

void TFrameWlModeSel::BtnNextClick()
{
    const std::int32_t chosen = RBtnAPMode->isChecked()           ? DEVICE_AP
                                : RBtnWirelessBridge->isChecked() ? DEVICE_WBRIDGE
                                                                  : g_Var.DeviceMode;
    if (chosen != g_Var.DeviceMode)
        ChangeMode(chosen);
    else
        Navigate(NAV_NEXT);
}

void TFrameWlModeSel::ChangeMode(std::int32_t chosen)
{
    const std::int32_t unitMode = g_Var.DeviceMode;
    m_wanted = chosen;
    g_Var.DeviceMode = chosen;
    m_retry = true;
    const int result = m_run.Run(this, [this] { StartChange(); });
    if (result == 1) {
        Navigate(NAV_NEXT);
        return;
    }
    // The unit kept its mode (or said which one it has in its read-back):
    // the pages after this one must not work with the one it refused, and
    // Next on the same choice asks it again. Test mode goes on as chosen.
    if (!g_Var.NonWorking && g_Var.DeviceMode == chosen)
        g_Var.DeviceMode = unitMode;
    ShowMessageKey(this, "ER_CONNECT", "Unable to connect to the device.");
    if (g_Var.NonWorking) {
        g_Var.DeviceMode = chosen;
        Navigate(NAV_NEXT);
    }
}

void TFrameWlModeSel::StartChange()
{
    TFormUDP *udp = FormUDP();
    if (udp && udp->LoggedIn) {
        if (!udp->SendSetMode(28000, m_wanted))
            m_run.End(2);
    } else if (udp && m_retry) {
        m_retry = false;
        udp->SendLogin(5000);
    } else {
        m_run.End(2);
    }
}

void TFrameWlModeSel::BtnBackClick()
{
    if (TFormUDP *udp = FormUDP())
        udp->SendLogout(0);
    Navigate(NAV_BACK);
}

void TFrameWlModeSel::BtnExitClick()
{
    Navigate(NAV_EXIT);
}

bool TFrameWlModeSel::event(QEvent *e)
{
    if (e->type() != TMessageEvent::EventType())
        return TFrameBase::event(e);
    auto *m = static_cast<TMessageEvent *>(e);
    HandleMessage(m->Msg, m->WParam, m->LParam);
    return true;
}

void TFrameWlModeSel::HandleMessage(unsigned msg, WPARAM wParam, LPARAM lParam)
{
    const int code = static_cast<int>(wParam);
    if (!m_run.Accepts()) {
        // Only the answer to the mode read on entry matters now.
        if (msg == UM_UDP_REPLY && code == REQ_GET_CONFIG)
            ShowMode();
        return;
    }
    TFormUDP *udp = FormUDP();
    if (msg == UM_UDP_REPLY) {
        switch (code) {
        case REQ_LOGIN:
            if (lParam != 0 && udp)
                udp->SendSetMode(28000, m_wanted);
            else
                m_run.End(2);
            break;
        case REQ_SET_MODE:
            if (lParam != 0 && udp)
                udp->SendGetConfig(15000);
            else
                m_run.End(2);
            break;
        case REQ_GET_CONFIG:
            WaitPumping(static_cast<std::uint32_t>(ReadBackPauseMs));
            // A unit that took the request but reads back another mode did
            // not change: the choice stays on screen for Next to try again.
            if (g_Var.DeviceMode != m_wanted) {
                DebugPrintf("  read back mode %d, not %d", g_Var.DeviceMode, m_wanted);
                m_run.End(2);
                break;
            }
            ShowMode();
            m_run.End(1);
            break;
        default: break;
        }
    } else if (msg == UM_UDP_TIMEOUT) {
        if (code == REQ_SET_MODE && m_retry && udp) {
            m_retry = false;
            udp->SendLogin(5000);
        } else if (code == REQ_SET_MODE || code == REQ_LOGIN || code == REQ_GET_CONFIG) {
            m_run.End(2);
        }
    }
}
