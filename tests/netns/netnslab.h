#pragma once

// A small test network of Linux network namespaces, built by the test that
// uses it and always removed again. See README.md beside this file.

#include <QString>
#include <QStringList>
#include <functional>

// At the start of a test function: skips the test when namespaces cannot
// be built here, and fails it under CI, which must run these tests.
#define SWP_REQUIRE_NETNS()                                                                   \
    do {                                                                                      \
        QString netnsReason_;                                                                 \
        if (!CNetnsLab::Available(&netnsReason_)) {                                           \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                          \
                QFAIL(qPrintable(QStringLiteral("cannot run under CI: ") + netnsReason_));    \
            QSKIP(qPrintable(netnsReason_));                                                  \
        }                                                                                     \
    } while (false)

class CNetnsLab
{
public:
    // Namespace names start with "<prefix>-<tag>"; the prefix is
    // $SWP_NETNS_PREFIX or "swpt<pid>". Namespaces left behind by dead test
    // processes (prefix "swpt<pid>" with no such process) are removed first.
    CNetnsLab();
    ~CNetnsLab(); // deletes every namespace it created; the thread goes home
    CNetnsLab(const CNetnsLab &) = delete;
    CNetnsLab &operator=(const CNetnsLab &) = delete;

    // Whether this process may build namespaces; otherwise the reason.
    static bool Available(QString *reason);

    // Creates a namespace (loopback up) and returns its full name.
    QString AddNamespace(const QString &tag);
    // Runs "ip ARGS..."; false (with the output in LastError()) on failure.
    bool Ip(const QStringList &args);
    // "ip -n NS ARGS...".
    bool IpIn(const QString &ns, const QStringList &args);
    QString LastError() const { return m_lastError; }

    // A bridge in `ns` with the given address ("10.77.0.1/24").
    bool AddBridge(const QString &ns, const QString &bridge, const QString &cidr);
    // A veth pair: `name` in `ns` with the address, up; `peer` in `bridgeNs`
    // as a port of `bridge`, up. Returns once both ends pass traffic.
    bool AddPort(const QString &ns, const QString &name, const QString &cidr, const QString &bridgeNs,
                 const QString &peer, const QString &bridge);

    // Moves the calling thread into a namespace; sockets, netlink queries and
    // interface lists made afterwards belong to it. Leave() returns to the
    // namespace the lab was created in.
    bool Enter(const QString &ns);
    void Leave();
    // Runs fn inside ns and comes back.
    bool In(const QString &ns, const std::function<void()> &fn);

private:
    static void SweepStale();
    // Polls "ip -d link show" of a device until its output holds text (5 s).
    bool WaitFor(const QString &ns, const QString &device, const QString &text);

    QString m_prefix;
    QStringList m_created;
    QString m_lastError;
    int m_home = -1;
};
