// The engine on real sockets, inside network namespaces that each test builds
// and removes: a "pc" namespace with one or two interfaces, bridged to a "lan"
// namespace where a scripted unit answers.

#include "../support/fakeudp.h"
#include "../support/logcapture.h"
#include "netnslab.h"

#include <QSocketNotifier>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The two pc addresses share the /24 of the bridge address kLanIp.
const QString kPc0Ip = QStringLiteral("10.77.0.10");
const QString kPc1Ip = QStringLiteral("10.77.0.11");
const QString kLanIp = QStringLiteral("10.77.0.1");
// Long enough for every reply to arrive on a loaded machine: the timer and
// the sockets share one event loop.
constexpr int kDiscoverMs = 1500;

// SO_BINDTODEVICE limits the socket to one interface while the bind takes any address on the port.
// Without reuse, a later bind of the same port on that device fails, which unbindableInterface
// relies on. A failure to create the socket also surfaces as -1 through the failing bind.
int UdpSocket(const char *device, std::uint16_t port, bool reuse)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    if (reuse)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, device, static_cast<socklen_t>(std::strlen(device)));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// data is taken by value and rc4_crypt changes the copy in place; Read uses it to decrypt each
// request with a unit's password.
QByteArray Crypt(const QByteArray &key, QByteArray data)
{
    rc4_crypt(reinterpret_cast<const std::uint8_t *>(key.constData()), static_cast<int>(key.size()),
              reinterpret_cast<std::uint8_t *>(data.data()), static_cast<int>(data.size()));
    return data;
}

// Units on the LAN side, answering on one socket bound to the bridge.
class ScriptedLan final : public QObject
{
public:
    // Mac points to six bytes that must outlive the unit, and Password keys both the decryption of
    // requests and the unit's replies.
    struct Unit
    {
        const std::uint8_t *Mac;
        QByteArray Name;
        QByteArray Password;
    };

    ~ScriptedLan() override
    {
        m_notifier.reset();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool Open(CNetnsLab &lab, const QString &ns)
    {
        // Bound to br0 in the lan namespace with SO_REUSEADDR, on the unit port.
        lab.In(ns, [this] { m_fd = UdpSocket("br0", UNIT_PORT, true); });
        if (m_fd < 0)
            return false;
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &ScriptedLan::Read);
        return true;
    }

    QList<Unit> Units;
    // When set, replies go to the requester's address instead of the broadcast address.
    bool Unicast = false;
    // Sends every request back onto the segment unchanged, as a switch loop
    // or a confused device would: the client hears its own broadcast.
    bool Reflect = false;
    // Every datagram of at least header size, recorded before its header is parsed; the tests
    // count these.
    QList<QByteArray> Requests;

private:
    void Read()
    {
        std::uint8_t buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        // One datagram per notification; anything beyond 2048 bytes is cut off.
        const ssize_t n = ::recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
        if (n < static_cast<ssize_t>(HEADER_SIZE))
            return;
        const QByteArray request(reinterpret_cast<const char *>(buf), static_cast<qsizetype>(n));
        Requests.append(request);
        PacketHeader h{};
        if (ParseHeader(buf, static_cast<std::size_t>(n), h) != HeaderError::None)
            return;
        if (Reflect)
            SendTo(request, htonl(INADDR_BROADCAST));
        for (const Unit &u : std::as_const(Units)) {
            // Each unit decrypts the payload with its own password; only the login case reads the
            // result.
            const QByteArray plain = Crypt(u.Password, request.mid(HEADER_SIZE));
            QByteArray payload;
            switch (h.Opcode) {
            case OP_DISCOVER:
                payload = TlvText(Tlv::DEV_NAME, u.Name);
                break;
            case OP_LOGIN:
                // Bytes 2 to 7 of the decrypted login payload hold the target MAC, and a unit with
                // another MAC stays silent.
                if (plain.mid(2, 6) != QByteArray(reinterpret_cast<const char *>(u.Mac), 6))
                    continue; // addressed to another unit
                // RESULT is 1 only when the payload ends with the auth phrase, and 0 otherwise.
                payload = Tlv1(Tlv::RESULT, plain.endsWith(AUTH_PHRASE_TEXT) ? 1 : 0);
                break;
            case OP_GET_CONFIG:
                // Unit "unit-a" reports SSID "unit-a-net", which roundTrip checks.
                payload = Tlv1(Tlv::IP_MODE, 1) + TlvText(Tlv::WL_SSID, u.Name + "-net");
                break;
            default:
                payload = Tlv1(Tlv::RESULT, 1);
                break;
            }
            // Each listed unit sends its own reply, so two units give two replies to one request.
            SendTo(UnitDatagram(u.Mac, h.Opcode, payload, u.Password),
                   Unicast ? from.sin_addr.s_addr : htonl(INADDR_BROADCAST));
        }
    }

    void SendTo(const QByteArray &datagram, in_addr_t address)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        // Replies always go to the client port, whatever port the request came from.
        to.sin_port = htons(CLIENT_PORT);
        to.sin_addr.s_addr = address;
        ::sendto(m_fd, datagram.constData(), static_cast<std::size_t>(datagram.size()), 0,
                 reinterpret_cast<sockaddr *>(&to), sizeof to);
    }

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

using Msg = MessageSink::Message;

} // namespace

class TestNetnsEngine : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void twoInterfacesOnOneNetwork();
    void peerFilterAfterLogin();
    void unbindableInterface();
    void deviceBindingRefused();
    void downInterfaceLeftOut();

private:
    // The pc and lan namespaces, `interfaces` veth ports, the thread in pc.
    void Build(int interfaces);
    // Waits until the sink got a message, and returns what it got.
    QList<Msg> WaitMessage(int ms = 3000);

    std::unique_ptr<CNetnsLab> m_lab;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<MessageSink> m_sink;
    std::unique_ptr<ScriptedLan> m_lan;
    QString m_pc;
    QString m_lanNs;
};

void TestNetnsEngine::init()
{
    SWP_REQUIRE_NETNS();
    m_lab = std::make_unique<CNetnsLab>();
    m_log = std::make_unique<LogCapture>();
    m_sink = std::make_unique<MessageSink>();
    m_lan = std::make_unique<ScriptedLan>();
    // Matches the password of the scripted units in these tests.
    g_Var.Password = QStringLiteral("pw");
}

void TestNetnsEngine::cleanup()
{
    m_lan.reset();
    m_sink.reset();
    m_log.reset();
    m_lab.reset(); // back home, namespaces gone
}

void TestNetnsEngine::Build(int interfaces)
{
    m_pc = m_lab->AddNamespace(QStringLiteral("pc"));
    m_lanNs = m_lab->AddNamespace(QStringLiteral("lan"));
    QVERIFY2(!m_pc.isEmpty() && !m_lanNs.isEmpty(), qPrintable(m_lab->LastError()));
    QVERIFY2(m_lab->AddBridge(m_lanNs, QStringLiteral("br0"), kLanIp + QStringLiteral("/24")),
             qPrintable(m_lab->LastError()));
    const QStringList ips = {kPc0Ip, kPc1Ip};
    for (int i = 0; i < interfaces; ++i) {
        const QString name = QStringLiteral("pc%1").arg(i);
        QVERIFY2(m_lab->AddPort(m_pc, name, ips[i] + QStringLiteral("/24"), m_lanNs,
                                QStringLiteral("lan%1").arg(i), QStringLiteral("br0")),
                 qPrintable(m_lab->LastError()));
        // Fixed MACs 02:77:00:00:00:10 and ...:11 let tests compare the MAC in requests and in
        // ClientId.
        QVERIFY2(m_lab->IpIn(m_pc, {QStringLiteral("link"), QStringLiteral("set"), name, QStringLiteral("address"),
                                    QStringLiteral("02:77:00:00:00:1%1").arg(i)}),
                 qPrintable(m_lab->LastError()));
    }
    QVERIFY(m_lan->Open(*m_lab, m_lanNs));
    // The thread stays in pc after Build; cleanup brings it back through the lab's destructor.
    QVERIFY(m_lab->Enter(m_pc));
}

QList<Msg> TestNetnsEngine::WaitMessage(int ms)
{
    QList<Msg> got;
    // Gathers whatever Take returns until something arrives or ms pass; on timeout the empty list
    // goes back to the caller, whose comparison then fails.
    static_cast<void>(QTest::qWaitFor([&] { return !(got += m_sink->Take()).isEmpty(); }, ms));
    return got;
}

void TestNetnsEngine::roundTrip_data()
{
    QTest::addColumn<bool>("unicast");
    QTest::newRow("broadcast replies") << false;
    QTest::newRow("unicast replies") << true;
}

void TestNetnsEngine::roundTrip()
{
    QFETCH(bool, unicast);
    Build(1);
    m_lan->Unicast = unicast;
    m_lan->Units = {{kUnitA, "unit-a", "pw"}};
    TFormUDP engine;
    // One discovery request, as these tests count the datagrams; the extra
    // rounds have tests of their own (tst_uformudp, tst_swpunit_e2e).
    engine.DiscoveryRounds().SetMaxRounds(1);
    // No interfaces exist before the first discovery.
    QCOMPARE(engine.Interfaces().size(), std::size_t(0));

    QVERIFY(engine.SendDiscover(kDiscoverMs, true));
    QCOMPARE(engine.Interfaces().size(), std::size_t(1));
    QCOMPARE(engine.Interfaces()[0]->LocalIP(), kPc0Ip);
    // UM_UDP_TIMEOUT with 1, 0 marks the end of the discovery window.
    QCOMPARE(WaitMessage(), (QList<Msg>{{UM_UDP_TIMEOUT, 1, 0}}));
    QList<DeviceInfo> devices;
    engine.GetDeviceList(devices);
    QCOMPARE(devices.size(), 1);
    QCOMPARE(FieldText(devices[0].Name), QByteArray("unit-a"));
    QCOMPARE(devices[0].DeviceIP, 0x0A4D0001u);
    QCOMPARE(devices[0].LocalIP, 0x0A4D000Au);
    QCOMPARE(devices[0].LocalMask, 0xFFFFFF00u);

    g_Var.SelectedDevice = devices[0];
    QVERIFY(engine.SendLogin(5000));
    QCOMPARE(WaitMessage(), (QList<Msg>{{UM_UDP_REPLY, 2, 1}}));
    QVERIFY(engine.LoggedIn);
    QVERIFY(engine.SendGetConfig(15000));
    QCOMPARE(WaitMessage(), (QList<Msg>{{UM_UDP_REPLY, 6, 1}}));
    QCOMPARE(FieldText(g_Var.CurWlConfig.WL_SSID), QByteArray("unit-a-net"));

    const QByteArrayList lines = m_log->Lines();
    QVERIFY(lines.contains("WSAAsyncSelect() OK"));
    QVERIFY(lines.contains("Local IP:" + kPc0Ip.toLatin1()));
    QVERIFY(lines.contains("CUDPSocket::WndProc()" + QByteArray(69, 'a') + " 32769, 32769, "
                           + QByteArray::number(engine.Interfaces()[0]->Socket()) + ", 1"));
    // Three requests reached the lan: one discovery round, the login and the config read.
    QCOMPARE(m_lan->Requests.size(), 3);
}

void TestNetnsEngine::twoInterfacesOnOneNetwork()
{
    Build(2);
    m_lan->Units = {{kUnitA, "unit-a", "pw"}};
    m_lan->Reflect = true;
    TFormUDP engine;
    engine.DiscoveryRounds().SetMaxRounds(1);
    // With Reflect set, the unit side sends each request straight back onto the segment.
    QVERIFY(engine.SendDiscover(kDiscoverMs, true));
    QCOMPARE(engine.Interfaces().size(), std::size_t(2));
    QCOMPARE(WaitMessage(), (QList<Msg>{{UM_UDP_TIMEOUT, 1, 0}}));

    // One discovery request per interface, both reaching the same bridge.
    QCOMPARE(m_lan->Requests.size(), 2);
    const QByteArray a = m_lan->Requests[0];
    const QByteArray b = m_lan->Requests[1];
    // Each copy carries the MAC of the interface it left through.
    QCOMPARE(QList<QByteArray>({a.mid(9, 6).toHex(), b.mid(9, 6).toHex()}),
             QList<QByteArray>({"027700000010", "027700000011"}));
    // Apart from that MAC, header bytes 0 to 8 and everything from byte 15 on are identical.
    QCOMPARE(a.left(9), b.left(9));
    QCOMPARE(a.mid(15), b.mid(15));

    QList<DeviceInfo> devices;
    engine.GetDeviceList(devices);
    QCOMPARE(devices.size(), 1);
    const QByteArrayList lines = m_log->Lines();
    // Both interfaces hear the unit's broadcast reply, so the second copy is logged as already
    // existing and the list keeps one device.
    QVERIFY(lines.contains("  already exist"));
    // Both reflected copies come back on both interfaces, and are dropped.
    QCOMPARE(lines.count("TFormUDP::ProcRecvData() FAIL received a request"), 4);
}

void TestNetnsEngine::peerFilterAfterLogin()
{
    Build(1);
    m_lan->Units = {{kUnitA, "unit-a", "pw"}, {kUnitB, "unit-b", "pw"}};
    TFormUDP engine;
    engine.DiscoveryRounds().SetMaxRounds(1);
    QVERIFY(engine.SendDiscover(kDiscoverMs, true));
    QCOMPARE(WaitMessage(), (QList<Msg>{{UM_UDP_TIMEOUT, 1, 0}}));
    QList<DeviceInfo> devices;
    engine.GetDeviceList(devices);
    QCOMPARE(devices.size(), 2);

    // Only the MAC is set, so the login is addressed to kUnitA and only unit-a answers it.
    std::memcpy(g_Var.SelectedDevice.Mac, kUnitA, 6);
    QVERIFY(engine.SendLogin(5000));
    QCOMPARE(WaitMessage(), (QList<Msg>{{UM_UDP_REPLY, 2, 1}}));
    m_log->Mark();
    QVERIFY(engine.SendGetConfig(15000));
    QCOMPARE(WaitMessage(), (QList<Msg>{{UM_UDP_REPLY, 6, 1}}));
    // ScriptedLan sends config replies from both units without checking the MAC, so unit-b's reply
    // must be logged as rejected after the login.
    QTRY_VERIFY(m_log->Lines().contains("TFormUDP::ProcRecvData() FAIL destination address doesn't match"));
    QCOMPARE(FieldText(g_Var.CurWlConfig.WL_SSID), QByteArray("unit-a-net"));

    // The next discovery hears every unit again.
    m_log->Mark();
    // Both units answer again; each is already known, giving two "already exist" lines, and no
    // reply is refused by the destination check.
    QVERIFY(engine.SendDiscover(kDiscoverMs, false));
    QCOMPARE(WaitMessage(), (QList<Msg>{{UM_UDP_TIMEOUT, 1, 0}}));
    QCOMPARE(m_log->Lines().count("  already exist"), 2);
    QVERIFY(!m_log->Lines().contains("TFormUDP::ProcRecvData() FAIL destination address doesn't match"));
}

void TestNetnsEngine::unbindableInterface()
{
    Build(2);
    m_lan->Units = {{kUnitA, "unit-a", "pw"}};
    // Someone holds the client port on pc1 without sharing it.
    const int blocker = UdpSocket("pc1", CLIENT_PORT, false);
    // Created in pc, since Build left the thread there, and without reuse, so the engine cannot
    // bind the client port on pc1.
    QVERIFY(blocker >= 0);
    TFormUDP engine;
    engine.DiscoveryRounds().SetMaxRounds(1);
    QVERIFY(engine.SendDiscover(kDiscoverMs, true));
    // The engine leaves pc1 out, so one interface remains and only one request reaches the lan.
    QCOMPARE(engine.Interfaces().size(), std::size_t(1));
    QCOMPARE(engine.Interfaces()[0]->LocalIP(), kPc0Ip);
    QCOMPARE(WaitMessage(), (QList<Msg>{{UM_UDP_TIMEOUT, 1, 0}}));
    QList<DeviceInfo> devices;
    engine.GetDeviceList(devices);
    QCOMPARE(devices.size(), 1);
    QCOMPARE(m_lan->Requests.size(), 1);
    ::close(blocker);
}

void TestNetnsEngine::deviceBindingRefused()
{
    Build(1);
    const std::uint8_t mac[6] = {0x02, 0, 0, 0, 0, 0x0A};
    QObject receiver;
    // The device name does not exist; Open still succeeds by binding the address, as the log line
    // shows.
    CUDPSocket socket(mac, kPc0Ip, QStringLiteral("255.255.255.0"), CLIENT_PORT, QStringLiteral("nosuchdev0"));
    QVERIFY(socket.Open(&receiver, UM_SOCKET_READ));
    QCOMPARE(socket.LocalIP(), kPc0Ip);
    QCOMPARE(socket.LocalPort(), CLIENT_PORT);
    QVERIFY(m_log->Lines().contains(
        "CUDPSocket::Open() SO_BINDTODEVICE nosuchdev0 refused (No such device), binding 10.77.0.10"));
    socket.Close();
    // After Close, Socket reports -1.
    QCOMPARE(socket.Socket(), -1);
}

void TestNetnsEngine::downInterfaceLeftOut()
{
    Build(2);
    QVERIFY(m_lab->IpIn(m_pc, {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("pc1"),
                               QStringLiteral("down")}));
    TFormUDP engine;
    engine.DiscoveryRounds().SetMaxRounds(1);
    // With pc1 down, ClientId equals pc0's MAC as Build set it.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(engine.ClientId), 6).toHex(), QByteArray("027700000010"));
    // A window of 0 ms: this test checks only which interfaces get chosen.
    QVERIFY(engine.SendDiscover(0, true));
    QCOMPARE(engine.Interfaces().size(), std::size_t(1)); // neither loopback nor pc1
    QCOMPARE(engine.Interfaces()[0]->LocalIP(), kPc0Ip);
    QCOMPARE(engine.Interfaces()[0]->Netmask(), QStringLiteral("255.255.255.0"));
}

// Runs the suite under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestNetnsEngine)
#include "tst_netns_engine.moc"
