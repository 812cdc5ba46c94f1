/*
 * Builds Linux network namespaces for tests by running the ip command, and moves the calling
 * thread between them with setns. The constructor first removes namespaces left by dead test
 * processes and picks the name prefix. It also opens a descriptor on the thread's current
 * namespace, which serves as the way home. The destructor returns there and deletes each namespace
 * that AddNamespace recorded. Ip and IpIn run one command each and keep the output of the last
 * failure for LastError; AddBridge and AddPort chain them with &&, so the first failing step ends
 * the chain and its message stays.
 */
#include "netnslab.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

CNetnsLab::CNetnsLab()
{
    SweepStale();
    m_prefix = qEnvironmentVariable("SWP_NETNS_PREFIX");
    // With no variable set, pid 4242 gives the prefix "swpt4242", the form SweepStale recognises
    // later; a prefix from the variable is swept only if it has that form too.
    if (m_prefix.isEmpty())
        m_prefix = QStringLiteral("swpt%1").arg(::getpid());
    // thread-self names the namespace of this thread, not of the process; if the open fails,
    // m_home stays -1 and Leave does nothing.
    m_home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
}

CNetnsLab::~CNetnsLab()
{
    // The thread goes home first, so it is out of the namespaces deleted next.
    Leave();
    for (const QString &ns : std::as_const(m_created))
        Ip({QStringLiteral("netns"), QStringLiteral("del"), ns});
    if (m_home >= 0)
        ::close(m_home);
}

bool CNetnsLab::Available(QString *reason)
{
    if (::geteuid() != 0) {
        *reason = QStringLiteral("network namespaces need root (run as root, or under CI)");
        return false;
    }
    // ip may sit in an sbin directory that is not on PATH, so both usual places are checked too.
    if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty()
        && !QFile::exists(QStringLiteral("/usr/sbin/ip")) && !QFile::exists(QStringLiteral("/sbin/ip"))) {
        *reason = QStringLiteral("the ip command (iproute2) is missing");
        return false;
    }
    return true;
}

void CNetnsLab::SweepStale()
{
    QProcess p;
    p.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("list")});
    // If the listing fails or takes over 10 s, nothing is swept.
    if (!p.waitForFinished(10000))
        return;
    // For a line like "swpt4242-pc (id: 0)", group 1 is "swpt4242-pc" and group 2 is "4242";
    // MultilineOption lets ^ match at every line start.
    static const QRegularExpression stale(QStringLiteral("^(swpt(\\d+)-\\S+)"),
                                          QRegularExpression::MultilineOption);
    auto it = stale.globalMatch(QString::fromLocal8Bit(p.readAllStandardOutput()));
    while (it.hasNext()) {
        const auto m = it.next();
        const pid_t pid = m.captured(2).toInt();
        // Signal 0 only probes for the process: ESRCH means no such process, so its namespace is
        // deleted, while EPERM (the process exists under another owner) keeps it.
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            QProcess::execute(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), m.captured(1)});
    }
}

bool CNetnsLab::Ip(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ip"), args);
    // A timeout, a crash and a nonzero exit all count as failure; the channels are merged so the
    // message includes what ip wrote to stderr.
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_lastError = QStringLiteral("ip %1: %2").arg(args.join(QLatin1Char(' ')),
                                                     QString::fromLocal8Bit(p.readAll()).trimmed());
        return false;
    }
    return true;
}

bool CNetnsLab::IpIn(const QString &ns, const QStringList &args)
{
    // IpIn("swpt4242-pc", {"link", "show"}) runs "ip -n swpt4242-pc link show".
    return Ip(QStringList{QStringLiteral("-n"), ns} + args);
}

QString CNetnsLab::AddNamespace(const QString &tag)
{
    const QString name = m_prefix + QLatin1Char('-') + tag;
    if (!Ip({QStringLiteral("netns"), QStringLiteral("add"), name}))
        return QString();
    // Recorded only after a successful add, so the destructor deletes only namespaces this lab
    // made.
    m_created.append(name);
    // Loopback starts down in a new namespace; this brings it up.
    IpIn(name, {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")});
    return name;
}

bool CNetnsLab::AddBridge(const QString &ns, const QString &bridge, const QString &cidr)
{
    return IpIn(ns, {QStringLiteral("link"), QStringLiteral("add"), bridge, QStringLiteral("type"),
                     QStringLiteral("bridge")})
           && IpIn(ns, {QStringLiteral("addr"), QStringLiteral("add"), cidr, QStringLiteral("dev"), bridge})
           && IpIn(ns, {QStringLiteral("link"), QStringLiteral("set"), bridge, QStringLiteral("up")});
}

bool CNetnsLab::AddPort(const QString &ns, const QString &name, const QString &cidr, const QString &bridgeNs,
                        const QString &peer, const QString &bridge)
{
    // The veth is created in ns with its peer moved into bridgeNs at once, so the peer can be
    // enslaved to the bridge there. The two WaitFor calls make the function return only once eth
    // carrier (LOWER_UP) shows on name and the bridge port reaches the forwarding state.
    return IpIn(ns, {QStringLiteral("link"), QStringLiteral("add"), name, QStringLiteral("type"),
                     QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), peer,
                     QStringLiteral("netns"), bridgeNs})
           && IpIn(bridgeNs, {QStringLiteral("link"), QStringLiteral("set"), peer, QStringLiteral("master"), bridge,
                              QStringLiteral("up")})
           && IpIn(ns, {QStringLiteral("addr"), QStringLiteral("add"), cidr, QStringLiteral("dev"), name})
           && IpIn(ns, {QStringLiteral("link"), QStringLiteral("set"), name, QStringLiteral("up")})
           && WaitFor(ns, name, QStringLiteral("LOWER_UP"))
           && WaitFor(bridgeNs, peer, QStringLiteral("state forwarding"));
}

bool CNetnsLab::WaitFor(const QString &ns, const QString &device, const QString &text)
{
    // 100 tries with 50 ms pauses come to about 5 s, plus the time the commands take.
    for (int i = 0; i < 100; ++i) {
        QProcess p;
        p.start(QStringLiteral("ip"), {QStringLiteral("-n"), ns, QStringLiteral("-d"), QStringLiteral("link"),
                                       QStringLiteral("show"), QStringLiteral("dev"), device});
        if (p.waitForFinished(10000) && QString::fromLocal8Bit(p.readAllStandardOutput()).contains(text))
            return true;
        ::usleep(50 * 1000);
    }
    m_lastError = QStringLiteral("%1 in %2 never showed \"%3\"").arg(device, ns, text);
    return false;
}

bool CNetnsLab::Enter(const QString &ns)
{
    const QByteArray path = QFile::encodeName(QStringLiteral("/run/netns/") + ns);
    // ip netns add keeps a handle to each named namespace under /run/netns.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // setns changes only the calling thread; other threads stay where they are.
    const bool ok = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return ok;
}

void CNetnsLab::Leave()
{
    if (m_home >= 0)
        ::setns(m_home, CLONE_NEWNET);
}

bool CNetnsLab::In(const QString &ns, const std::function<void()> &fn)
{
    if (!Enter(ns))
        return false;
    fn();
    // Leave goes to the lab's home namespace, not to whichever namespace the thread was in before
    // Enter.
    Leave();
    return true;
}
