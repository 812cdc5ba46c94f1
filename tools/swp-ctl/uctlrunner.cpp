/*
 * Carries out one swp-ctl command from the parsed arguments and returns its exit status. The
 * constructor builds the UDP engine, limited to the named interfaces, and a unit finder over it.
 * Run checks those interfaces, then dispatches by command name; any name it does not recognise is
 * taken as a plan to apply. Most commands discover units, pick one by the first positional
 * argument, resolve its password and drive one or more CUnitJob sessions to their end inside a
 * nested event loop. Results go to standard output as one indented JSON document or as plain
 * lines, while messages and statistics go to standard error.
 */
#include "uctlrunner.h"

#include "uctlexit.h"
#include "uctlpacer.h"
#include "uctlprogress.h"
#include "uctlplan.h"
#include "uctlreport.h"
#include "uctlsecret.h"
#include "uunitjob.h"

#include "app/udebug.h"
#include "app/uutility.h"
#include "protocol/udiagnosisprobe.h"
#include "protocol/uformudp.h"
#include "protocol/uiphelp.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QMap>
#include <cstdio>
#include <deque>
#include <unistd.h>

namespace {

// The process's peak resident size (VmHWM), in KiB; 0 when unknown.
long PeakMemoryKiB()
{
    // The kernel's status line reads like "VmHWM:   52224 kB". Dropping the six-character tag,
    // trimming and taking the first word yields "52224", which becomes 52224.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

} // namespace

// The engine and the finder are built here, so every command shares one engine and its counters,
// such as DatagramsSent and Rejected.
CCtlRunner::CCtlRunner(const TCtlArgs &args) : m_args(args)
{
    // With --verbose, the debug log is written to standard error, so standard output keeps only
    // the command's result.
    if (m_args.Verbose)
        g_Debug.OpenDescriptor(STDERR_FILENO);
    // The lambda takes its own copy of the list, so it does not depend on m_args when the engine
    // calls it later.
    const QStringList only = m_args.Interfaces;
    m_engine = std::make_unique<TFormUDP>(
        [only]() -> std::optional<QList<TAdapterInfo>> {
            auto all = ReadAdapters();
            // When the adapters cannot be read, or no interface was named, the result passes
            // through unchanged; otherwise only adapters whose Description was named are kept.
            if (!all || only.isEmpty())
                return all;
            QList<TAdapterInfo> kept;
            for (const TAdapterInfo &a : *all)
                if (only.contains(a.Description))
                    kept.append(a);
            return kept;
        },
        nullptr);
    // The engine's user messages are dropped; this tool reports through Message and Print alone.
    m_engine->SetUserMessageHook([](const QString &) {});
    // The finder keeps a reference to the engine. m_finder is declared after m_engine, so it is
    // destroyed first.
    m_finder = std::make_unique<CUnitFinder>(*m_engine);
}

// Defined here, where TFormUDP and CUnitJob are complete types, because the unique_ptr members
// need those types to delete them.
CCtlRunner::~CCtlRunner() = default;

void CCtlRunner::Message(const QString &text)
{
    // Every diagnostic goes to standard error with a "swp-ctl:" prefix, in the local 8-bit
    // encoding.
    std::fprintf(stderr, "swp-ctl: %s\n", text.toLocal8Bit().constData());
}

void CCtlRunner::Print(const QJsonObject &doc)
{
    // Flushed at once, so the document is out before any later message or the exit.
    std::fputs(QJsonDocument(doc).toJson(QJsonDocument::Indented).constData(), stdout);
    std::fflush(stdout);
}

void CCtlRunner::Print(const QStringList &lines)
{
    for (const QString &l : lines)
        std::fprintf(stdout, "%s\n", l.toLocal8Bit().constData());
    std::fflush(stdout);
}

int CCtlRunner::Run()
{
    // Every named interface has to match the Description of a current adapter before any command
    // runs. The adapters are read again for each name, and a failed read counts as unknown, so the
    // result is ExitUsage.
    for (const QString &name : m_args.Interfaces) {
        bool known = false;
        if (const auto all = ReadAdapters())
            for (const TAdapterInfo &a : *all)
                known = known || a.Description == name;
        if (!known) {
            Message(QStringLiteral("no interface %1 that can broadcast").arg(name));
            return ExitUsage;
        }
    }
    const QString &c = m_args.Command;
    if (c == QLatin1String("discover"))
        return Discover();
    if (c == QLatin1String("show"))
        return Show();
    if (c == QLatin1String("set"))
        return Set();
    if (c == QLatin1String("survey"))
        return Survey();
    if (c == QLatin1String("join"))
        return Join();
    if (c == QLatin1String("wps"))
        return Wps();
    if (c == QLatin1String("doctor"))
        return Doctor();
    // Any other command word falls through to Apply, which reads a plan file.
    return Apply();
}

int CCtlRunner::Discover()
{
    // Discover returns false only when no interface could be opened; finding zero units still
    // counts as success.
    if (!m_finder->Discover(m_args.DiscoverMs)) {
        Message(QStringLiteral("no interface could be opened"));
        return ExitFailure;
    }
    // What the search took: extra rounds mend replies that a burst or the
    // LAN lost.
    const CDiscoveryRounds &rounds = m_engine->DiscoveryRounds();
    // The statistics go to standard error, so a --json document on standard output stays
    // parseable.
    std::fprintf(stderr, "swp-ctl: %lld units in %d rounds (the last after %lld ms), %llu replies dropped\n",
                 static_cast<long long>(m_finder->Units().size()), rounds.Rounds(),
                 static_cast<long long>(rounds.LastFoundMs()), static_cast<unsigned long long>(rounds.Dropped()));
    if (m_args.Json) {
        QJsonArray units;
        for (const TFoundUnit &u : m_finder->Units())
            units.append(CtlReport::UnitJson(u));
        QJsonObject doc = CtlReport::Document("discover");
        doc.insert(QStringLiteral("units"), units);
        Print(doc);
    } else {
        QStringList lines;
        for (const TFoundUnit &u : m_finder->Units())
            lines << CtlReport::UnitLine(u);
        Print(lines);
    }
    return ExitOk;
}

// The wizard's "Why is no unit listed?": one discovery (the only thing it
// sends), then the checks of this PC, with what the search heard. Exit 8
// only when nothing was found; beside found units the findings are advice.
int CCtlRunner::Doctor()
{
    // The diagnosis runs even when discovery failed to open anything. That outcome is passed in so
    // the checks can report it, and the unit count is then forced to 0.
    const bool opened = m_finder->Discover(m_args.DiscoverMs);
    const TDiagReport report = DiagnoseThisPc(m_engine->Rejected(), opened);
    const int found = opened ? static_cast<int>(m_finder->Units().size()) : 0;
    if (m_args.Json) {
        QJsonArray checked;
        for (const QString &line : report.Checked)
            checked.append(line);
        QJsonArray findings;
        for (const TDiagFinding &f : report.Findings)
            findings.append(QJsonObject{{QStringLiteral("cause"), DiagCauseName(f.Cause)},
                                        {QStringLiteral("subject"), f.Subject},
                                        {QStringLiteral("text"), f.Text},
                                        {QStringLiteral("advice"), f.Advice},
                                        {QStringLiteral("command"), f.Command}});
        QJsonObject doc = CtlReport::Document("doctor");
        doc.insert(QStringLiteral("unitsFound"), found);
        doc.insert(QStringLiteral("checked"), checked);
        doc.insert(QStringLiteral("findings"), findings);
        Print(doc);
    } else {
        QStringList lines{QStringLiteral("units found: %1").arg(found)};
        lines += DiagnosisLines(report);
        Print(lines);
    }
    // For example, two findings and no units give ExitDiagnosed, while two findings beside three
    // found units give ExitOk.
    return report.Findings.isEmpty() || found > 0 ? ExitOk : ExitDiagnosed;
}

int CCtlRunner::FindUnit(const QString &unit, int &index)
{
    // Each call runs a full discovery lasting DiscoverMs, so a caller that needs the unit again
    // pays for another search.
    if (!m_finder->Discover(m_args.DiscoverMs)) {
        Message(QStringLiteral("no interface could be opened"));
        return ExitFailure;
    }
    QString error;
    // Find returns a negative index when no unit matches and fills error with the reason, which is
    // printed as it stands.
    index = m_finder->Find(unit, &error);
    if (index < 0) {
        Message(error);
        return ExitNotFound;
    }
    return -1;
}

int CCtlRunner::Prepare(QString &password, TFoundUnit &unit)
{
    // The password is resolved first, so a missing password ends the command before any datagram
    // is sent.
    if (!Password(password))
        return ExitUsage;
    int index = -1;
    if (const int rc = FindUnit(m_args.Positional[0], index); rc >= 0)
        return rc;
    // The caller gets its own copy of the found unit, read from the finder's list at the index
    // Find returned.
    unit = m_finder->Units()[index];
    return -1;
}

bool CCtlRunner::Password(QString &out)
{
    QString error;
    const auto p = ResolvePassword(m_args.PasswordFile, &error);
    if (!p) {
        Message(error);
        return false;
    }
    out = *p;
    return true;
}

void CCtlRunner::Wait(CUnitJob &job)
{
    // A job already done is not waited for: a Finished signal emitted before the connect below
    // would never reach the loop, and exec would not return.
    if (job.Done())
        return;
    QEventLoop loop;
    QObject::connect(&job, &CUnitJob::Finished, &loop, &QEventLoop::quit);
    loop.exec();
}

int CCtlRunner::JobFailure(const CUnitJob &job)
{
    // The message is prefixed with the unit's MAC, and the exit status is the one the job chose
    // for its failure.
    Message(QStringLiteral("%1: %2").arg(FormatMAC(job.Data().Unit.Mac), job.Reason()));
    return job.ExitCode();
}

int CCtlRunner::Show()
{
    QString password;
    TFoundUnit unit;
    if (const int rc = Prepare(password, unit); rc >= 0)
        return rc;
    CUnitJob job(*m_engine, unit.Info, password);
    // A read-only session; its data fills both the JSON state and the text lines.
    job.StartRead();
    Wait(job);
    if (job.Outcome() == CUnitJob::TOutcome::Failed)
        return JobFailure(job);
    if (m_args.Json) {
        QJsonObject doc = CtlReport::Document("show");
        doc.insert(QStringLiteral("unit"), CtlReport::UnitJson(unit));
        CtlReport::PutState(doc, job.Data());
        Print(doc);
    } else {
        QStringList lines{QStringLiteral("unit:      %1").arg(CtlReport::UnitLine(unit))};
        Print(lines + CtlReport::StateLines(job.Data()));
    }
    return ExitOk;
}

int CCtlRunner::Set()
{
    QString password;
    TFoundUnit unit;
    if (const int rc = Prepare(password, unit); rc >= 0)
        return rc;
    // With the interface known, the page's rule on the local address too.
    if (const auto bad = m_args.Wanted.Check(unit.Info.LocalIP)) {
        Message(*bad);
        return ExitUsage;
    }
    // The false argument is the dry-run flag, which Apply passes from --dry-run; set always sends.
    CUnitJob job(*m_engine, unit.Info, password);
    job.StartApply(m_args.Wanted, false);
    Wait(job);
    if (job.Outcome() == CUnitJob::TOutcome::Failed)
        return JobFailure(job);
    // Any outcome other than Failed or Changed is reported as "unchanged".
    const bool changed = job.Outcome() == CUnitJob::TOutcome::Changed;
    if (m_args.Json) {
        // Join ends by calling Set, so the document is named after the command actually given.
        QJsonObject doc = CtlReport::Document(m_args.Command == QLatin1String("join") ? "join" : "set");
        doc.insert(QStringLiteral("unit"), CtlReport::UnitJson(unit));
        doc.insert(QStringLiteral("result"), changed ? QStringLiteral("changed") : QStringLiteral("unchanged"));
        doc.insert(QStringLiteral("sent"), QJsonArray::fromStringList(job.Sent()));
        CtlReport::PutState(doc, job.Data());
        Print(doc);
    } else {
        QStringList lines{changed ? QStringLiteral("changed: %1").arg(job.Sent().join(QStringLiteral(", ")))
                                  : QStringLiteral("unchanged")};
        Print(lines + CtlReport::StateLines(job.Data()));
    }
    return ExitOk;
}

int CCtlRunner::Survey()
{
    QString password;
    TFoundUnit unit;
    if (const int rc = Prepare(password, unit); rc >= 0)
        return rc;
    CUnitJob job(*m_engine, unit.Info, password);
    // The survey is read from the unit, so the access points listed are the ones the unit hears,
    // not the ones this PC hears.
    job.StartSurvey();
    Wait(job);
    if (job.Outcome() == CUnitJob::TOutcome::Failed)
        return JobFailure(job);
    if (m_args.Json) {
        QJsonObject doc = CtlReport::Document("survey");
        doc.insert(QStringLiteral("unit"), CtlReport::UnitJson(unit));
        doc.insert(QStringLiteral("accessPoints"), CtlReport::SurveyJson(job.Survey()));
        Print(doc);
    } else {
        Print(CtlReport::SurveyLines(job.Survey()));
    }
    return ExitOk;
}

int CCtlRunner::Join()
{
    // Bridge mode is forced before both paths, so each Set call below sends it.
    m_args.Wanted.Mode = DEVICE_WBRIDGE;
    // Without --bssid, join is a plain set using the SSID and security given on the command line.
    if (m_args.Bssid.isEmpty())
        return Set();
    std::uint8_t bssid[6];
    if (!ParseMacText(m_args.Bssid, bssid)) {
        Message(QStringLiteral("--bssid takes a MAC such as 00:11:22:33:44:55"));
        return ExitUsage;
    }
    QString password;
    TFoundUnit unit;
    if (const int rc = Prepare(password, unit); rc >= 0)
        return rc;
    // A survey session finds the access point with that BSSID, so its SSID and security can be
    // copied.
    CUnitJob survey(*m_engine, unit.Info, password);
    survey.StartSurvey();
    Wait(survey);
    if (survey.Outcome() == CUnitJob::TOutcome::Failed)
        return JobFailure(survey);
    // The first survey entry whose six BSSID bytes match is used, and the loop ends there with
    // Set.
    for (const SurveyEntry &e : survey.Survey()) {
        if (std::memcmp(e.Bssid, bssid, 6) != 0)
            continue;
        m_args.Wanted.Ssid = e.Ssid;
        // As the security page preselects it for the access point picked.
        m_args.Wanted.TakeAccessPointSecurity(e);
        m_args.Bssid.clear();
        // The local address is passed as 0 here; Set repeats the check against the unit's own
        // local address.
        if (const auto bad = m_args.Wanted.Check(0)) {
            Message(*bad);
            return ExitUsage;
        }
        // The unit has just been found; Set() finds it again by its MAC.
        m_args.Positional[0] = FormatMAC(unit.Info.Mac);
        // Set resolves the password again. With no file named and SWP_PASSWORD set to this one,
        // ResolvePassword takes it from the environment, without a second prompt or file read.
        m_args.PasswordFile.clear();
        qputenv("SWP_PASSWORD", password.toUtf8());
        return Set();
    }
    // The unit answered the survey, but no entry carried that BSSID.
    Message(QStringLiteral("the unit hears no access point %1").arg(FormatMAC(bssid)));
    return ExitNotFound;
}

int CCtlRunner::Wps()
{
    // A second positional word of "pin" chooses the PIN method; any other value runs StartWps with
    // pin false.
    const bool pin = m_args.Positional[1] == QLatin1String("pin");
    QString password;
    TFoundUnit unit;
    if (const int rc = Prepare(password, unit); rc >= 0)
        return rc;
    // Held by pointer so it can be destroyed before the WPS job starts, even when the PIN path
    // never used it.
    auto probe = std::make_unique<CUnitJob>(*m_engine, unit.Info, password);
    // The PIN form depends on the mode: an access point takes the client's
    // PIN, a bridge the access point to join.
    QByteArray argument;
    // Only the PIN method needs the unit's mode, so only it pays for a read.
    if (pin) {
        probe->StartRead();
        Wait(*probe);
        if (probe->Outcome() == CUnitJob::TOutcome::Failed)
            return JobFailure(*probe);
        if (probe->Data().DeviceMode == DEVICE_WBRIDGE) {
            argument = m_args.Wanted.Ssid;
            // A third positional argument is a PIN given on the command line; PinFile is the other
            // way to give one.
            if (m_args.Positional.size() == 3 || !m_args.PinFile.isEmpty()) {
                Message(QStringLiteral("a bridge's WPS PIN run uses the unit's own PIN; give no PIN"));
                return ExitUsage;
            }
            if (argument.isEmpty()) {
                Message(QStringLiteral("a bridge's WPS PIN run needs --ssid of the access point"));
                return ExitUsage;
            }
            // Standard output holds the JSON document alone.
            const QString note = QStringLiteral("enter the unit's PIN %1 at the access point")
                                     .arg(CtlReport::TerminalText(FieldText(probe->Data().DevicePinText)));
            if (m_args.Json)
                Message(note);
            else
                Print(QStringList{note});
        } else {
            // A PIN on the command line takes precedence over the file, the SWP_WPS_PIN variable
            // and the prompt.
            if (m_args.Positional.size() == 3) {
                argument = m_args.Positional[2].toUtf8();
            } else {
                QString error;
                const auto typed = ResolveSecret(
                    m_args.PinFile, "SWP_WPS_PIN", "Client's WPS PIN: ",
                    QStringLiteral("an access point's WPS PIN run needs the client's PIN: give --pin-file FILE, "
                                   "set SWP_WPS_PIN, or type it at the prompt"),
                    &error);
                if (!typed) {
                    Message(error);
                    return ExitUsage;
                }
                argument = typed->toUtf8();
            }
            bool ok = false;
            // The PIN has to parse as an unsigned number and be at most 8 bytes long. For example,
            // "1234-5678" fails to parse, and "123456789" parses but is refused for its 9 bytes.
            argument.toUInt(&ok);
            if (!ok || argument.size() > 8) {
                Message(QStringLiteral("an access point's WPS PIN run needs the client's PIN (up to 8 digits)"));
                return ExitUsage;
            }
        }
    }
    // Its session ends before the run's begins: the unit's events are the run's.
    probe.reset();
    CUnitJob job(*m_engine, unit.Info, password);
    QJsonArray statuses;
    // Each status the unit reports is either collected for the JSON document or printed as it
    // arrives. statuses is captured by reference and lives as long as job.
    job.OnWpsStatus = [this, &statuses](int status) {
        if (m_args.Json)
            statuses.append(QJsonObject{{QStringLiteral("status"), status},
                                        {QStringLiteral("text"), WpsStatusText(status)}});
        else
            Print(QStringList{QStringLiteral("wps: %1").arg(WpsStatusText(status))});
    };
    job.StartWps(pin, argument, m_args.WpsWaitMs);
    Wait(job);
    // The JSON document is printed even on failure, with the reason. The failure message then
    // still goes to standard error, and the job's exit code is returned.
    if (m_args.Json) {
        QJsonObject doc = CtlReport::Document("wps");
        doc.insert(QStringLiteral("unit"), CtlReport::UnitJson(unit));
        doc.insert(QStringLiteral("statuses"), statuses);
        doc.insert(QStringLiteral("result"), job.Outcome() == CUnitJob::TOutcome::Failed ? QStringLiteral("failed")
                                                                                         : QStringLiteral("connected"));
        if (job.Outcome() == CUnitJob::TOutcome::Failed)
            doc.insert(QStringLiteral("reason"), job.Reason());
        Print(doc);
    }
    if (job.Outcome() == CUnitJob::TOutcome::Failed)
        return JobFailure(job);
    return ExitOk;
}

int CCtlRunner::Apply()
{
    CCtlPlan plan;
    QString error;
    // The plan comes from the file named by the first positional argument; a plan that does not
    // load is a usage error.
    if (!plan.Load(m_args.Positional[0], &error)) {
        Message(error);
        return ExitUsage;
    }
    if (!m_finder->Discover(m_args.DiscoverMs)) {
        Message(QStringLiteral("no interface could be opened"));
        return ExitFailure;
    }
    // One row per plan entry, in plan order. Unit is the finder's index, or -1 when Find failed,
    // in which case Failure holds Find's reason and Exit holds ExitNotFound. Job owns the session
    // once the row is started.
    struct TRow
    {
        TPlanEntry Entry;
        int Unit = -1;
        QString Failure;
        int Exit = 0;
        std::unique_ptr<CUnitJob> Job;
    };
    std::vector<TRow> rows;
    // Maps each unit's MAC text to the row that claimed it, so two entries that resolve to the
    // same unit are caught.
    QMap<QString, int> byMac;
    // The whole plan is checked before anything is sent.
    for (const TPlanEntry &e : plan.Entries()) {
        TRow row;
        row.Entry = e;
        row.Unit = m_finder->Find(e.Unit, &row.Failure);
        if (row.Unit < 0) {
            row.Exit = ExitNotFound;
        } else {
            const TFoundUnit &u = m_finder->Units()[row.Unit];
            const QString mac = FormatMAC(u.Info.Mac);
            // Two names for one unit stop the whole run before anything is sent. The message names
            // the plan file, this entry and the earlier one.
            if (byMac.contains(mac)) {
                Message(QStringLiteral("%1: %2 and %3 are the same unit")
                            .arg(m_args.Positional[0], e.Unit, rows[static_cast<std::size_t>(byMac[mac])].Entry.Unit));
                return ExitUsage;
            }
            byMac.insert(mac, static_cast<int>(rows.size()));
            // Each entry's wanted settings are checked against the local address of the interface
            // its unit was found on.
            if (const auto bad = e.Wanted.Check(u.Info.LocalIP)) {
                Message(QStringLiteral("%1: %2: %3").arg(m_args.Positional[0], e.Unit, *bad));
                return ExitUsage;
            }
        }
        rows.push_back(std::move(row));
    }

    // Only rows with a found unit are queued, in plan order; rows that were not found are reported
    // but never started.
    std::deque<std::size_t> queue;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Unit >= 0)
            queue.push_back(i);
    // The engine's counter is read before and after, so only the plan's own datagrams are counted.
    const std::uint64_t sentBefore = m_engine->DatagramsSent();
    const int sessions = static_cast<int>(queue.size());
    CCtlPacer pacer(m_args.Rate);
    // The progress display writes to standard error and is told whether that stream is a terminal.
    CCtlProgress progress(static_cast<int>(rows.size()), ::isatty(STDERR_FILENO) == 1, stderr);
    CCtlProgress::TCounts counts;
    // Rows that were not found count as done and failed from the start. For example, five entries
    // with one not found give a queue of 4 and start with Done = 1 and Failed = 1.
    counts.Done = static_cast<int>(rows.size() - queue.size());
    counts.Failed = counts.Done; // not found
    QEventLoop loop;
    // Starts queued rows until m_args.Jobs sessions are running. It is called once at the start
    // and then again after each job finishes.
    std::function<void()> startMore = [&] {
        while (counts.Running < m_args.Jobs && !queue.empty()) {
            TRow &row = rows[queue.front()];
            queue.pop_front();
            // Each session uses its own entry's password, and all of them share one pacer.
            row.Job = std::make_unique<CUnitJob>(*m_engine, m_finder->Units()[row.Unit].Info, row.Entry.Password);
            row.Job->SetPacer(&pacer);
            ++counts.Running;
            CUnitJob *job = row.Job.get();
            // The loop is the connection's context, so the handler runs in the loop's thread. job
            // is captured as a raw pointer that row.Job keeps alive until the results below are
            // read.
            QObject::connect(job, &CUnitJob::Finished, &loop, [&, job] {
                --counts.Running;
                ++counts.Done;
                if (job->Outcome() == CUnitJob::TOutcome::Failed)
                    ++counts.Failed;
                else if (job->Outcome() == CUnitJob::TOutcome::Changed)
                    ++counts.Changed;
                // Started from the loop, not from inside the finished job.
                QMetaObject::invokeMethod(&loop, [&] {
                    startMore();
                    progress.Update(counts);
                    // The run ends when nothing is running and nothing is queued; each finished
                    // job queues this check.
                    if (counts.Running == 0 && queue.empty())
                        loop.quit();
                }, Qt::QueuedConnection);
            });
            // Started only after the connect, so a Finished signal emitted during StartApply still
            // reaches the handler.
            row.Job->StartApply(row.Entry.Wanted, m_args.DryRun);
        }
    };
    // With no found units there is nothing to wait for, and exec would never be quit.
    if (!queue.empty()) {
        startMore();
        progress.Update(counts);
        loop.exec();
    }
    progress.Finish(counts);
    // What the LAN carried for the plan, and what the run held at most.
    const std::uint64_t sent = m_engine->DatagramsSent() - sentBefore;
    // Per unit means per started session; with none, 0.0 is printed instead of dividing. The peak
    // memory is truncated to whole MiB, so 52224 KiB shows as 51 MiB.
    std::fprintf(stderr, "%llu datagrams sent, %.1f per unit; peak memory %ld MiB\n",
                 static_cast<unsigned long long>(sent), sessions ? static_cast<double>(sent) / sessions : 0.0,
                 PeakMemoryKiB() / 1024);

    bool anyFailed = false;
    QJsonArray results;
    QStringList lines;
    for (TRow &row : rows) {
        QString result;
        QStringList sent;
        QString reason = row.Failure;
        int exit = row.Exit;
        // A row without a job is one that was not found; it keeps Find's reason and ExitNotFound.
        if (row.Job) {
            // A dry run's "sent" is what would be sent.
            sent = m_args.DryRun ? row.Job->Planned() : row.Job->Sent();
            switch (row.Job->Outcome()) {
            case CUnitJob::TOutcome::Unchanged: result = QStringLiteral("unchanged"); break;
            case CUnitJob::TOutcome::Changed:
                result = m_args.DryRun ? QStringLiteral("would-change") : QStringLiteral("changed");
                break;
            default:
                result = QStringLiteral("failed");
                reason = row.Job->Reason();
                exit = row.Job->ExitCode();
                break;
            }
        } else {
            result = QStringLiteral("failed");
        }
        anyFailed = anyFailed || result == QLatin1String("failed");
        QJsonObject o{{QStringLiteral("unit"), row.Entry.Unit},
                      {QStringLiteral("result"), result},
                      {QStringLiteral("sent"), QJsonArray::fromStringList(sent)}};
        if (row.Unit >= 0) {
            const TFoundUnit &u = m_finder->Units()[row.Unit];
            o.insert(QStringLiteral("mac"), FormatMAC(u.Info.Mac));
            o.insert(QStringLiteral("name"), QString::fromUtf8(FieldText(u.Info.Name)));
        }
        if (result == QLatin1String("failed")) {
            o.insert(QStringLiteral("reason"), reason);
            o.insert(QStringLiteral("exit"), exit);
        }
        // A dry run also shows the full wanted settings, but only for units where something would
        // be sent.
        if (m_args.DryRun && row.Job && !sent.isEmpty())
            o.insert(QStringLiteral("wanted"), row.Job->Wanted().ToJson());
        results.append(o);
        QString line = QStringLiteral("%1  %2").arg(row.Entry.Unit, result);
        if (!sent.isEmpty())
            line += QStringLiteral(" (%1)").arg(sent.join(QStringLiteral(", ")));
        if (result == QLatin1String("failed"))
            line += QStringLiteral(": ") + reason;
        lines << line;
    }
    if (m_args.Json) {
        QJsonObject doc = CtlReport::Document("apply");
        doc.insert(QStringLiteral("dryRun"), m_args.DryRun);
        doc.insert(QStringLiteral("units"), results);
        Print(doc);
    } else {
        Print(lines);
    }
    // One failed row, whether not found or failed in its session, makes the whole run end with
    // ExitPlanFailed.
    return anyFailed ? ExitPlanFailed : ExitOk;
}
