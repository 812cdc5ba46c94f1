/*
 * Drives one unit's session as a queue of steps: the Start methods add steps with Then, and Next
 * takes the first one and runs it. A step usually runs one Exchange, whose reply handler calls
 * Next, Pause or Fail, so only one request is pending at a time. Engine replies, time-outs and
 * events are posted into Receive, which matches them to that pending exchange, repeats reads, logs
 * in again once, and for settings reads the configuration to see whether they arrived. Finish runs
 * once: it clears the queue, logs out, ends the session and emits Finished, and m_done makes later
 * timers and events do nothing.
 */
#include "uunitjob.h"

#include "uctlexit.h"
#include "uctlpacer.h"

#include "app/udebug.h"
#include "app/uwaitscale.h"
#include "platform/umessages.h"
#include "protocol/uformudp.h"

#include <QTimer>
#include <algorithm>

namespace {

// The waits of the wizard's pages, in milliseconds.
constexpr int LoginWaitMs = 5000;
constexpr int GetConfigWaitMs = 15000;
constexpr int SettingWaitMs = 32000;
constexpr int SetModeWaitMs = 28000;
constexpr int StationGetConfigWaitMs = 3000;
constexpr int SurveyWaitMs = 7000;
constexpr int WpsWaitMs = 10000;
// The unit restarts after a setting; the pages read back after this pause.
constexpr int RestartPauseMs = 3000;


// Requests that change nothing on the unit: repeating one is harmless.
bool ChangesNothing(int code)
{
    // Receive repeats only these on a time-out, up to ReadAttempts sends; a setting gets one new
    // login instead, then CheckSetting.
    return code == REQ_LOGIN || code == REQ_GET_CONFIG || code == REQ_STATION_GET_CONFIG
           || code == REQ_SITE_SURVEY;
}

// Used in the failure reasons and debug lines, as in "no answer to the login"; an unlisted code
// gives "the request".
const char *RequestName(int code)
{
    switch (code) {
    case REQ_LOGIN: return "the login";
    case REQ_IP_SETTING: return "the IP settings";
    case REQ_WL_SETTING: return "the wireless settings";
    case REQ_WL_STATION_SETTING: return "the station profile";
    case REQ_GET_CONFIG: return "the configuration read";
    case REQ_SET_MODE: return "the mode change";
    case REQ_SITE_SURVEY: return "the site survey";
    case REQ_STATION_GET_CONFIG: return "the station read";
    case REQ_WPS_PBC: return "the WPS push button";
    case REQ_WPS_PIN: return "the WPS PIN";
    default: return "the request";
    }
}

} // namespace

// An unlisted status, such as 7, is shown as "status 7".
QString WpsStatusText(int status)
{
    switch (status) {
    case WpsStatusIdle: return QStringLiteral("idle");
    case WpsStatusFail: return QStringLiteral("failed");
    case WpsStatusStart: return QStringLiteral("started");
    case WpsStatusConfigured: return QStringLiteral("configured");
    default: return QStringLiteral("status %1").arg(status);
    }
}

// The session gets the records held in m_data; the read steps that follow rely on them, as
// StartApply reads DeviceMode and CurWlConfig after a configuration read.
CUnitJob::CUnitJob(TFormUDP &engine, const DeviceInfo &unit, const QString &password, QObject *parent)
    : QObject(parent), m_engine(engine), m_data(std::make_unique<TSessionData>())
{
    m_data->Unit = unit;
    m_data->Password = password;
    // The posted call has this job as its context, so Qt drops it if the job is destroyed before
    // it runs.
    m_session = m_engine.NewSession(m_data->Records(), [this](unsigned msg, std::uintptr_t w, std::intptr_t l) {
        // Posted, as the pages receive them: the engine's handler has
        // finished (and State is 0) before the job sends its next request.
        QMetaObject::invokeMethod(this, [this, msg, w, l] { Receive(msg, w, l); }, Qt::QueuedConnection);
    });
}

CUnitJob::~CUnitJob()
{
    // Deleting the session stops its callbacks before the job's members go away.
    m_engine.DeleteSession(m_session);
}

void CUnitJob::Exchange(int code, std::function<bool()> send, std::function<void(std::intptr_t)> onReply,
                        std::function<bool()> applied)
{
    // Replaces any pending exchange: Retry true allows one new login, and Sends and Resends start
    // at 0. Replies carrying another code are then ignored by Receive.
    m_pending = TExchange{code, std::move(send), std::move(onReply), true, 0, std::move(applied), 0};
    Go();
}

// Reached when a setting went unanswered after its new login. The read decides: if the Applied
// test passes, the setting counts as accepted; otherwise it is sent again, up to ProvenResends
// times, and after that the job fails.
void CUnitJob::CheckSetting()
{
    // Moved out first because the read's Exchange overwrites m_pending.
    TExchange setting = std::move(m_pending);
    Exchange(REQ_GET_CONFIG, [this] { return m_session->SendGetConfig(GetConfigWaitMs); },
             [this, setting](std::intptr_t) mutable {
                 if (setting.Applied()) {
                     DebugPrintf("CUnitJob: %s arrived, only its replies were lost", RequestName(setting.Code));
                     // 1 stands for an accepted reply, since the handlers treat 0 as a refusal.
                     setting.OnReply(1);
                     return;
                 }
                 if (setting.Resends < ProvenResends) {
                     DebugPrintf("CUnitJob: the unit does not hold %s, sending it again", RequestName(setting.Code));
                     ++setting.Resends;
                     setting.Sends = 0;
                     // A resent setting gets no further login: its next time-out goes straight
                     // back to CheckSetting.
                     setting.Retry = false;
                     m_pending = std::move(setting);
                     Go();
                     return;
                 }
                 Fail(ExitTimeout, QStringLiteral("no answer to %1").arg(QLatin1String(RequestName(setting.Code))));
             });
}

void CUnitJob::Go()
{
    // A login exchange resets the login count. Any other exchange is sent only on a live session;
    // otherwise one new login is made, and its reply in Receive calls Go again to send the pending
    // request.
    if (m_pending.Code == REQ_LOGIN || m_session->LoggedIn) {
        if (m_pending.Code == REQ_LOGIN)
            m_loginSends = 0;
        SendPending();
    } else if (m_pending.Retry) {
        m_pending.Retry = false;
        m_loginSends = 0;
        Login();
    } else {
        // The session was lost and the one new login has already been used.
        Fail(ExitTimeout, QStringLiteral("the unit ended the session"));
    }
}

void CUnitJob::Paced(std::function<void()> send)
{
    // With no pacer the request goes out at once; otherwise it waits for the pacer's reserved
    // slot.
    const int wait = m_pacer ? m_pacer->Reserve() : 0;
    if (wait <= 0) {
        send();
        return;
    }
    QTimer::singleShot(wait, this, [this, send = std::move(send)] {
        // A job that finished during the wait sends nothing more.
        if (!m_done)
            send();
    });
}

void CUnitJob::SendPending()
{
    Paced([this] {
        ++m_pending.Sends;
        if (m_pending.Code == REQ_LOGIN)
            ++m_loginSends;
        // A failed send ends the job with ExitFailure rather than a time-out.
        if (!m_pending.Send())
            Fail(ExitFailure, QStringLiteral("cannot send %1").arg(QLatin1String(RequestName(m_pending.Code))));
    });
}

// A login sent outside the pending exchange, so the pending request is kept; its reply is handled
// by the first branch for UM_UDP_REPLY in Receive.
void CUnitJob::Login()
{
    Paced([this] {
        ++m_loginSends;
        m_session->SendLogin(LoginWaitMs);
    });
}

void CUnitJob::Receive(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (m_done)
        return;
    const int code = static_cast<int>(wParam);
    if (msg == UM_UDP_EVENT) {
        // WPS events count only while a run is awaited; m_wpsWaitMs is set when the unit accepts
        // the WPS start.
        if (code != EVENT_WPS_STATUS || m_wpsWaitMs == 0)
            return;
        const int status = static_cast<int>(lParam);
        // The callback is told of changes only, not of repeated statuses.
        if (status != m_wpsLast && OnWpsStatus)
            OnWpsStatus(status);
        m_wpsLast = status;
        // The WPS page's course: the same statuses end a run the same way.
        using TAction = CWpsCourse::TAction;
        const TAction action = m_wpsCourse.OnStatus(status, m_data->DeviceMode != DEVICE_WBRIDGE, CWpsCourse::Now());
        if (action == TAction::Wait)
            return;
        // Zero ignores later events and disarms the time-out timer set in StartWps.
        m_wpsWaitMs = 0;
        if (action == TAction::Fail) {
            Fail(ExitRefused, status == WpsStatusFail ? QStringLiteral("WPS failed")
                                                      : QStringLiteral("WPS ended without a connection"));
        } else if (action == TAction::Succeed) {
            Next();
        } else {
            // The read is queued and starts when the pause ends and calls Next.
            ReadConfig();
            Pause(action == TAction::ReadBackAfterIdle ? CWpsCourse::IdleReadBackMs
                                                       : CWpsCourse::ConfiguredReadBackMs);
        }
        return;
    }
    if (msg == UM_UDP_REPLY) {
        // A login reply while another request is pending is the new login: success resumes the
        // pending request through Go.
        if (code == REQ_LOGIN && m_pending.Code != REQ_LOGIN) {
            if (lParam != 0)
                Go();
            else
                Fail(ExitLoginRefused, QStringLiteral("the unit refused the password"));
        } else if (code == m_pending.Code && code != REQ_NONE) {
            // The handler is taken out and the pending exchange cleared before the call, because
            // the handler may start a new Exchange that overwrites m_pending.
            auto onReply = std::move(m_pending.OnReply);
            m_pending = TExchange{};
            onReply(lParam);
        }
    } else if (msg == UM_UDP_TIMEOUT) {
        if (code == REQ_LOGIN) {
            // m_loginSends counts both login paths, so ReadAttempts caps logins however they were
            // sent.
            if (m_loginSends < ReadAttempts) {
                DebugPrintf("CUnitJob: no answer to the login, asking again");
                if (m_pending.Code == REQ_LOGIN)
                    SendPending();
                else
                    Login();
            } else {
                Fail(ExitTimeout, QStringLiteral("no answer to the login"));
            }
        } else if (code == m_pending.Code && code != REQ_NONE) {
            if (ChangesNothing(code) && m_pending.Sends < ReadAttempts) {
                DebugPrintf("CUnitJob: no answer to %s, asking again", RequestName(code));
                SendPending();
            } else if (m_pending.Retry) {
                m_pending.Retry = false;
                m_pending.Sends = 0;
                m_loginSends = 0;
                DebugPrintf("CUnitJob: no answer to %s, logging in again", RequestName(code));
                // The old session is logged out first; the reply to the new login then resends the
                // setting through Go.
                m_session->SendLogout(0);
                Login();
            } else if (m_pending.Applied) {
                // Not sent a third time; but a unit that took the setting
                // and whose replies were lost is no failure: the read tells.
                CheckSetting();
            } else {
                Fail(ExitTimeout, QStringLiteral("no answer to %1").arg(QLatin1String(RequestName(code))));
            }
        }
    }
}

void CUnitJob::Next()
{
    if (m_done)
        return;
    // An empty queue ends the job with m_outcome, which StartApply sets to Changed once it starts
    // sending settings.
    if (m_steps.empty()) {
        Finish(m_outcome);
        return;
    }
    TStep step = std::move(m_steps.front());
    m_steps.pop_front();
    step();
}

void CUnitJob::Pause(int ms)
{
    // Scaled by the same factor as the engine's waits.
    QTimer::singleShot(ScaledWait(ms), this, [this] { Next(); });
}

void CUnitJob::Fail(int exitCode, const QString &reason)
{
    // The exit code and reason are stored for the caller, then the job ends as Failed.
    m_exit = exitCode;
    m_reason = reason;
    Finish(TOutcome::Failed);
}

void CUnitJob::Finish(TOutcome outcome)
{
    // Only the first end counts; a later Finish changes nothing.
    if (m_done)
        return;
    m_outcome = outcome;
    m_done = true;
    m_steps.clear();
    m_wpsWaitMs = 0;
    // As the pages do on leaving: the unit need not wait for the session's
    // own time-out.
    if (m_session->LoggedIn)
        m_session->SendLogout(0);
    // Done: the unit's later replies and events are no longer this job's.
    m_session->End();
    // Emitted once per job, after the session is ended.
    emit Finished();
}

// Queues the login and a configuration read; a refused password gets its own exit code, apart from
// time-outs.
void CUnitJob::LoginAndRead()
{
    Then([this] {
        Exchange(REQ_LOGIN, [this] { return m_session->SendLogin(LoginWaitMs); },
                 [this](std::intptr_t result) {
                     if (result != 0)
                         Next();
                     else
                         Fail(ExitLoginRefused, QStringLiteral("the unit refused the password"));
                 });
    });
    ReadConfig();
}

void CUnitJob::ReadConfig()
{
    Then([this] {
        Exchange(REQ_GET_CONFIG, [this] { return m_session->SendGetConfig(GetConfigWaitMs); },
                 [this](std::intptr_t) { Next(); });
    });
}

void CUnitJob::ReadPin()
{
    Then([this] {
        // Only a bridge has a station record to read; an access point goes on at once.
        if (m_data->DeviceMode != DEVICE_WBRIDGE) {
            Next();
            return;
        }
        Exchange(REQ_STATION_GET_CONFIG, [this] { return m_session->SendStationGetConfig(StationGetConfigWaitMs); },
                 [this](std::intptr_t) { Next(); });
    });
}

void CUnitJob::StartRead()
{
    LoginAndRead();
    ReadPin();
    // The steps are only queued above; this call starts the first one.
    Next();
}

void CUnitJob::StartApply(const TCtlWanted &wanted, bool dryRun)
{
    m_wanted = wanted;
    LoginAndRead();
    // Decided in a step because the security to keep and the plan both need the unit's mode and
    // settings from the read.
    Then([this, dryRun] {
        QString why;
        if (!m_wanted.TakeUnitSecurity(m_data->DeviceMode, m_data->CurWlConfig, &why)) {
            Fail(ExitUsage, why);
            return;
        }
        // 0: no local address is given to the checks here.
        if (const auto bad = m_wanted.Check(0)) {
            Fail(ExitUsage, *bad);
            return;
        }
        // For example, when only the IP differs, the plan is just "ip": the IP setting, a pause, a
        // read, Verify, then the station read.
        m_planned = m_wanted.ToSend(m_data->DeviceMode, m_data->CurIPSettings, m_data->CurWlConfig);
        if (m_planned.isEmpty()) {
            Finish(TOutcome::Unchanged);
            return;
        }
        // A dry run reports Changed without sending anything.
        if (dryRun) {
            Finish(TOutcome::Changed);
            return;
        }
        m_outcome = TOutcome::Changed;
        // The wizard's order: IP page, mode page, wireless profile.
        if (m_planned.contains(QStringLiteral("ip"))) {
            Then([this] {
                m_wanted.ToIpRecord(m_data->NewIPSettings);
                Exchange(REQ_IP_SETTING, [this] { return m_session->SendIPSetting(SettingWaitMs); },
                         [this](std::intptr_t result) {
                             if (result == 0)
                                 return Fail(ExitRefused, QStringLiteral("the unit refused the IP settings"));
                             m_sent << QStringLiteral("ip");
                             Pause(RestartPauseMs);
                         },
                         [this] { return !Differs(QStringLiteral("ip")); });
            });
            ReadConfig();
        }
        if (m_planned.contains(QStringLiteral("mode"))) {
            Then([this] {
                Exchange(REQ_SET_MODE, [this] { return m_session->SendSetMode(SetModeWaitMs, *m_wanted.Mode); },
                         [this](std::intptr_t result) {
                             if (result == 0)
                                 return Fail(ExitRefused, QStringLiteral("the unit refused the mode change"));
                             m_sent << QStringLiteral("mode");
                             Next();
                         },
                         [this] { return !Differs(QStringLiteral("mode")); });
            });
            ReadConfig();
            // After a mode change the pause follows the read, unlike the other settings.
            Then([this] { Pause(RestartPauseMs); });
        }
        if (m_planned.contains(QStringLiteral("wireless"))) {
            Then([this] {
                // The profile pages start from the unit's current profile.
                m_data->Profile = m_data->CurWlConfig;
                m_wanted.ToProfile(m_data->Profile);
                // Any mode but the bridge goes out as an access point's wireless settings.
                const bool ap = m_data->DeviceMode != DEVICE_WBRIDGE;
                const int code = ap ? REQ_WL_SETTING : REQ_WL_STATION_SETTING;
                Exchange(code,
                         [this, ap] {
                             return ap ? m_session->SendWlSetting(SettingWaitMs)
                                       : m_session->SendWlStationSetting(SettingWaitMs);
                         },
                         [this, ap](std::intptr_t result) {
                             if (result == 0)
                                 return Fail(ExitRefused, ap ? QStringLiteral("the unit refused the wireless settings")
                                                             : QStringLiteral("the unit refused the station profile"));
                             m_sent << QStringLiteral("wireless");
                             Pause(RestartPauseMs);
                         },
                         [this] { return !Differs(QStringLiteral("wireless")); });
            });
            ReadConfig();
        }
        // Verify runs after the last read, so it compares what the unit holds after every setting.
        Then([this] { Verify(); });
        // The station read comes last, so a bridge's station record matches the final state.
        ReadPin();
        Next();
    });
    Next();
}

bool CUnitJob::Differs(const QString &part) const
{
    return m_wanted.Differences(m_data->DeviceMode, m_data->CurIPSettings, m_data->CurWlConfig).contains(part);
}

void CUnitJob::Verify()
{
    // Any mismatch, even when every setting was accepted, fails with ExitRefused.
    const QStringList off = m_wanted.Mismatches(m_data->DeviceMode, m_data->CurIPSettings, m_data->CurWlConfig);
    if (!off.isEmpty()) {
        Fail(ExitRefused, QStringLiteral("the unit reads back other settings: %1").arg(off.join(QStringLiteral(", "))));
        return;
    }
    Next();
}

void CUnitJob::StartSurvey()
{
    LoginAndRead();
    Then([this] {
        // Only a bridge can survey; the check comes after the read, which gives the mode.
        if (m_data->DeviceMode != DEVICE_WBRIDGE) {
            Fail(ExitRefused, QStringLiteral("the unit is not in bridge mode"));
            return;
        }
        Exchange(REQ_SITE_SURVEY, [this] { return m_session->SendSiteSurvey(SurveyWaitMs); },
                 [this](std::intptr_t) {
                     m_survey.clear();
                     m_session->GetSurveyList(m_survey);
                     // Strongest signal first; the stable sort keeps the unit's order among equal
                     // signals.
                     std::stable_sort(m_survey.begin(), m_survey.end(),
                                      [](const SurveyEntry &a, const SurveyEntry &b) { return a.Signal > b.Signal; });
                     Next();
                 });
    });
    Next();
}

void CUnitJob::StartWps(bool pin, const QByteArray &pinText, int waitMs)
{
    LoginAndRead();
    // Queued before the WPS step, so a bridge's station record is read before WPS starts.
    ReadPin();
    Then([this, pin, pinText, waitMs] {
        const bool ap = m_data->DeviceMode != DEVICE_WBRIDGE;
        if (pin) {
            // As the WPS page: an access point registers the client's PIN; a
            // bridge joins the access point named in the profile's SSID.
            m_data->Profile = m_data->CurWlConfig;
            if (ap)
                m_data->Profile.WL_WPS_PIN = pinText.toInt();
            else
                SetField(m_data->Profile.WL_SSID, pinText);
        }
        const int code = pin ? REQ_WPS_PIN : REQ_WPS_PBC;
        Exchange(code, [this, pin] { return pin ? m_session->SendWPSPIN(WpsWaitMs) : m_session->SendWPSPBC(WpsWaitMs); },
                 [this, waitMs](std::intptr_t result) {
                     if (result == 0) {
                         Fail(ExitRefused, QStringLiteral("the unit refused to start WPS"));
                         return;
                     }
                     // A nonzero wait lets Receive act on WPS events; the reason gives seconds, as
                     // 120000 ms gives "within 120 s".
                     m_wpsWaitMs = waitMs;
                     QTimer::singleShot(ScaledWait(waitMs), this, [this] {
                         // Fires only if no WPS result has already zeroed m_wpsWaitMs.
                         if (m_wpsWaitMs != 0)
                             Fail(ExitTimeout, QStringLiteral("no WPS result within %1 s").arg(m_wpsWaitMs / 1000));
                     });
                 });
    });
    Next();
}
