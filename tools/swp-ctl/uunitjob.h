#pragma once

#include "uctlwanted.h"

#include "app/uwpscourse.h"
#include "protocol/udevicerecords.h"
#include "protocol/uunitsession.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class TFormUDP;
class CCtlPacer;

// One unit's run of swp-ctl over a session of its own: the exchanges of the
// wizard's pages, one request at a time, with their time-outs, the one retry
// through a fresh login, the pauses while the unit restarts and the
// read-back. It ends with Finished().
class CUnitJob : public QObject
{
    Q_OBJECT
public:
    enum class TKind { Read, Apply, Survey, Wps };
    enum class TOutcome { Ok, Unchanged, Changed, Failed };

    CUnitJob(TFormUDP &engine, const DeviceInfo &unit, const QString &password, QObject *parent = nullptr);
    ~CUnitJob() override;

    // Apply: read, compare, send what differs, read back. With dryRun only
    // the comparison.
    void StartRead();
    void StartApply(const TCtlWanted &wanted, bool dryRun);
    void StartSurvey();
    // pin empty: push button.
    void StartWps(bool pin, const QByteArray &pinText, int waitMs);

    // What the unit reported last.
    const TSessionData &Data() const { return *m_data; }
    const QList<SurveyEntry> &Survey() const { return m_survey; }
    TOutcome Outcome() const { return m_outcome; }
    int ExitCode() const { return m_exit; }
    QString Reason() const { return m_reason; }
    // What differed ("mode", "ip", "wireless"): to send, in that order.
    QStringList Planned() const { return m_planned; }
    // What of it the unit received and acknowledged.
    QStringList Sent() const { return m_sent; }
    bool Done() const { return m_done; }
    // The state asked for, with a kept security made the unit's.
    const TCtlWanted &Wanted() const { return m_wanted; }

    // The WPS status as it changes.
    std::function<void(int status)> OnWpsStatus;

    // Requests then wait for a slot of the pacer (not owned; may be null).
    void SetPacer(CCtlPacer *pacer) { m_pacer = pacer; }

    // How often a request that changes nothing on the unit (login, reads)
    // is sent before the unit counts as silent: on a LAN that loses a few
    // datagrams, one lost request must not fail a unit. Settings keep the
    // pages' one retry through a fresh login.
    static constexpr int ReadAttempts = 4;
    // A setting left unanswered after that retry is sent again only when a
    // read shows that the unit does not hold it, so never to a unit that may
    // have acted on it; at most this often. With 3 % loss each way both sends
    // of a setting are lost for about one in a thousand settings: one read-
    // proven send makes that one in thirty thousand, two one in a million.
    static constexpr int ProvenResends = 2;

signals:
    void Finished();

private:
    using TStep = std::function<void()>;
    // One request with its reply handler, under the retry contract.
    struct TExchange
    {
        int Code = 0;
        std::function<bool()> Send;
        std::function<void(std::intptr_t)> OnReply;
        bool Retry = true;
        int Sends = 0;
        // A setting: whether the unit reports it. After the retry's
        // time-out a read tells lost replies from lost requests.
        std::function<bool()> Applied;
        // Sends after a read showed the setting missing.
        int Resends = 0;
    };

    void Receive(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);
    void Exchange(int code, std::function<bool()> send, std::function<void(std::intptr_t)> onReply,
                  std::function<bool()> applied = {});
    // A setting unanswered after its retry: read; the unit may have taken it,
    // or, when it does not hold it, send it once more.
    void CheckSetting();
    void Go();
    // Sends through the pacer: now, or when its slot comes.
    void Paced(std::function<void()> send);
    void SendPending();
    void Login();
    void Then(TStep step) { m_steps.push_back(std::move(step)); }
    void Next();
    void Pause(int ms);
    void Fail(int exitCode, const QString &reason);
    void Finish(TOutcome outcome);
    void LoginAndRead();
    void ReadConfig();
    void ReadPin();
    void Verify();
    // Whether the unit's last report differs from the plan in that part
    // ("ip", "mode", "wireless").
    bool Differs(const QString &part) const;

    TFormUDP &m_engine;
    std::unique_ptr<TSessionData> m_data;
    CUnitSession *m_session = nullptr;
    TExchange m_pending;
    std::deque<TStep> m_steps;
    TCtlWanted m_wanted;
    QList<SurveyEntry> m_survey;
    QStringList m_planned;
    QStringList m_sent;
    TOutcome m_outcome = TOutcome::Ok;
    int m_exit = 0;
    QString m_reason;
    bool m_done = false;
    int m_wpsWaitMs = 0;
    int m_wpsLast = -1;
    CCtlPacer *m_pacer = nullptr;
    int m_loginSends = 0;
    CWpsCourse m_wpsCourse;
};

// The name of a WPS status, as the wizard's log writes it for the ones that
// end a run; the number otherwise.
QString WpsStatusText(int status);
