// "Why is no unit listed?" on a real network: each cause of an empty search
// is made real inside network namespaces (a pc with one cabled interface, a
// lan with a unit behind a bridge), the search runs, and the diagnosis read
// from the pc's live system must name that cause and nothing else.

#include "../support/fakeudp.h"
#include "netnslab.h"
#include "protocol/udiagnosisprobe.h"

#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QSocketNotifier>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The discovery window in milliseconds passed to SendDiscover.
constexpr int kDiscoverMs = 1500;

// One value per row of namesTheCause_data; namesTheCause makes each fault real in the pc or lan
// namespace, or in the unit's reply, before discovery runs.
enum class Fault {
    None,
    NftDrop,
    NftInterfaceAccept,
    NftSetDrop,
    NftSetAccept,
    FirewalldDefault,
    FirewalldAllow,
    Down,
    NoAddress,
    PeerDown,
    PortHeld,
    PortHeld6,
    TunDefault,
    Version1,
    OtherProduct
};

// Answers every discovery request by unicast, as a unit (or something
// else on the port) would.
class Responder final : public QObject
{
public:
    // Sent back unchanged for every request; namesTheCause sets it before discovery, altering it
    // for the version and product faults.
    QByteArray Reply;

    // The notifier goes first, so it never watches a descriptor that is already closed.
    ~Responder() override
    {
        m_readable.reset();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool Open(CNetnsLab &lab, const QString &ns)
    {
        // Only the socket creation runs inside ns. The socket keeps that namespace after the
        // thread leaves, so the bind and the replies below act in ns. If Enter fails, m_fd stays
        // -1 and Open returns false.
        lab.In(ns, [&] { m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); });
        const int one = 1;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // Bound to the unit port on any address, so broadcasts to that port arrive.
        a.sin_port = htons(UNIT_PORT);
        if (m_fd < 0 || ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0
            || ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            return false;
        m_readable = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        connect(m_readable.get(), &QSocketNotifier::activated, this, [this] {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            char byte = 0;
            // The socket is non-blocking, so this drains every queued datagram until recvfrom
            // fails. A one-byte buffer is enough: only the sender's address is used, not the
            // request.
            while (::recvfrom(m_fd, &byte, sizeof byte, 0, reinterpret_cast<sockaddr *>(&from), &length) >= 0) {
                // The reply goes to the sender's address but on the client port, whatever source
                // port the request came from.
                from.sin_port = htons(CLIENT_PORT);
                ::sendto(m_fd, Reply.constData(), static_cast<std::size_t>(Reply.size()), 0,
                         reinterpret_cast<const sockaddr *>(&from), sizeof from);
                // recvfrom overwrote length, so it is reset before the next call.
                length = sizeof from;
            }
        });
        return true;
    }

private:
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_readable;
};

// The holder of the client port: this program started again with
// --hold-port (IPv4) or --hold-port6 (a dual-stack socket on [::]); it
// binds without sharing and waits to be killed.
int HoldPort(bool dualStack)
{
    const int fd = ::socket(dualStack ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(CLIENT_PORT);
    sockaddr_in6 a6{};
    a6.sin6_family = AF_INET6;
    a6.sin6_port = htons(CLIENT_PORT);
    const int off = 0;
    // With IPV6_V6ONLY off, the [::] socket takes the IPv4 port as well, so both variants block
    // the engine's IPv4 bind.
    if (fd < 0 || (dualStack && ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0))
        return 1;
    // No SO_REUSEADDR here, so the engine's later bind on the client port fails while this process
    // lives.
    if (dualStack ? ::bind(fd, reinterpret_cast<sockaddr *>(&a6), sizeof a6) != 0
                  : ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        return 1;
    // namesTheCause waits for this line with waitForReadyRead, so the port is held before
    // discovery starts.
    if (::write(STDOUT_FILENO, "ready\n", 6) != 6)
        return 1;
    // Blocks until cleanup kills the process.
    for (;;)
        ::pause();
}

} // namespace

// Lets QTest hold Fault in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(Fault)

class TestNetnsDiagnosis : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void namesTheCause_data();
    void namesTheCause();

private:
    bool Run(const QStringList &command);

    std::unique_ptr<CNetnsLab> m_lab;
    std::unique_ptr<MessageSink> m_sink;
    std::unique_ptr<Responder> m_unit;
    std::unique_ptr<QProcess> m_holder;
    QString m_pc;
    QString m_lan;
};

void TestNetnsDiagnosis::init()
{
    // Skips or fails the test before any namespace is built when this machine cannot build them.
    SWP_REQUIRE_NETNS();
    m_lab = std::make_unique<CNetnsLab>();
    m_sink = std::make_unique<MessageSink>();
    m_unit = std::make_unique<Responder>();
    m_pc = m_lab->AddNamespace(QStringLiteral("pc"));
    m_lan = m_lab->AddNamespace(QStringLiteral("lan"));
    QVERIFY2(!m_pc.isEmpty() && !m_lan.isEmpty(), qPrintable(m_lab->LastError()));
    QVERIFY2(m_lab->AddBridge(m_lan, QStringLiteral("br0"), QStringLiteral("10.77.0.1/24")),
             qPrintable(m_lab->LastError()));
    QVERIFY2(m_lab->AddPort(m_pc, QStringLiteral("eth0"), QStringLiteral("10.77.0.10/24"), m_lan,
                            QStringLiteral("lan0"), QStringLiteral("br0")),
             qPrintable(m_lab->LastError()));
    // The responder plays the unit inside the lan namespace.
    QVERIFY(m_unit->Open(*m_lab, m_lan));
}

void TestNetnsDiagnosis::cleanup()
{
    // The port holder is killed first, so its process is gone before the namespaces are deleted.
    if (m_holder) {
        m_holder->kill();
        m_holder->waitForFinished(3000);
        m_holder.reset();
    }
    m_unit.reset();
    m_sink.reset();
    // Last: its destructor returns the thread home and deletes both namespaces.
    m_lab.reset();
}

bool TestNetnsDiagnosis::Run(const QStringList &command)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The first element is the program and the rest are its arguments, passed without a shell, so
    // a whole nft rule travels as one argument.
    p.start(command.first(), command.mid(1));
    const bool ok = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        qWarning("%s: %s", qPrintable(command.join(QLatin1Char(' '))), p.readAll().constData());
    return ok;
}

void TestNetnsDiagnosis::namesTheCause_data()
{
    QTest::addColumn<Fault>("fault");
    // unitListed says whether discovery should still list the unit; expected holds the findings as
    // "Cause:Subject".
    QTest::addColumn<bool>("unitListed");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("nothing wrong") << Fault::None << true << QStringList();
    QTest::newRow("nftables drops the replies") << Fault::NftDrop << false << QStringList{"FirewallDrops:inet t input"};
    // Traffic on eth0 is accepted before the drop policy, so the unit is listed, yet the expected
    // finding still names the chain as likely.
    QTest::newRow("nftables: the interface accepted before the policy drop")
        << Fault::NftInterfaceAccept << true << QStringList{"FirewallLikely:inet t input"};
    QTest::newRow("nftables: a named set holding the port dropped") << Fault::NftSetDrop << false
                                                                    << QStringList{"FirewallDrops:inet t input"};
    QTest::newRow("nftables: a named set holding the port accepted") << Fault::NftSetAccept << true << QStringList();
    QTest::newRow("firewalld's default zone") << Fault::FirewalldDefault << false
                                              << QStringList{"FirewallDrops:inet firewalld filter_IN_public"};
    QTest::newRow("firewalld with the port added") << Fault::FirewalldAllow << true << QStringList();
    QTest::newRow("interface down") << Fault::Down << false << QStringList{"InterfaceDown:eth0"};
    QTest::newRow("no address") << Fault::NoAddress << false << QStringList{"NoAddress:eth0"};
    QTest::newRow("no carrier: the veth peer is down") << Fault::PeerDown << false << QStringList{"NoCarrier:eth0"};
    // For both port-held rows, namesTheCause appends the holder's process name and pid to the
    // subject.
    QTest::newRow("another process holds the port") << Fault::PortHeld << false << QStringList{"NoSocket:"};
    QTest::newRow("another process holds the port over IPv6") << Fault::PortHeld6 << false << QStringList{"NoSocket:"};
    QTest::newRow("default route through a tun device") << Fault::TunDefault << true
                                                        << QStringList{"VpnDefaultRoute:tun0"};
    QTest::newRow("a unit of protocol version 1") << Fault::Version1 << false << QStringList{"OtherVersionReplies:1"};
    QTest::newRow("another product on the port") << Fault::OtherProduct << false << QStringList{"ForeignReplies:1"};
}

void TestNetnsDiagnosis::namesTheCause()
{
    QFETCH(Fault, fault);
    QFETCH(bool, unitListed);
    QFETCH(QStringList, expected);
    const QString ip = QStringLiteral("ip");
    // The default reply is a valid discovery answer from kUnitA named "unit-a".
    QByteArray reply = UnitDatagram(kUnitA, OP_DISCOVER, TlvText(Tlv::DEV_NAME, "unit-a"), {});
    switch (fault) {
    case Fault::None:
        break;
    case Fault::NftDrop:
        if (QStandardPaths::findExecutable(QStringLiteral("nft")).isEmpty())
            QSKIP("nft is not installed (make deps)");
        // nft runs inside pc through ip netns exec. This table drops UDP to port 5433 under an
        // accept policy.
        QVERIFY(Run({ip, "netns", "exec", m_pc, "nft", "add table inet t"}));
        QVERIFY(Run({ip, "netns", "exec", m_pc, "nft",
                     "add chain inet t input { type filter hook input priority 0; policy accept; }"}));
        QVERIFY(Run({ip, "netns", "exec", m_pc, "nft", "add rule inet t input udp dport 5433 drop"}));
        break;
    case Fault::NftInterfaceAccept:
    case Fault::NftSetDrop:
    case Fault::NftSetAccept:
    case Fault::FirewalldDefault:
    case Fault::FirewalldAllow: {
        if (QStandardPaths::findExecutable(QStringLiteral("nft")).isEmpty())
            QSKIP("nft is not installed (make deps)");
        const QMap<Fault, QString> rules = {
            {Fault::NftInterfaceAccept, "table inet t { chain input { type filter hook input priority 0; policy drop; "
                                        "ct state established,related accept; iifname \"eth0\" accept; }; }"},
            {Fault::NftSetDrop, "table inet t { set blocked { type inet_service; elements = { 22, 5433 }; }; "
                                "chain input { type filter hook input priority 0; policy accept; "
                                "udp dport @blocked drop; }; }"},
            {Fault::NftSetAccept, "table inet t { set allowed { type inet_service; elements = { 5433 }; }; "
                                  "chain input { type filter hook input priority 0; policy drop; "
                                  "ct state established,related accept; udp dport @allowed accept; }; }"}};
        // The two firewalld rows load a JSON ruleset from the corpus directory with nft -j -f; the
        // other three load their inline text from rules.
        const QString file = fault == Fault::FirewalldDefault ? QStringLiteral("firewalld-default.json")
                             : fault == Fault::FirewalldAllow ? QStringLiteral("firewalld-allow-5433-udp.json")
                                                              : QString();
        if (!file.isEmpty())
            QVERIFY(Run({ip, "netns", "exec", m_pc, "nft", "-j", "-f", QStringLiteral(SWP_FIREWALL_CORPUS "/") + file}));
        else
            QVERIFY(Run({ip, "netns", "exec", m_pc, "nft", rules.value(fault)}));
        break;
    }
    case Fault::Down:
        QVERIFY(Run({ip, "-n", m_pc, "link", "set", "eth0", "down"}));
        break;
    case Fault::NoAddress:
        QVERIFY(Run({ip, "-n", m_pc, "address", "flush", "dev", "eth0"}));
        break;
    case Fault::PeerDown:
        // Downing the peer in lan leaves eth0 up but without carrier.
        QVERIFY(Run({ip, "-n", m_lan, "link", "set", "lan0", "down"}));
        break;
    case Fault::PortHeld:
    case Fault::PortHeld6:
        break; // started below, from inside the pc namespace
    case Fault::TunDefault:
        QVERIFY(Run({ip, "-n", m_pc, "tuntap", "add", "dev", "tun0", "mode", "tun"}));
        QVERIFY(Run({ip, "-n", m_pc, "address", "add", "10.8.0.2/24", "dev", "tun0"}));
        QVERIFY(Run({ip, "-n", m_pc, "link", "set", "tun0", "up"}));
        QVERIFY(Run({ip, "-n", m_pc, "route", "add", "default", "dev", "tun0"}));
        break;
    case Fault::Version1:
        // Only the version byte changes; the rest of the reply stays a valid unit datagram.
        reply[HDR_VERSION] = 1;
        break;
    case Fault::OtherProduct:
        reply = QByteArray("HELLO FROM A PRINTER ON PORT 5433");
        break;
    }
    m_unit->Reply = reply;

    // The engine and the diagnosis must see pc's interfaces, sockets and firewall, so the thread
    // enters pc before either runs.
    QVERIFY(m_lab->Enter(m_pc));
    qint64 holderPid = 0;
    if (fault == Fault::PortHeld || fault == Fault::PortHeld6) {
        m_holder = std::make_unique<QProcess>();
        // Started after Enter, so the child is forked from a thread in pc and holds the port in
        // that namespace.
        m_holder->start(QCoreApplication::applicationFilePath(),
                        {fault == Fault::PortHeld ? QStringLiteral("--hold-port") : QStringLiteral("--hold-port6")});
        QVERIFY(m_holder->waitForReadyRead(5000));
        holderPid = m_holder->processId();
    }

    TFormUDP engine;
    engine.SetUserMessageHook([](const QString &) {});
    const bool opened = engine.SendDiscover(kDiscoverMs, true);
    // The result of SendDiscover, kept as opened, decides whether to wait up to 5 s for the
    // engine's first message; it is also passed to the diagnosis input.
    if (opened)
        QVERIFY(QTest::qWaitFor([this] { return !m_sink->Take().isEmpty(); }, 5000));
    QList<DeviceInfo> devices;
    engine.GetDeviceList(devices);
    QCOMPARE(!devices.isEmpty(), unitListed);

    // The diagnosis is read while the thread is still in pc, so it reads pc's live state; Leave
    // follows only afterwards.
    const TDiagReport report = RunDiagnosis(ReadDiagnosisInput(engine.Rejected(), opened));
    m_lab->Leave();
    QStringList found;
    for (const TDiagFinding &f : report.Findings)
        found << DiagCauseName(f.Cause) + QLatin1Char(':') + f.Subject;
    if (fault == Fault::PortHeld || fault == Fault::PortHeld6) {
        // The kernel keeps at most 15 characters of a process name: "tst_netns_diagnosis" becomes
        // "tst_netns_diagn", giving for example "NoSocket:tst_netns_diagn (12345)".
        const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15);
        expected = {expected.first() + QStringLiteral("%1 (%2)").arg(name).arg(holderPid)};
    }
    // On a mismatch the message shows the findings and every check the report lists in Checked.
    QVERIFY2(found == expected, qPrintable(found.join(QStringLiteral(" | ")) + QStringLiteral("\n")
                                           + report.Checked.join(QLatin1Char('\n'))));
}

int main(int argc, char **argv)
{
    // The port-holder roles run before any QCoreApplication exists, and print only their ready
    // line.
    if (argc > 1 && qstrcmp(argv[1], "--hold-port") == 0)
        return HoldPort(false);
    if (argc > 1 && qstrcmp(argv[1], "--hold-port6") == 0)
        return HoldPort(true);
    QCoreApplication app(argc, argv);
    TestNetnsDiagnosis test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_netns_diagnosis.moc"
