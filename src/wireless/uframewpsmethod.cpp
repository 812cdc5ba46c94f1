#include "uframewpsmethod.h"

#include "app/udebug.h"
#include "app/uglobalvar.h"
#include "app/uutility.h"
#include "app/uwaitscale.h"
#include "controls/utrifacebtn.h"
#include "pages/upageskin.h"
#include "pages/upagewidgets.h"
#include "protocol/uformudp.h"
#include "protocol/uformudpinstance.h"
#include "ubytelengthvalidator.h"
#include "uformwpssurvey.h"
#include "uwirelesscommon.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

QLabel *WrappedLabel(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(geometry);
    return label;
}
} // namespace

std::function<std::uint32_t()> TFrameWPSMethod::TickCount = CWpsCourse::Now;

const char *WpsStatusName(int status)
{
    static const char *const names[] = {"Not used",
                                        "Idle",
                                        "WSC Fail(Ignore this if Intel/Marvell registrar used)",
                                        "Start WSC Process",
                                        "Received EAPOL-Start",
                                        "Sending EAP-Req(ID)",
                                        "Receive EAP-Rsp(ID)",
                                        "Receive EAP-Req with wrong WSC SMI Vendor Id",
                                        "Receive EAPReq with wrong WSC Vendor Type",
                                        "Sending EAP-Req(WSC_START)",
                                        "Send M1",
                                        "Received M1",
                                        "Send M2",
                                        "Received M2",
                                        "Received M2D",
                                        "Send M3",
                                        "Received M3",
                                        "Send M4",
                                        "Received M4",
                                        "Send M5",
                                        "Received M5",
                                        "Send M6",
                                        "Received M6",
                                        "Send M7",
                                        "Received M7",
                                        "Send M8",
                                        "Received M8",
                                        "Processing EAP Response (ACK)",
                                        "Processing EAP Request (Done)",
                                        "Processing EAP Response (Done)",
                                        "Sending EAP-Fail",
                                        "WSC_ERROR_HASH_FAIL",
                                        "WSC_ERROR_HMAC_FAIL",
                                        "WSC_ERROR_DEV_PWD_AUTH_FAIL",
                                        "Configured",
                                        "SCAN AP",
                                        "EAPOL START SENT",
                                        "WSC_EAP_RSP_DONE_SENT",
                                        "WAIT PINCODE"};
    static const char *const high[] = {"PBC:TOO MANY AP",    "PBC:NO AP",        "EAP_FAIL_RECEIVED",
                                       "EAP_NONCE_MISMATCH", "EAP_INVALID_DATA", "PASSWORD_MISMATCH",
                                       "EAP_REQ_WRONG_SMI",  "EAP_REQ_WRONG_VENDOR_TYPE"};
    if (status >= 0 && status < static_cast<int>(std::size(names)))
        return names[status];
    if (status >= 257 && status < 257 + static_cast<int>(std::size(high)))
        return high[status - 257];
    return "Unknown";
}

TFrameWPSMethod::TFrameWPSMethod(QWidget *parent)
    : TFrameBase(parent),
      ImgBG(NewPageBackground(this)),
      GBoxWPSMethod(NewWhiteGroup(this, "GBoxWPSMethod", QStringLiteral(" Wi-Fi Protected Setup "),
                                  QRect(12, 16, 575, 257))),
      RBtnPBC(new QRadioButton(QStringLiteral("Push Button Method"), GBoxWPSMethod)),
      LbPBCInfo(WrappedLabel(GBoxWPSMethod, "LbPBCInfo", QRect(40, 44, 515, 36))),
      RBtnPIN(new QRadioButton(QStringLiteral("PIN Method"), GBoxWPSMethod)),
      LbSSID(new QLabel(QStringLiteral("Wireless Device SSID:"), GBoxWPSMethod)),
      EdtSSID(new QLineEdit(GBoxWPSMethod)),
      BtnSelect(NewPageButton(GBoxWPSMethod, "BtnSelect", "Select", 400)),
      LbDevPIN(new QLabel(QStringLiteral("Wireless Device PIN:"), GBoxWPSMethod)),
      EdtPIN(new QLineEdit(GBoxWPSMethod)),
      LbDevPINCode(new QLabel(QStringLiteral("................"), GBoxWPSMethod)),
      LbPINInfo(WrappedLabel(GBoxWPSMethod, "LbPINInfo", QRect(40, 0, 515, 30))),
      LbWPSMethodMsg(WrappedLabel(GBoxWPSMethod, "LbWPSMethodMsg", QRect(20, 215, 535, 36))),
      BtnExit(NewPageButton(this, "BtnExit", "Exit", 24)),
      BtnBack(NewPageButton(this, "BtnBack", "Back", 389)),
      BtnNext(NewPageButton(this, "BtnNext", "Connect", 492)),
      TimerTimerout(new QTimer(this))
{
    RBtnPBC->setObjectName(QStringLiteral("RBtnPBC"));
    RBtnPBC->setGeometry(20, 24, 300, 18);
    RBtnPIN->setObjectName(QStringLiteral("RBtnPIN"));
    RBtnPIN->setGeometry(20, 86, 300, 18);
    // The labels' words name the boxes; they change with the unit's mode.
    LbSSID->setBuddy(EdtSSID);
    LbDevPIN->setBuddy(EdtPIN);
    LbSSID->setObjectName(QStringLiteral("LbSSID"));
    LbSSID->setGeometry(40, 0, 150, 18);
    EdtSSID->setObjectName(QStringLiteral("EdtSSID"));
    EdtSSID->setGeometry(200, 0, 190, 20);
    EdtSSID->setMaxLength(32);
    EdtSSID->setValidator(new TByteLengthValidator(32, EdtSSID));
    BtnSelect->setGeometry(400, 0, 85, 21);
    LbDevPIN->setObjectName(QStringLiteral("LbDevPIN"));
    LbDevPIN->setGeometry(40, 0, 150, 18);
    EdtPIN->setObjectName(QStringLiteral("EdtPIN"));
    EdtPIN->setGeometry(200, 0, 120, 20);
    EdtPIN->setMaxLength(8);
    LbDevPINCode->setObjectName(QStringLiteral("LbDevPINCode"));
    LbDevPINCode->setGeometry(200, 0, 120, 20);
    TimerTimerout->setObjectName(QStringLiteral("TimerTimerout"));

    connect(RBtnPBC, &QRadioButton::clicked, this, &TFrameWPSMethod::updateinfo);
    connect(RBtnPIN, &QRadioButton::clicked, this, &TFrameWPSMethod::updateinfo);
    connect(EdtSSID, &QLineEdit::textChanged, this, &TFrameWPSMethod::updateinfo);
    connect(EdtPIN, &QLineEdit::textChanged, this, &TFrameWPSMethod::updateinfo);
    SetDefaultButton(BtnNext);
    connect(BtnNext, &QPushButton::clicked, this, &TFrameWPSMethod::BtnNextClick);
    connect(BtnSelect, &QPushButton::clicked, this, &TFrameWPSMethod::BtnSelectClick);
    connect(BtnExit, &QPushButton::clicked, this, &TFrameWPSMethod::BtnExitClick);
    connect(BtnBack, &QPushButton::clicked, this, &TFrameWPSMethod::BtnBackClick);
    connect(TimerTimerout, &QTimer::timeout, this, &TFrameWPSMethod::TimerTimeroutTimer);
}

void TFrameWPSMethod::Init()
{
    SkinPage(ImgBG, {BtnSelect, BtnExit, BtnBack, BtnNext});
    EdtPIN->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EdtPIN));
    TFrameBase::Init();
}

bool TFrameWPSMethod::CanEnter(TFrameBase *fromPage, int direction, LPARAM param)
{
    if (direction == DIR_FORWARD) {
        const bool ap = g_Var.DeviceMode == DEVICE_AP;
        if (!ap) {
            if (TFormUDP *udp = FormUDP())
                udp->SendStationGetConfig(3000);
        }
        // A PIN of an earlier visit (typed, or the unit's) is no PIN of
        // this one.
        EdtPIN->clear();
        LbDevPINCode->setText(QStringLiteral("................"));
        RBtnPBC->setChecked(true);
        updateinfo();
        const QString section = QStringLiteral("String");
        const auto text = [&](const char *apKey, const char *bridgeKey, const char *apDefault,
                              const char *bridgeDefault) {
            return ap ? IniText(section, QString::fromLatin1(apKey), QString::fromLatin1(apDefault))
                      : IniText(section, QString::fromLatin1(bridgeKey), QString::fromLatin1(bridgeDefault));
        };
        LbPBCInfo->setText(text("WPSMethod_AP_MODE_PBC_MSG", "WPSMethod_BRIDGE_MODE_PBC_MSG", "", ""));
        LbPINInfo->setText(text("WPSMethod_AP_MODE_PIN_MSG", "WPSMethod_BRIDGE_MODE_PIN_MSG", "", ""));
        LbWPSMethodMsg->setText(text("WPSMethod_AP_MODE_MSG", "WPSMethod_BRIDGE_MODE_MSG", "", ""));
        LbSSID->setText(text("WPSMethod_AP_MODE_SSID", "WPSMethod_BRIDGE_MODE_SSID", "Wireless Device SSID:",
                             "AP SSID:"));
        LbDevPIN->setText(text("WPSMethod_AP_MODE_DevPIN", "WPSMethod_BRIDGE_MODE_DevPIN", "Wireless Device PIN:",
                               "Device PIN:"));
        m_ssidBytes = ap ? QByteArray() : g_Var.SelectedAP.Ssid;
        EdtSSID->setText(SsidText(m_ssidBytes));

        const int p = RBtnPIN->y();
        LbSSID->move(LbSSID->x(), p + 23);
        EdtSSID->move(EdtSSID->x(), p + 23);
        BtnSelect->move(BtnSelect->x(), p + 41);
        const int pinRow = ap ? p + 23 : p + 46;
        LbDevPIN->move(LbDevPIN->x(), pinRow);
        EdtPIN->move(EdtPIN->x(), pinRow);
        LbPINInfo->move(LbPINInfo->x(), ap ? p + 46 : p + 69);
        LbSSID->setVisible(!ap);
        EdtSSID->setVisible(!ap);
        BtnSelect->setVisible(!ap);
        if (!ap)
            LbDevPINCode->move(EdtPIN->pos());
        EdtPIN->setVisible(ap);
        LbDevPINCode->setVisible(!ap);
    }
    return TFrameBase::CanEnter(fromPage, direction, param);
}

void TFrameWPSMethod::updateinfo()
{
    const bool pin = RBtnPIN->isChecked();
    EdtPIN->setEnabled(pin);
    EdtSSID->setEnabled(pin);
    BtnSelect->setEnabled(pin);
    const bool pinComplete = EdtPIN->text().size() == 8;
    bool next = RBtnPBC->isChecked();
    if (pin && g_Var.DeviceMode == DEVICE_AP)
        next = pinComplete;
    else if (pin)
        next = !EdtSSID->text().isEmpty() && pinComplete;
    BtnNext->setEnabled(next);
}

void TFrameWPSMethod::BtnNextClick()
{
    const bool ap = g_Var.DeviceMode == DEVICE_AP;
    if (RBtnPBC->isChecked()) {
        g_Var.WPSMethod = 1;
    } else {
        if (EdtPIN->text().isEmpty()) {
            ShowMessageKey(this, "ER_PIN_Code", "Invalid PIN Code");
            return;
        }
        if (!ap && EdtSSID->text().isEmpty()) {
            ShowMessageKey(this, "ER_SSID", "Invalid SSID");
            return;
        }
        g_Var.WPSMethod = 0;
        g_Var.Profile.WL_WPS_PIN = EdtPIN->text().toInt();
        if (!ap)
            SetField(g_Var.Profile.WL_SSID, SsidBytes(EdtSSID->text(), m_ssidBytes));
    }
    m_retry = true;
    // Each Connect is a run of its own: a start status seen by an earlier
    // run says nothing about this one.
    m_course = CWpsCourse();
    const int result = m_run.Run(this, [this] { StartConnect(); });
    if (result == 1) {
        Navigate(NAV_NEXT);
    } else {
        ShowMessageKey(this, "ER_CONNECT", "Unable to connect to the device.");
        if (g_Var.NonWorking)
            Navigate(NAV_NEXT);
    }
    Disarm();
}

void TFrameWPSMethod::StartConnect()
{
    TFormUDP *udp = FormUDP();
    if (udp && udp->LoggedIn) {
        // The engine builds the access point or bridge form by the device
        // mode.
        if (g_Var.WPSMethod == 1)
            udp->SendWPSPBC(10000);
        else
            udp->SendWPSPIN(10000);
    } else if (udp && m_retry) {
        m_retry = false;
        udp->SendLogin(5000);
    } else {
        m_run.End(2);
    }
}

void TFrameWPSMethod::BtnSelectClick()
{
    auto *survey = new TFormWPSSurvey(window());
    m_survey = survey;
    const int result = survey->ShowCentered(this);
    if (result == 1) {
        m_ssidBytes = survey->ChosenSsid();
        EdtSSID->setText(SsidText(m_ssidBytes));
    }
    m_survey = nullptr;
    delete survey;
}

void TFrameWPSMethod::BtnExitClick()
{
    Navigate(NAV_EXIT);
}

void TFrameWPSMethod::BtnBackClick()
{
    Navigate(NAV_BACK);
}

void TFrameWPSMethod::Disarm()
{
    m_armed = false;
    TimerTimerout->stop();
}

void TFrameWPSMethod::TimerTimeroutTimer()
{
    DebugPrintf("TFrameWPSMethod::TimerTimeroutTimer");
    Disarm();
    m_run.End(2);
}

bool TFrameWPSMethod::event(QEvent *e)
{
    if (e->type() != TMessageEvent::EventType())
        return TFrameBase::event(e);
    auto *m = static_cast<TMessageEvent *>(e);
    if (m_survey)
        m_survey->RelayMessage(m->Msg, m->WParam, m->LParam);
    else
        HandleMessage(m->Msg, m->WParam, m->LParam);
    return true;
}

void TFrameWPSMethod::HandleMessage(unsigned msg, WPARAM wParam, LPARAM lParam)
{
    const int code = static_cast<int>(wParam);
    if (!m_run.Accepts()) {
        if (msg == UM_UDP_REPLY && code == REQ_STATION_GET_CONFIG) {
            const QString pin = QString::fromUtf8(FieldText(g_Var.DevicePinText));
            LbDevPINCode->setText(pin);
            EdtPIN->setText(pin);
        }
        return;
    }
    TFormUDP *udp = FormUDP();
    if (!udp)
        return;
    if (msg == UM_UDP_EVENT) {
        if (!m_armed)
            DebugPrintf("TFrameWPSMethod::WndProc ignore UM_UDP_EVENT %d, %d", code, static_cast<int>(lParam));
        else if (code != EVENT_WPS_STATUS)
            DebugPrintf("TFrameWPSMethod::WndProc UM_UDP_EVENT, %d, %d", code, static_cast<int>(lParam));
        else
            RecvWPSStatus(static_cast<int>(lParam));
        return;
    }
    if (!HandleSettingsExchange(m_run, m_retry, msg, code, lParam, {REQ_WPS_PBC, REQ_WPS_PIN},
                                [this] { StartConnect(); }))
        return;
    if (lParam == 0) {
        m_run.End(2);
        return;
    }
    m_armed = true;
    TimerTimerout->start(ScaledWait(TimeLimitMs));
}

void TFrameWPSMethod::RecvWPSStatus(int status)
{
    DebugPrintf("TFrameWPSMethod::RecvWPSStatus %d=%s", status, WpsStatusName(status));
    using TAction = CWpsCourse::TAction;
    const TAction action = m_course.OnStatus(status, g_Var.DeviceMode == DEVICE_AP, TickCount());
    if (action == TAction::Wait)
        return;
    Disarm();
    if (action == TAction::Fail) {
        m_run.End(2);
    } else if (action == TAction::Succeed) {
        m_run.End(1);
    } else {
        WaitPumping(static_cast<std::uint32_t>(action == TAction::ReadBackAfterIdle ? IdleReadBackMs
                                                                                    : ConfiguredReadBackMs));
        if (m_run.IsOpen() && FormUDP())
            FormUDP()->SendGetConfig(15000);
    }
}
