/*
 * Qt Test cases drive the TFormUDP engine and its further CUnitSession objects over fake sockets.
 * They check the bytes each request puts on the wire, how received datagrams are checked and
 * routed, the messages posted to the sink and the lines written to the trace. init resets the
 * global settings in g_Var and the capture objects before every case. Most cases then call Start,
 * which builds an engine over FakeWire, runs a discovery and clears what that discovery sent,
 * posted and logged. Unit replies are built with UnitDatagram and handed to a fake socket through
 * Deliver or Reply, and their effects can be checked as soon as the call returns. Data-driven
 * cases pair a _data function of rows with a body that fetches the columns; some rows carry
 * lambdas that act on the engine or on two sessions.
 */
#include "../support/fakeudp.h"
#include "../support/logcapture.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QTest>
#include <functional>

using EngineAction = std::function<void(TFormUDP &)>;
// Registered with the meta-type system so a QTest column can hold a lambda that issues one
// request, or a whole exchange, against the engine.
Q_DECLARE_METATYPE(EngineAction)
// Two sessions to one unit, the first made first.
using SessionScript = std::function<void(CUnitSession &first, CUnitSession &second)>;
// Registration lets datagramFindsItsSession_data keep one such script per row in a column.
Q_DECLARE_METATYPE(SessionScript)

namespace {
// Written into g_Var by every init. Cases that decipher a request or build a reply with it rely on
// the engine enciphering with this same password.
const QByteArray kPassword = "secret";
// MAC of the adapter Start creates by default, whose last byte comes from the 0x0A passed to
// MakeAdapter. The wizard's requests on that interface carry it at bytes 9 to 14.
const std::uint8_t kMacA[6] = {0x02, 0, 0, 0, 0, 0x0A};

// QByteArray::fromHex skips characters that are not hex digits, so the expected payloads below can
// group their bytes with blanks.
QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Builds the header a request is expected to start with: HEADER_SIZE bytes filled in place by
// BuildHeader from the MAC, opcode and payload length. requestBytes compares it with the sent
// bytes as they stand, so the header goes out unenciphered.
QByteArray Header(const std::uint8_t mac[6], std::uint8_t opcode, std::uint16_t length)
{
    // Sized first so the raw pointer below points at HEADER_SIZE writable bytes.
    QByteArray h(static_cast<qsizetype>(HEADER_SIZE), '\0');
    BuildHeader(reinterpret_cast<std::uint8_t *>(h.data()), mac, opcode, length);
    return h;
}

using Msg = MessageSink::Message;
} // namespace

// The fixture's members belong to a single case: init creates fresh ones and cleanup releases
// them, so no case sees another case's engine, datagrams, messages or trace.
class TestFormUDP : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs init and cleanup around every case, once for each row in the data-driven ones.
    void init();
    void cleanup();

    void requestBytes_data();
    void requestBytes();
    void requestGoesOutOnEveryInterface();
    void emptyPasswordUsesDefaultKey();

    void receiveChecks_data();
    void receiveChecks();
    void peerFilterFollowsLoginAndDiscovery();

    void discovery();
    void discoveryNames_data();
    void discoveryNames();
    void burstReadInOneWakeUp();
    void discoveryRounds_data();
    void discoveryRounds();
    void interfaceScan();
    void noInterfaceShowsMessage();
    void notificationForAnotherSocket();
    void failedReceive();

    void loginResultAndPort_data();
    void loginResultAndPort();
    void logout();
    void loginOnlyFromTheSelectedUnit_data();
    void loginOnlyFromTheSelectedUnit();
    void getConfigFields();
    void getConfigCutShort();
    void setConfigOnlyForItsCodes();
    void waitTimer();
    void backToBackRequests();
    void noWaitEndsTheRunningWait();
    void surveyEntries_data();
    void surveyEntries();
    void surveyNumbers_data();
    void surveyNumbers();
    void stationPin();
    void eventsInAnyState();
    void traceOfDatagram();
    void traceHidesSecrets_data();
    void traceHidesSecrets();
    void networkTextIsNoFormat();
    void sessionsShareTheSockets();
    void clientIdsAreUnique_data();
    void clientIdsAreUnique();
    void traceShowsTheSentClientId();
    void datagramFindsItsSession_data();
    void datagramFindsItsSession();

private:
    // The engine on one interface (or the given adapters), after a discovery.
    void Start(QList<TAdapterInfo> adapters = {});
    // Hands a datagram to the fake socket of interface iface as if it had arrived there. Cases
    // check the engine's reaction right after the call.
    void Deliver(const QByteArray &datagram, std::size_t iface = 0)
    {
        FakeInterface(*m_engine, iface)->Deliver(datagram);
    }
    // Builds the reply with whatever password g_Var holds at call time, so a case that changes the
    // password also changes how its replies are enciphered.
    void Reply(std::uint8_t opcode, const QByteArray &payload, const std::uint8_t *mac = kUnitA)
    {
        Deliver(UnitDatagram(mac, opcode, payload, g_Var.Password.toUtf8()));
    }
    // The wizard's own login, accepted by unit mac. The engine takes the reply only from the
    // selected unit, so mac must match g_Var.SelectedDevice.
    void Login(const std::uint8_t *mac = kUnitA)
    {
        m_engine->SendLogin(5000);
        Reply(OP_LOGIN, Tlv1(Tlv::RESULT, 1), mac);
        // Drops the login reply message, so the case's next Take sees only what follows.
        m_sink->Take();
    }
    // A further session whose messages are kept in got.
    CUnitSession *NewSession(TSessionData &data, QList<Msg> &got)
    {
        // The session works on the caller's data records and appends each posted message to got by
        // reference, so both data and got must outlive the session.
        return m_engine->NewSession(data.Records(), [&got](unsigned m, std::uintptr_t w, std::intptr_t l) {
            got.append({m, static_cast<WPARAM>(w), static_cast<LPARAM>(l)});
        });
    }
    // A further session's login to unit A, accepted.
    void Login(CUnitSession &s)
    {
        // Unlike the wizard's Login, this leaves the reply message in the session's own list. That
        // is why the expected lists below start with the login reply.
        s.SendLogin(5000);
        // The reply is built with g_Var's password. datagramFindsItsSession copies that password
        // into each session, so the reply deciphers for them.
        Reply(OP_LOGIN, Tlv1(Tlv::RESULT, 1));
    }

    // Captures trace lines; after Mark, Lines returns only what was written since.
    std::unique_ptr<LogCapture> m_log;
    // Collects the messages the wizard's session posts; Take hands over what has gathered since
    // the last Take.
    std::unique_ptr<MessageSink> m_sink;
    // Records every datagram sent in Sent, with its address and port, and holds the local
    // addresses that refuse to bind in Unbindable.
    FakeWire m_wire;
    // Made by Start, or by a case itself through MakeFakeEngine; null until then.
    std::unique_ptr<TFormUDP> m_engine;
};

// Every case starts as an access point with unit A selected, kPassword set and the four records
// zeroed.
void TestFormUDP::init()
{
    m_log = std::make_unique<LogCapture>();
    m_sink = std::make_unique<MessageSink>();
    // A fresh wire forgets the previous case's datagrams and unbindable addresses.
    m_wire = FakeWire();
    g_Var.Password = QString::fromUtf8(kPassword);
    g_Var.DeviceMode = DEVICE_AP;
    // The selected unit decides whose login reply the engine takes (see
    // loginOnlyFromTheSelectedUnit).
    std::memcpy(g_Var.SelectedDevice.Mac, kUnitA, 6);
    // Zeroed so the config replies and setting requests start from known fields; the requestBytes
    // rows fill only the profile fields each request needs.
    ZeroRecord(g_Var.CurIPSettings);
    ZeroRecord(g_Var.CurWlConfig);
    ZeroRecord(g_Var.NewIPSettings);
    ZeroRecord(g_Var.Profile);
}

void TestFormUDP::cleanup()
{
    // Released in the reverse order of creation, the engine before the sink and log capture it
    // posts and traces to.
    m_engine.reset();
    m_sink.reset();
    m_log.reset();
}

void TestFormUDP::Start(QList<TAdapterInfo> adapters)
{
    if (adapters.isEmpty())
        adapters = {MakeAdapter("eth0", 0x0A, {{"192.168.1.10", "255.255.255.0"}})};
    m_engine = MakeFakeEngine(m_wire, adapters);
    // SendDiscover returns false when no interface opens (see noInterfaceShowsMessage). This
    // discovery also opens the peer filter, so replies from any unit are taken until a login
    // narrows it.
    QVERIFY(m_engine->SendDiscover(4000, true));
    // Later checks count from zero: Sent holds only the case's datagrams, the sink only its
    // messages, and Lines only trace written after this Mark.
    m_wire.Sent.clear();
    m_sink->Take();
    m_log->Mark();
}

// Each row gives the request, the State code it leaves, the header opcode, the payload expected
// after deciphering, and the first trace line it writes.
void TestFormUDP::requestBytes_data()
{
    QTest::addColumn<EngineAction>("send");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("opcode");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("trace");

    // A discovery carries opcode 0 and no payload, so its header is the whole datagram.
    QTest::newRow("discover") << EngineAction([](TFormUDP &e) { e.SendDiscover(4000, false); }) << 1 << 0
                              << QByteArray() << QByteArray("TFormUDP::SendDiscover()");
    // The whole login payload is compared byte for byte, including the auth phrase entry built by
    // TlvText.
    QTest::newRow("login") << EngineAction([](TFormUDP &e) { e.SendLogin(5000); }) << 2 << 1
                           << Hex("0206001122334455") + TlvText(Tlv::AUTH_PHRASE, AUTH_PHRASE_TEXT)
                           << QByteArray("TFormUDP::SendLogin()");
    // Logout, the survey and the station get config send only the header; their payload column is
    // empty.
    QTest::newRow("logout") << EngineAction([](TFormUDP &e) { e.SendLogout(100); }) << 3 << 2 << QByteArray()
                            << QByteArray("TFormUDP::SendLogout()");
    QTest::newRow("get config") << EngineAction([](TFormUDP &e) { e.SendGetConfig(15000); }) << 6 << 3
                                << Hex("930100") << QByteArray("TFormUDP::SendGetConfig()");
    // With IP_MODE 1 the expected payload is three bytes, so the LAN_IP set here is not sent.
    QTest::newRow("dhcp") << EngineAction([](TFormUDP &e) {
        g_Var.NewIPSettings.IP_MODE = 1;
        g_Var.NewIPSettings.LAN_IP = 0xC0A80A64;
        e.SendIPSetting(32000);
    }) << 4 << 4 << Hex("300101")
                          << QByteArray("TFormUDP::SendIPSetting()");
    // With IP_MODE 0 the expected payload holds four entries, with address, mask and gateway among
    // them. The record's last two values, 0x08080808 and 0x01010101, appear in none of them.
    QTest::newRow("static") << EngineAction([](TFormUDP &e) {
        g_Var.NewIPSettings = {0, 0xC0A80A64, 0xFFFFFF00, 0xC0A80A01, 0x08080808, 0x01010101};
        e.SendIPSetting(32000);
    }) << 4 << 4 << Hex("300100 3104c0a80a64 3204ffffff00 3304c0a80a01")
                            << QByteArray("TFormUDP::SendIPSetting()");
    // With channel 0 and no security mode, neither WL_EXT_CH nor the PSK set here is expected in
    // the payload; only four entries go out.
    QTest::newRow("wl none, no channel") << EngineAction([](TFormUDP &e) {
        SetField(g_Var.Profile.WL_SSID, "home");
        g_Var.Profile.WL_STD_CH = 0;
        g_Var.Profile.WL_EXT_CH = 2;
        g_Var.Profile.WL_WIRELESS_MODE = 9;
        SetField(g_Var.Profile.WL_WPA_PSK, "unused");
        e.SendWlSetting(32000);
    }) << 5 << 4 << Hex("5004686f6d65 530100 540109 600100")
                                         << QByteArray("TFormUDP::SendWlSetting()");
    // The whole WEP payload is compared, so the order of the entries and every value matter, not
    // just which fields are present.
    QTest::newRow("wl wep, channel 6/2") << EngineAction([](TFormUDP &e) {
        SetField(g_Var.Profile.WL_SSID, "ab");
        g_Var.Profile.WL_STD_CH = 6;
        g_Var.Profile.WL_EXT_CH = 2;
        g_Var.Profile.WL_WIRELESS_MODE = 0;
        g_Var.Profile.WL_SECURITY_MODE = 1;
        g_Var.Profile.WL_AUTH_MODE = 2;
        g_Var.Profile.WL_WEPKEY_INDEX = 3;
        SetField(g_Var.Profile.WL_WEPKEY, "12345");
        e.SendWlSetting(32000);
    }) << 5 << 4 << Hex("50026162 530106 520102 540100 600101 610102 63053132333435 670100")
                                         << QByteArray("TFormUDP::SendWlSetting()");
    // A 32-character SSID is expected whole, followed by the channel, mode and WPA entries and the
    // passphrase as text.
    QTest::newRow("wl wpa, 32-char ssid") << EngineAction([](TFormUDP &e) {
        SetField(g_Var.Profile.WL_SSID, QByteArray(32, 'S'));
        g_Var.Profile.WL_STD_CH = 11;
        g_Var.Profile.WL_EXT_CH = 0;
        g_Var.Profile.WL_WIRELESS_MODE = 5;
        g_Var.Profile.WL_SECURITY_MODE = 2;
        g_Var.Profile.WL_WPA_MODE = 1;
        g_Var.Profile.WL_WPA_CIPHER = 2;
        SetField(g_Var.Profile.WL_WPA_PSK, "passphrase");
        e.SendWlSetting(32000);
    }) << 5 << 4
                                          << TlvText(0x50, QByteArray(32, 'S'))
            + Hex("53010b 520100 540105 600102 680101 690102") + TlvText(0x6A, "passphrase")
                                          << QByteArray("TFormUDP::SendWlSetting()");
    // A station setting uses request code 11 and opcode 9 rather than an access point's 5 and 4.
    // WL_EXT_CH stays at init's zero.
    QTest::newRow("station wpa") << EngineAction([](TFormUDP &e) {
        SetField(g_Var.Profile.WL_SSID, "ap");
        g_Var.Profile.WL_STD_CH = 6;
        g_Var.Profile.WL_WIRELESS_MODE = 4;
        g_Var.Profile.WL_SECURITY_MODE = 2;
        g_Var.Profile.WL_WPA_MODE = 0;
        g_Var.Profile.WL_WPA_CIPHER = 1;
        SetField(g_Var.Profile.WL_WPA_PSK, "pw");
        e.SendWlStationSetting(32000);
    }) << 11 << 9 << Hex("50026170 590101 540104 600102 680100 690101 6a027077")
                                 << QByteArray("TFormUDP::SendWlStationSetting()");
    // Get mode and get config share opcode 3 and State code 6; they differ only in the payload.
    QTest::newRow("get mode") << EngineAction([](TFormUDP &e) { e.SendGetMode(3000); }) << 6 << 3 << Hex("000100")
                              << QByteArray("TFormUDP::SendGetMode()");
    // Set mode is code 10 on opcode 4, the set opcode shared by the IP, wireless, WPS and mode
    // settings.
    QTest::newRow("set mode") << EngineAction([](TFormUDP &e) { e.SendSetMode(28000, DEVICE_WBRIDGE); }) << 10
                              << 4 << Hex("000102") << QByteArray("TFormUDP::SendSetMode()");
    QTest::newRow("survey") << EngineAction([](TFormUDP &e) { e.SendSiteSurvey(7000); }) << 9 << 7
                            << QByteArray() << QByteArray("TFormUDP::SendSiteSurvey()");
    QTest::newRow("station get config") << EngineAction([](TFormUDP &e) { e.SendStationGetConfig(3000); }) << 12
                                        << 8 << QByteArray() << QByteArray("TFormUDP::SendStationGetConfig()");
    QTest::newRow("wps push button") << EngineAction([](TFormUDP &e) { e.SendWPSPBC(10000); }) << 7 << 4
                                     << Hex("6b00") << QByteArray("TFormUDP::SendWPSPBC()");
    // On an access point the PIN itself goes out; traceHidesSecrets shows it travels as its
    // decimal text.
    QTest::newRow("wps pin, access point") << EngineAction([](TFormUDP &e) {
        g_Var.DeviceMode = DEVICE_AP;
        g_Var.Profile.WL_WPS_PIN = 1234567;
        e.SendWPSPIN(10000);
    }) << 8 << 4 << Hex("6c083031323334353637")
                                           << QByteArray("TFormUDP::SendWPSPIN()");
    // In bridge mode the same request sends the SSID, under the entry type 0x6C that carries the
    // PIN in the access point row.
    QTest::newRow("wps pin, bridge") << EngineAction([](TFormUDP &e) {
        g_Var.DeviceMode = DEVICE_WBRIDGE;
        g_Var.Profile.WL_WPS_PIN = 1234567;
        SetField(g_Var.Profile.WL_SSID, "neighbour");
        e.SendWPSPIN(10000);
    }) << 8 << 4 << TlvText(0x6C, "neighbour")
                                     << QByteArray("TFormUDP::SendWPSPIN()");
}

void TestFormUDP::requestBytes()
{
    QFETCH(EngineAction, send);
    QFETCH(int, code);
    QFETCH(int, opcode);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, trace);
    // Start left Sent empty and the log marked, so the request below is the only datagram and
    // writes the first trace line.
    Start();
    send(*m_engine);

    // One adapter gives one datagram, broadcast to the unit port.
    QCOMPARE(m_wire.Sent.size(), 1);
    const FakeDatagram &d = m_wire.Sent.first();
    QCOMPARE(d.Address, QStringLiteral("255.255.255.255"));
    QCOMPARE(d.Port, UNIT_PORT);
    // Header plus payload with nothing added: get config is 18 + 3 = 21 bytes (see
    // requestGoesOutOnEveryInterface).
    QCOMPARE(d.Bytes.size(), HEADER_SIZE + payload.size());
    // The header is compared as sent; only the payload is enciphered with the password.
    QCOMPARE(d.Bytes.left(HEADER_SIZE).toHex(' '), Header(kMacA, static_cast<std::uint8_t>(opcode),
                                                          static_cast<std::uint16_t>(payload.size()))
                                                       .toHex(' '));
    // RequestPlainPayload deciphers with kPassword. Comparing hex strings shows both byte runs
    // when they differ.
    QCOMPARE(RequestPlainPayload(d.Bytes, kPassword).toHex(' '), payload.toHex(' '));
    // State holds the code of the request whose wait is now running.
    QCOMPARE(m_engine->State, code);

    // The trace shows the plain datagram before it is enciphered.
    const QByteArrayList lines = m_log->Lines();
    QCOMPARE(lines.value(0), trace);
    QCOMPARE(lines.value(1), "[Tx] size=" + QByteArray::number(d.Bytes.size()));
    // The dump holds 16 bytes per line, so the first line ends with the opcode at byte 15. Every
    // opcode in the rows is below 10, so the lowercase hex from QByteArray::number matches the
    // upper-case dump.
    QCOMPARE(lines.value(2), QByteArray("53 57 50 31 32 33 34 35 02 02 00 00 00 00 0A ")
                                 + QByteArray::number(opcode, 16).rightJustified(2, '0') + ' ');
}

// With two adapters a request goes out once on each interface. The copies differ only in the MAC
// at bytes 9 to 14, and the trace records the request once.
void TestFormUDP::requestGoesOutOnEveryInterface()
{
    Start({MakeAdapter("eth0", 0x0A, {{"192.168.1.10", "255.255.255.0"}}),
           MakeAdapter("eth1", 0x0B, {{"192.168.1.11", "255.255.255.0"}})});
    m_engine->SendGetConfig(15000);
    QCOMPARE(m_wire.Sent.size(), 2);
    const QByteArray a = m_wire.Sent[0].Bytes;
    const QByteArray b = m_wire.Sent[1].Bytes;
    // 21 bytes: the 18-byte header plus get config's three payload bytes. receiveChecks shows that
    // 17 bytes are already too short for a header.
    QCOMPARE(a.size(), 21);
    QCOMPARE(a.mid(9, 6), Hex("02000000000A"));
    QCOMPARE(b.mid(9, 6), Hex("02000000000B"));
    // The bytes before the MAC and the enciphered payload after it are equal, so the payload's
    // cipher does not depend on the interface's MAC.
    QCOMPARE(a.left(9), b.left(9));
    QCOMPARE(a.mid(15), b.mid(15));
    QCOMPARE(m_log->Lines().count("[Tx] size=21"), 1);
    // A fresh cipher state per packet: the same request, the same bytes.
    m_engine->SendGetConfig(15000);
    QCOMPARE(m_wire.Sent.value(2).Bytes, a);
}

// An empty password switches the cipher to RC4_DEFAULT_KEY both ways: the request deciphers with
// it, and a reply built with it is accepted.
void TestFormUDP::emptyPasswordUsesDefaultKey()
{
    g_Var.Password.clear();
    Start();
    m_engine->SendLogin(5000);
    const QByteArray d = m_wire.Sent.value(0).Bytes;
    // 119 bytes: the 18-byte header and a 101-byte login payload, most of it the auth phrase whose
    // text ends with the words checked below.
    QCOMPARE(d.size(), 119);
    QCOMPARE(RequestPlainPayload(d, RC4_DEFAULT_KEY).size(), 101);
    QCOMPARE(RequestPlainPayload(d, RC4_DEFAULT_KEY).mid(8, 2), Hex("905b"));
    QVERIFY(RequestPlainPayload(d, RC4_DEFAULT_KEY).endsWith("never shown to any users."));

    Deliver(UnitDatagram(kUnitA, OP_LOGIN, Tlv1(Tlv::RESULT, 1), RC4_DEFAULT_KEY));
    // The message carries the login code 2 and the result 1 taken from the reply.
    QCOMPARE(m_sink->Take(), (QList<Msg>{{UM_UDP_REPLY, 2, 1}}));
    QVERIFY(m_engine->LoggedIn);
}

// Each row pairs a datagram that one receive check should refuse with the trace line that check
// writes; the last row passes every check.
void TestFormUDP::receiveChecks_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QByteArray>("line");
    const QByteArray good = UnitDatagram(kUnitA, OP_GET_CONFIG, QByteArray(), kPassword);
    // One byte short of the 18-byte header.
    QTest::newRow("17 bytes") << good.left(17) << QByteArray("TFormUDP::ProcRecvData() FAIL length");
    QByteArray magic = good;
    magic[0] = 's';
    // Changing byte 0, part of the magic word, is enough to fail the check.
    QTest::newRow("magic") << magic << QByteArray("TFormUDP::ProcRecvData() FAIL magic word");
    QByteArray version = good;
    // Byte 8 is the version; 3 is refused.
    version[8] = 3;
    QTest::newRow("version") << version << QByteArray("TFormUDP::ProcRecvData() FAIL version");
    // A datagram carrying the first interface's own MAC is taken for a request, even though the
    // body delivers it on the second interface.
    QTest::newRow("own interface") << UnitDatagram(kMacA, OP_GET_CONFIG, QByteArray(), kPassword)
                                   << QByteArray("TFormUDP::ProcRecvData() FAIL received a request");
    // A header that declares 10 payload bytes must be followed by exactly 10; two too many and two
    // too few both fail.
    QTest::newRow("length 10 carrying 12")
        << Header(kUnitA, OP_GET_CONFIG, 10) + QByteArray(12, '\0')
        << QByteArray("TFormUDP::ProcRecvData() FAIL total length");
    QTest::newRow("length 10 carrying 8") << Header(kUnitA, OP_GET_CONFIG, 10) + QByteArray(8, '\0')
                                          << QByteArray("TFormUDP::ProcRecvData() FAIL total length");
    // 18 bytes with an empty payload pass every check and reach the get config handler.
    QTest::newRow("18 bytes, empty payload") << good << QByteArray("TFormUDP::RecvGetConfig()");
}

void TestFormUDP::receiveChecks()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QByteArray, line);
    // Two adapters: the client id is the first one's MAC, the second
    // interface's MAC must be refused too.
    Start({MakeAdapter("eth0", 0x0A, {{"192.168.1.10", "255.255.255.0"}}),
           MakeAdapter("eth1", 0x0B, {{"192.168.1.11", "255.255.255.0"}})});
    // A get config wait is running, so an accepted datagram ends it and a refused one leaves it
    // running.
    m_engine->SendGetConfig(15000);
    m_log->Mark();
    // Delivered on interface 1, so the socket lines name the second adapter's MAC and address.
    Deliver(datagram, 1);
    const QByteArrayList lines = m_log->Lines();
    QCOMPARE(lines.value(0), QByteArray("CUDPSocket::OnUMSocket(02:00:00:00:00:0B) 65 1"));
    QCOMPARE(lines.value(1), QByteArray("Local IP:192.168.1.11"));
    // A refusal is traced right after the socket's two lines. An accepted 18-byte datagram first
    // gets the Rx line and two dump lines (16 + 2 bytes), so its handler line is the sixth.
    QCOMPARE(lines.value(line.startsWith("TFormUDP::Recv") ? 5 : 2), line);
    const bool accepted = line == "TFormUDP::RecvGetConfig()";
    // Accepted: State drops to 0, the timer stops and code 6 is posted with result 1. Refused: the
    // wait on code 6 stays and nothing is posted.
    QCOMPARE(m_engine->State, accepted ? 0 : 6);
    QCOMPARE(m_engine->TimerWait.isActive(), !accepted);
    QCOMPARE(m_sink->Take(), (accepted ? QList<Msg>{{UM_UDP_REPLY, 6, 1}} : QList<Msg>{}));
}

void TestFormUDP::peerFilterFollowsLoginAndDiscovery()
{
    Start();

    // Before any discovery nothing is accepted; a datagram carrying the
    // client id is refused.
    {
        // A second engine on the same wire that opens its interfaces but never discovers; its wait
        // on get config is set by hand.
        auto fresh = MakeFakeEngine(m_wire, {MakeAdapter("eth0", 0x0A, {{"192.168.1.10", "255.255.255.0"}})});
        QVERIFY(fresh->OpenInterfaces());
        fresh->State = REQ_GET_CONFIG;
        m_log->Mark();
        FakeInterface(*fresh, 0)->Deliver(UnitDatagram(kUnitA, OP_GET_CONFIG, QByteArray(), kPassword));
        QVERIFY(m_log->Lines().contains("TFormUDP::ProcRecvData() FAIL destination address doesn't match"));
        std::uint8_t id[6];
        std::memcpy(id, fresh->ClientId, 6);
        FakeInterface(*fresh, 0)->Deliver(UnitDatagram(id, OP_GET_CONFIG, QByteArray(), kPassword));
        QVERIFY(m_log->Lines().contains("TFormUDP::ProcRecvData() FAIL received a request"));
    }

    // Logging in to unit A narrows the filter to A, and PeerMac then holds A's MAC.
    Login(kUnitA);
    QVERIFY(m_engine->LoggedIn);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(m_engine->PeerMac), 6), QByteArray(reinterpret_cast<const char *>(kUnitA), 6));
    m_engine->SendGetConfig(15000);
    m_log->Mark();
    Reply(OP_GET_CONFIG, QByteArray(), kUnitB);
    // Unit B's reply is refused by the filter; the refusal is the third line, after the socket's
    // two.
    QCOMPARE(m_log->Take().value(2), QByteArray("TFormUDP::ProcRecvData() FAIL destination address doesn't match"));
    // Events from B are dropped too, so no message is posted.
    Reply(OP_EVENT, Hex("960400000003"), kUnitB);
    QCOMPARE(m_sink->Take(), QList<Msg>{});
    m_engine->SendLogout(0); // logout keeps the filter
    // After the logout, B's reply is still refused, because the filter still holds A.
    m_engine->SendGetConfig(15000);
    Reply(OP_GET_CONFIG, QByteArray(), kUnitB);
    QCOMPARE(m_sink->Take(), QList<Msg>{});

    // Only a new discovery opens the filter again. State is set by hand so B's get config reply
    // finds a matching wait, and it is then posted.
    m_engine->SendDiscover(4000, false);
    m_engine->State = REQ_GET_CONFIG;
    Reply(OP_GET_CONFIG, QByteArray(), kUnitB);
    QCOMPARE(m_sink->Take(), (QList<Msg>{{UM_UDP_REPLY, 6, 1}}));
}

void TestFormUDP::discovery()
{
    g_Var.Password = QStringLiteral("pw"); // a discovery reply is plain whatever the password
    Start({MakeAdapter("eth0", 0x0A, {{"192.168.1.10", "255.255.255.0"}}),
           MakeAdapter("eth1", 0x0B, {{"10.0.0.5", "255.0.0.0"}})});
    // The discovery is the bare header with opcode OP_DISCOVER and length 0; only interface 0's
    // copy is checked.
    m_engine->SendDiscover(4000, false);
    QCOMPARE(m_wire.Sent.value(0).Bytes, Header(kMacA, OP_DISCOVER, 0));
    QCOMPARE(m_engine->State, 1);

    const QByteArray named = UnitDatagram(kUnitA, OP_DISCOVER, TlvText(Tlv::DEV_NAME, "Unit A"), QByteArray());
    FakeInterface(*m_engine, 1)->Deliver(named, QStringLiteral("10.0.0.99"));
    Deliver(named); // the same unit on the other interface
    // Unit B's reply has an empty payload, and discoveryNames shows that such a payload adds no
    // record, so only A is listed.
    Deliver(UnitDatagram(kUnitB, OP_DISCOVER, QByteArray(), QByteArray()));
    QCOMPARE(m_log->Lines().count("  already exist"), 1);
    QVERIFY(m_log->Lines().contains("  DevName=Unit A"));

    QList<DeviceInfo> devices;
    m_engine->GetDeviceList(devices);
    QCOMPARE(devices.size(), 1);
    QCOMPARE(FieldText(devices[0].Name), QByteArray("Unit A"));
    QCOMPARE(devices[0].LocalIP, 0x0A000005u);
    QCOMPARE(devices[0].LocalMask, 0xFF000000u);
    QCOMPARE(devices[0].DeviceIP, 0x0A000063u);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(devices[0].Mac), 6), QByteArray(reinterpret_cast<const char *>(kUnitA), 6));
    QCOMPARE(m_sink->Take(), QList<Msg>{}); // discovery ends by time-out only

    // Time-out 0: sent, but replies are ignored.
    m_engine->SendDiscover(0, true);
    QCOMPARE(m_engine->State, 0);
    m_log->Mark();
    Deliver(UnitDatagram(kUnitB, OP_DISCOVER, TlvText(Tlv::DEV_NAME, "B"), QByteArray()));
    QVERIFY(m_log->Lines().contains("  ignore data"));
    devices.clear();
    m_engine->GetDeviceList(devices);
    QCOMPARE(devices.size(), 0);
}

// A burst of replies waits in the socket when the program gets to read:
// one notification must take all of it, or the kernel's buffer fills and
// drops the rest.
void TestFormUDP::burstReadInOneWakeUp()
{
    Start();
    FakeSocket *socket = FakeInterface(*m_engine, 0);
    // 300 units with distinct MACs, the index split over the last two bytes; unit 257, for
    // example, ends in 01 01.
    constexpr int Units = 300;
    for (int i = 0; i < Units; ++i) {
        const std::uint8_t mac[6] = {0x02, 0x50, 0x43, 0x00, static_cast<std::uint8_t>(i >> 8),
                                     static_cast<std::uint8_t>(i)};
        socket->Queue(UnitDatagram(mac, OP_DISCOVER, TlvText(Tlv::DEV_NAME, "u" + QByteArray::number(i)), {}));
    }
    // One FD_READ notification for the socket's own handle has to drain all 300 queued datagrams.
    socket->OnUMSocket(socket->Socket(), FD_READ);
    QCOMPARE(socket->Waiting(), std::size_t(0));
    QList<DeviceInfo> devices;
    m_engine->GetDeviceList(devices);
    QCOMPARE(devices.size(), Units);
    // Nothing left: the read that finds the socket empty ends the drain
    // without a failure line.
    QVERIFY(!m_log->Lines().contains("TFormUDP::UDPSocketRead() -1"));
}

// Discovery asks again while a round brings new units or the kernel
// dropped replies, and only within its wait; the wait and its single
// time-out stay. Each row: what happens before the first round ends, and
// the discovery requests sent in all.
void TestFormUDP::discoveryRounds_data()
{
    QTest::addColumn<bool>("reply");
    QTest::addColumn<int>("dropped");
    QTest::addColumn<int>("maxRounds");
    QTest::addColumn<int>("requests");
    // dropped is the drop count the fake socket reports, and maxRounds caps the rounds. A round
    // with neither a new unit nor drops ends them; a new unit or drops earn a second round; a cap
    // of 1 allows no second round.
    QTest::newRow("nothing new: one request") << false << 0 << 8 << 1;
    QTest::newRow("a new unit: asked again") << true << 0 << 8 << 2;
    QTest::newRow("drops: asked again") << false << 40 << 8 << 2;
    QTest::newRow("one round only") << true << 40 << 1 << 1;
}

void TestFormUDP::discoveryRounds()
{
    QFETCH(bool, reply);
    QFETCH(int, dropped);
    QFETCH(int, maxRounds);
    QFETCH(int, requests);
    Start();
    // Set before this discovery so its rounds keep to the cap.
    m_engine->DiscoveryRounds().SetMaxRounds(maxRounds);
    QVERIFY(m_engine->SendDiscover(4000, true));
    FakeSocket *socket = FakeInterface(*m_engine, 0);
    const QByteArray named = UnitDatagram(kUnitA, OP_DISCOVER, TlvText(Tlv::DEV_NAME, "Unit A"), QByteArray());
    // The reply arrives before the first round ends, so that round counts a new unit.
    if (reply)
        socket->Deliver(named);
    // Dropped() later reports this same count.
    socket->SetDropped(static_cast<std::uint32_t>(dropped));
    // The rounds end on their own: a round that brings nothing stops them.
    QVERIFY(QTest::qWaitFor([this] { return !m_engine->DiscoveryRounds().Running(); }, 10000));
    if (reply)
        socket->Deliver(named); // the unit answers every round: still one record
    // Counts the sent datagrams whose opcode byte is OP_DISCOVER. The size check keeps a short
    // datagram from being read past its end.
    const auto discoverRequests = [this] {
        int n = 0;
        for (const FakeDatagram &d : m_wire.Sent)
            n += d.Bytes.size() > static_cast<qsizetype>(HDR_OPCODE) && static_cast<std::uint8_t>(d.Bytes[HDR_OPCODE]) == OP_DISCOVER;
        return n;
    };
    QCOMPARE(discoverRequests(), requests);
    // The engine's own round count agrees with the requests seen on the wire.
    QCOMPARE(m_engine->DiscoveryRounds().Rounds(), requests);
    QCOMPARE(m_engine->DiscoveryRounds().Dropped(), std::uint64_t(dropped));
    QCOMPARE(m_engine->State, REQ_DISCOVER); // the one wait runs on
    QList<DeviceInfo> devices;
    m_engine->GetDeviceList(devices);
    QCOMPARE(devices.size(), reply ? 1 : 0);
    // The first round writes the plain line, and only a second round adds "round 2".
    QCOMPARE(m_log->Lines().count("TFormUDP::SendDiscover()"), 1);
    QCOMPARE(m_log->Lines().count("TFormUDP::SendDiscover() round 2"), requests > 1 ? 1 : 0);
    // Ends the discovery wait that is still running before the case ends.
    m_engine->AbandonRequest();
}

void TestFormUDP::discoveryNames_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QByteArray>("name");
    // An empty or broken payload adds no unit. Any well-formed payload does, even one with only an
    // unknown entry, which leaves the name empty.
    QTest::newRow("empty payload") << QByteArray() << false << QByteArray();
    QTest::newRow("broken payload") << Hex("0105414243") << false << QByteArray();
    QTest::newRow("unknown tlv only") << Hex("7702abcd") << true << QByteArray();
    // Names keep up to 33 characters: 33 fit whole, 40 are cut to 33, and Name[33] holds the
    // terminating zero in every added row.
    QTest::newRow("33 characters") << TlvText(Tlv::DEV_NAME, QByteArray(33, 'n')) << true << QByteArray(33, 'n');
    QTest::newRow("40 characters cut") << TlvText(Tlv::DEV_NAME, QByteArray(40, 'n')) << true << QByteArray(33, 'n');
    // An entry cut short after a good name keeps the name and still adds the unit.
    QTest::newRow("name then cut tlv") << TlvText(Tlv::DEV_NAME, "ok") + Hex("0209") << true << QByteArray("ok");
}

void TestFormUDP::discoveryNames()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, added);
    QFETCH(QByteArray, name);
    Start();
    // A fresh discovery starts a new list, so only this reply can be in it.
    m_engine->SendDiscover(4000, false);
    Deliver(UnitDatagram(kUnitA, OP_DISCOVER, payload, QByteArray()));
    QList<DeviceInfo> devices;
    m_engine->GetDeviceList(devices);
    QCOMPARE(devices.size(), added ? 1 : 0);
    if (added) {
        QCOMPARE(FieldText(devices[0].Name), name);
        QCOMPARE(devices[0].Name[33], '\0');
    }
}

void TestFormUDP::interfaceScan()
{
    m_wire.Unbindable = {QStringLiteral("169.254.1.1")};
    QList<TAdapterInfo> adapters = {
        MakeAdapter("wlan0", 0x01, {}),
        MakeAdapter("eth0", 0x0A, {{"0.0.0.0", "0.0.0.0"}, {"169.254.1.1", "255.255.0.0"},
                                   {"192.168.1.10", "255.255.255.0"}, {"192.168.2.10", "255.255.255.0"}}),
        MakeAdapter("eth1", 0x0B, {{"10.0.0.5", "255.0.0.0"}}),
    };
    // wlan0 has no address, so the first adapter with one is eth0; its MAC ends in 0x0A.
    m_engine = MakeFakeEngine(m_wire, adapters);
    // The client id: the first adapter that has an address.
    QCOMPARE(QByteArray(reinterpret_cast<char *>(m_engine->ClientId), 6), Hex("02000000000A"));
    m_log->Mark();
    QVERIFY(m_engine->SendDiscover(4000, true));
    QCOMPARE(m_engine->Interfaces().size(), std::size_t(2));
    QCOMPARE(m_engine->Interfaces()[0]->LocalIP(), QStringLiteral("192.168.1.10"));
    QCOMPARE(m_engine->Interfaces()[1]->LocalIP(), QStringLiteral("10.0.0.5"));
    const QByteArrayList lines = m_log->Lines();
    QCOMPARE(lines.value(0), QByteArray("TFormUDP::SendDiscover()"));
    QCOMPARE(lines.value(1), QByteArray("TFormUDP::SendDiscover() ARP cache flush skipped"));
    QCOMPARE(lines.value(2), QByteArray("Addr=02:00:00:00:00:0A, IP=169.254.1.1, Iface=eth0"));
    QCOMPARE(lines.value(3), QByteArray("Addr=02:00:00:00:00:0A, IP=192.168.1.10, Iface=eth0"));
    QCOMPARE(lines.value(4), QByteArray("Addr=02:00:00:00:00:0B, IP=10.0.0.5, Iface=eth1"));
    // One discovery on each opened interface.
    QCOMPARE(m_wire.Sent.size(), 2);

    // Closing while logged in logs out first, without waiting.
    Login(kUnitA);
    m_wire.Sent.clear();
    m_engine->CloseInterfaces();
    QCOMPARE(m_wire.Sent.size(), 2);
    // The logout is a bare header from kMacA, and the second datagram is its copy on eth1. The
    // session ends without waiting for an answer.
    QCOMPARE(m_wire.Sent[0].Bytes, Header(kMacA, OP_LOGOUT, 0));
    QVERIFY(!m_engine->LoggedIn);
    QCOMPARE(m_engine->State, 0);
    QVERIFY(m_engine->Interfaces().empty());
}

void TestFormUDP::noInterfaceShowsMessage()
{
    // A random client id when no adapter has an address.
    m_engine = MakeFakeEngine(m_wire, {MakeAdapter("eth0", 0x0A, {{"0.0.0.0", "0.0.0.0"}})});
    QStringList shown;
    // Collects the texts the engine hands to the user message hook.
    m_engine->SetUserMessageHook([&shown](const QString &text) { shown << text; });
    // With no usable address the discovery fails, shows one message, writes the failure line and
    // leaves nothing waiting.
    QVERIFY(!m_engine->SendDiscover(4000, true));
    QCOMPARE(shown, QStringList{QStringLiteral("Unable to initialize adapter interface.")});
    QVERIFY(m_log->Lines().contains("TFormUDP::SendDiscover() FAIL init interface"));
    QCOMPARE(m_engine->State, 0);

    // An adapter source that returns an empty optional, meaning no adapter list at all, fails the
    // same way and adds a second message.
    auto nothing = std::make_unique<TFormUDP>([]() { return std::optional<QList<TAdapterInfo>>(); }, nullptr);
    nothing->SetUserMessageHook([&shown](const QString &text) { shown << text; });
    QVERIFY(!nothing->SendDiscover(4000, true));
    QCOMPARE(shown.size(), 2);
}

void TestFormUDP::notificationForAnotherSocket()
{
    Start();
    m_engine->SendGetConfig(15000);
    FakeSocket *s = FakeInterface(*m_engine, 0);
    m_log->Mark();
    // A notification for another socket handle is traced and leads to no read.
    s->OnUMSocket(s->Socket() + 1, FD_READ);
    QCOMPARE(m_log->Lines(), (QByteArrayList{"CUDPSocket::OnUMSocket(02:00:00:00:00:0A) 65 1", "  socket doesn't match"}));
    // Not a read: nothing is read either.
    m_log->Mark();
    s->OnUMSocket(s->Socket(), 0x10);
    // Only the notification line is written; no receive follows.
    QCOMPARE(m_log->Lines().size(), 1);
    // A forward that names no socket of the engine reads nothing.
    SendMessage(m_engine.get(), UM_SOCKET_READ, 1, 12345);
    QCOMPARE(m_log->Lines().size(), 1);
}

void TestFormUDP::failedReceive()
{
    Start();
    m_log->Mark();
    // A read forwarded for interface 0, whose fake socket holds nothing, so the receive returns
    // -1.
    SendMessage(m_engine.get(), UM_SOCKET_READ, 1, reinterpret_cast<LPARAM>(FakeInterface(*m_engine, 0)));
    QCOMPARE(m_log->Lines(), (QByteArrayList{"Local IP:192.168.1.10", "TFormUDP::UDPSocketRead() -1"}));
    // The interface's local address is copied into the engine before the failed read.
    QCOMPARE(m_engine->LocalIP, QStringLiteral("192.168.1.10"));
}

void TestFormUDP::loginResultAndPort_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArrayList>("lines");
    // Each row gives a login reply payload, the result the message carries, the port later
    // requests go to, and the handler's trace lines. 5432 is the port left in place when no usable
    // port arrives.
    QTest::newRow("result 1, port 6000") << Hex("910101 92021770") << 1 << 6000
                                         << QByteArrayList{"  Result=1", "  Port=6000"};
    QTest::newRow("refused") << Hex("910100") << 0 << 5432 << QByteArrayList{"  Result=0"};
    // Without a result entry the login counts as refused (0), yet the port is still taken.
    QTest::newRow("no RESULT") << Hex("92021770") << 0 << 6000 << QByteArrayList{"  Port=6000"};
    // Port 0 is traced and then ignored, so 5432 stays.
    QTest::newRow("port 0 ignored") << Hex("910101 92020000") << 1 << 5432
                                    << QByteArrayList{"  Result=1", "  Port=0", "  Port ignored"};
    // An entry cut short ends the parse: the port before it is kept and the result is never read.
    QTest::newRow("cut before RESULT") << Hex("92021770 9105") << 0 << 6000
                                       << QByteArrayList{"  Port=6000", "  not enough bytes in buffer"};
    // A lone trailing byte after the last whole entry is dropped without a trace line.
    QTest::newRow("trailing byte") << Hex("910101 92") << 1 << 5432 << QByteArrayList{"  Result=1"};
    // A result entry of length 0 is too short to read and counts as refused.
    QTest::newRow("RESULT of length 0") << Hex("9100") << 0 << 5432
                                        << QByteArrayList{"  TLV=0x91 length=0 too short"};
}

void TestFormUDP::loginResultAndPort()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, result);
    QFETCH(int, port);
    QFETCH(QByteArrayList, lines);
    Start();
    m_engine->SendLogin(5000);
    m_log->Mark();
    Reply(OP_LOGIN, payload);
    // Every row posts exactly one reply message, a refusal included, and the wait ends.
    QCOMPARE(m_sink->Take(), (QList<Msg>{{UM_UDP_REPLY, 2, result}}));
    QCOMPARE(m_engine->LoggedIn, result != 0);
    QCOMPARE(m_engine->DevicePort, std::uint16_t(port));
    QCOMPARE(m_engine->State, 0);
    QVERIFY(!m_engine->TimerWait.isActive());
    // Skips six lines: the socket's two, the Rx line, two dump lines (these datagrams are 20 to 25
    // bytes) and the handler's own line.
    QCOMPARE(m_log->Lines().mid(6), lines); // after the receive trace
    // A refused login leaves PeerMac as six 0xFF bytes; an accepted one stores unit A.
    QCOMPARE(QByteArray(reinterpret_cast<char *>(m_engine->PeerMac), 6),
             result ? QByteArray(reinterpret_cast<const char *>(kUnitA), 6) : QByteArray(6, '\xFF'));

    // Later requests go to the unit's port; the next login resets it.
    m_wire.Sent.clear();
    // Once a port is known, later requests go to it. A login goes back to UNIT_PORT.
    m_engine->SendGetConfig(15000);
    QCOMPARE(m_wire.Sent.value(0).Port, std::uint16_t(port));
    m_engine->SendLogin(5000);
    QCOMPARE(m_wire.Sent.value(1).Port, UNIT_PORT);
    // A discovery also goes to UNIT_PORT, whatever DevicePort holds.
    m_engine->DevicePort = 6000;
    m_engine->SendDiscover(4000, false);
    QCOMPARE(m_wire.Sent.value(2).Port, UNIT_PORT);
}

// Two units on the LAN: only the unit the login names decides it, whether the
// filter is open after a discovery or still holds a unit of an earlier login.
void TestFormUDP::loginOnlyFromTheSelectedUnit_data()
{
    QTest::addColumn<bool>("earlierLogin");
    QTest::addColumn<int>("neighbourResult");
    QTest::addColumn<int>("selectedResult");
    QTest::newRow("neighbour accepts first") << false << 1 << 0;
    QTest::newRow("neighbour refuses first") << false << 0 << 1;
    QTest::newRow("filter on the neighbour, selected accepts") << true << 1 << 1;
    QTest::newRow("filter on the neighbour, selected refuses") << true << 1 << 0;
}

void TestFormUDP::loginOnlyFromTheSelectedUnit()
{
    QFETCH(bool, earlierLogin);
    QFETCH(int, neighbourResult);
    QFETCH(int, selectedResult);
    Start();
    // Logs in to B and out again, so PeerMac still holds B when the login to A starts.
    if (earlierLogin) {
        std::memcpy(g_Var.SelectedDevice.Mac, kUnitB, 6);
        Login(kUnitB);
        m_engine->SendLogout(0);
        std::memcpy(g_Var.SelectedDevice.Mac, kUnitA, 6);
    }
    m_engine->SendLogin(5000);
    m_log->Mark();
    // B answers first and is refused whatever its result; the login keeps waiting on REQ_LOGIN.
    Reply(OP_LOGIN, Tlv1(Tlv::RESULT, static_cast<std::uint8_t>(neighbourResult)), kUnitB);
    QVERIFY(m_log->Lines().contains("TFormUDP::ProcRecvData() FAIL destination address doesn't match"));
    QCOMPARE(m_sink->Take(), QList<Msg>{});
    QCOMPARE(m_engine->State, REQ_LOGIN);
    QVERIFY(!m_engine->LoggedIn);

    // A's reply decides the login, and its result is posted with the login code.
    Reply(OP_LOGIN, Tlv1(Tlv::RESULT, static_cast<std::uint8_t>(selectedResult)), kUnitA);
    QCOMPARE(m_sink->Take(), (QList<Msg>{{UM_UDP_REPLY, REQ_LOGIN, selectedResult}}));
    QCOMPARE(m_engine->LoggedIn, selectedResult != 0);
    if (selectedResult != 0)
        QCOMPARE(QByteArray(reinterpret_cast<char *>(m_engine->PeerMac), 6),
                 QByteArray(reinterpret_cast<const char *>(kUnitA), 6));
    else
        QVERIFY(std::memcmp(m_engine->PeerMac, kUnitB, 6) != 0 || earlierLogin);
}

void TestFormUDP::logout()
{
    Start();
    Login();
    // A logout with wait 0 ends the session at once and leaves nothing waiting.
    m_engine->SendLogout(0);
    QVERIFY(!m_engine->LoggedIn);
    QCOMPARE(m_engine->State, 0);
    Reply(OP_LOGOUT, Tlv1(Tlv::RESULT, 1));
    QCOMPARE(m_sink->Take(), QList<Msg>{}); // not waited for: ignored

    Login();
    // With a wait the unit's answer decides: result 0 keeps the session, result 1 ends it, and
    // each posts code 3 with its result.
    m_engine->SendLogout(3000);
    Reply(OP_LOGOUT, Tlv1(Tlv::RESULT, 0)); // refused: the session stays
    QVERIFY(m_engine->LoggedIn);
    m_engine->SendLogout(3000);
    Reply(OP_LOGOUT, Tlv1(Tlv::RESULT, 1));
    QVERIFY(!m_engine->LoggedIn);
    QCOMPARE(m_sink->Take(), (QList<Msg>{{UM_UDP_REPLY, 3, 0}, {UM_UDP_REPLY, 3, 1}}));
}

void TestFormUDP::getConfigFields()
{
    Start();
    // Set before the reply, which has no SSID entry, to show that such a reply leaves the SSID as
    // it was.
    SetField(g_Var.CurWlConfig.WL_SSID, "kept");
    g_Var.CurWlConfig.WL_WEPKEY_INDEX = 1;
    m_engine->SendGetConfig(15000);
    // One reply with the mode, IP, channel list, security and PIN entries, ending in an unknown
    // 0x7F entry that is only traced.
    const QByteArray payload = Hex("000102 300105 3104c0a80a64 3204ffffff00 3304c0a80a01") + Hex("510301060b")
        + Hex("520102 530106 600102 610101 620101 670103 680102 690101 6c0400bc614e 7f0100");
    m_log->Mark();
    Reply(OP_GET_CONFIG, payload);
    QCOMPARE(m_sink->Take(), (QList<Msg>{{UM_UDP_REPLY, 6, 1}}));
    const IpConfig &ip = g_Var.CurIPSettings;
    const WlConfig &wl = g_Var.CurWlConfig;
    QCOMPARE(g_Var.DeviceMode, DEVICE_WBRIDGE);
    QCOMPARE(ip.IP_MODE, 1);
    QCOMPARE(ip.LAN_IP, 0xC0A80A64u);
    QCOMPARE(ip.LAN_NETMASK, 0xFFFFFF00u);
    QCOMPARE(ip.LAN_GATEWAY, 0xC0A80A01u);
    QCOMPARE(FieldText(wl.WL_SSID), QByteArray("kept"));
    // Three listed channels fill the front of the list, and the byte after them stays zero.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(wl.WL_CH_LIST), 4), Hex("01060b00"));
    QCOMPARE(wl.WL_EXT_CH, 2);
    QCOMPARE(wl.WL_STD_CH, 6);
    QCOMPARE(wl.WL_SECURITY_MODE, 2);
    QCOMPARE(wl.WL_AUTH_MODE, 1);
    QCOMPARE(wl.WL_WEPKEY_LEN, 1);
    QCOMPARE(wl.WL_WEPKEY_INDEX, 1); // traced only
    QCOMPARE(wl.WL_WPA_MODE, 2);
    QCOMPARE(wl.WL_WPA_CIPHER, 1);
    // The PIN entry is read as a number. The trace masks its bytes and shows only its length, 4.
    QCOMPARE(wl.WL_DEVICE_PIN, 12345678);
    const QByteArrayList expected = {"TFormUDP::RecvGetConfig()", "  DEVICE_MODE=0x02", "  IP_MODE=1",
                                     "  LAN_IP=C0A80A64", "  LAN_NETMASK=FFFFFF00", "  LAN_GATEWAY=C0A80A01",
                                     "  WL_CH_LIST=(3)  1 6 11", "  WL_EXT_CH=2", "  WL_STD_CH=6",
                                     "  WL_SECURITY_MODE=2", "  WL_AUTH_MODE=1", "  WL_WEPKEY_LEN=1",
                                     "  WL_WEPKEY_INDEX=3", "  WL_WPA_MODE=2", "  WL_WPA_CIPHER=1",
                                     "  WL_WPS_PIN=(4) ****", "  TLV=0x7F"};
    // Compared from the handler's first line, whatever socket and dump lines came before.
    QCOMPARE(m_log->Lines().mid(m_log->Lines().indexOf("TFormUDP::RecvGetConfig()")), expected);

    // SSIDs: 32 characters whole, longer ones cut to the field.
    m_engine->SendGetConfig(15000);
    Reply(OP_GET_CONFIG, TlvText(Tlv::WL_SSID, QByteArray(32, 'x')));
    QCOMPARE(FieldText(wl.WL_SSID), QByteArray(32, 'x'));
    m_engine->SendGetConfig(15000);
    Reply(OP_GET_CONFIG, TlvText(Tlv::WL_SSID, QByteArray(60, 'y')));
    QCOMPARE(FieldText(wl.WL_SSID), QByteArray(32, 'y'));
    // Two replies, two messages.
    QCOMPARE(m_sink->Take().size(), 2);
}

void TestFormUDP::getConfigCutShort()
{
    Start();
    m_engine->SendGetConfig(15000);
    m_log->Mark();
    // The second entry is cut short. The first is still applied and traced, a shortage line
    // follows, and the request still counts as answered with result 1.
    Reply(OP_GET_CONFIG, Hex("300100 3104c0a8") + QByteArray(1, '\0'));
    QCOMPARE(m_sink->Take(), (QList<Msg>{{UM_UDP_REPLY, 6, 1}}));
    const QByteArrayList lines = m_log->Lines();
    QCOMPARE(lines.mid(lines.size() - 2), (QByteArrayList{"  IP_MODE=0", "  not enough bytes in buffer"}));
}

void TestFormUDP::setConfigOnlyForItsCodes()
{
    Start();
    // Six setting requests with their State codes. Every one except the station setting (11) is
    // answered with OP_SET_CONFIG.
    const QList<std::pair<EngineAction, int>> requests = {
        {[](TFormUDP &e) { e.SendIPSetting(32000); }, 4},     {[](TFormUDP &e) { e.SendWlSetting(32000); }, 5},
        {[](TFormUDP &e) { e.SendWPSPBC(10000); }, 7},        {[](TFormUDP &e) { e.SendWPSPIN(10000); }, 8},
        {[](TFormUDP &e) { e.SendSetMode(28000, 1); }, 10},   {[](TFormUDP &e) { e.SendWlStationSetting(32000); }, 11},
    };
    for (const auto &[send, code] : requests) {
        send(*m_engine);
        Reply(code == 11 ? OP_STATION_SET_CONFIG : OP_SET_CONFIG, Tlv1(Tlv::RESULT, 1));
        // Each reply ends its wait and posts its own code with result 1.
        QCOMPARE(m_sink->Take(), (QList<Msg>{{UM_UDP_REPLY, WPARAM(code), 1}}));
        QCOMPARE(m_engine->State, 0);
    }
    // Opcode 9 goes to the same handler.
    m_engine->SendIPSetting(32000);
    // An empty payload carries no result, so the message holds 0.
    Reply(OP_STATION_SET_CONFIG, Hex(""));
    QCOMPARE(m_sink->Take(), (QList<Msg>{{UM_UDP_REPLY, 4, 0}}));

    // A set-config reply while get config waits is traced as ignored: the wait keeps code 6 and
    // nothing is posted.
    m_engine->SendGetConfig(15000);
    m_log->Mark();
    Reply(OP_SET_CONFIG, Tlv1(Tlv::RESULT, 1));
    QCOMPARE(m_log->Lines().mid(m_log->Lines().size() - 2),
             (QByteArrayList{"TFormUDP::RecvSetConfig()", "  ignore data"}));
    QCOMPARE(m_engine->State, 6);
    QCOMPARE(m_sink->Take(), QList<Msg>{});
}

void TestFormUDP::waitTimer()
{
    Start();
    m_engine->SendGetConfig(15000);
    // Lets part of the first wait run out before the next request replaces it.
    QTest::qWait(30);
    // The next request gets its whole wait, also when it is as long as the
    // one still running.
    const QDeadlineTimer whole(15000);
    m_engine->SendGetConfig(15000);
    // The new wait restarts at its full 15 s, with 1 ms allowed for timing, instead of keeping the
    // first wait's remaining time.
    QVERIFY(m_engine->TimerWait.remainingTime() >= whole.remainingTime() - 1);
    m_engine->SendGetMode(30000);
    // A longer wait replaces a shorter one: more than 15 s of the 30 s remain.
    QVERIFY(m_engine->TimerWait.remainingTime() > 15000);

    // Wait 0 stops the timer and leaves State 0, so the reply that follows is ignored; with the
    // zero-wait logout, nothing is posted.
    m_engine->SendGetConfig(0);
    QCOMPARE(m_engine->State, 0);
    Reply(OP_GET_CONFIG, QByteArray());
    m_engine->SendLogout(0);
    QCOMPARE(m_sink->Take(), QList<Msg>{});

    // A 30 ms station get config with no reply has to time out: one time-out message with code 12,
    // a trace line naming the code, and an idle engine.
    m_engine->SendStationGetConfig(30);
    m_log->Mark();
    QList<Msg> got;
    // QTRY_VERIFY evaluates this again while it spins the event loop, gathering messages until one
    // arrives.
    QTRY_VERIFY((got += m_sink->Take(), !got.isEmpty()));
    QCOMPARE(got, (QList<Msg>{{UM_UDP_TIMEOUT, 12, 0}}));
    QCOMPARE(m_log->Lines().value(0), QByteArray("TFormUDP::TimerWaitTimer() 12"));
    QCOMPARE(m_engine->State, 0);
    QVERIFY(!m_engine->TimerWait.isActive());
}

void TestFormUDP::backToBackRequests()
{
    Start();
    m_engine->SendGetConfig(40);
    // The survey replaces the get config wait. The get config reply after it is not taken, so
    // State stays 9 and IP_MODE stays 0.
    m_engine->SendSiteSurvey(50);
    Reply(OP_GET_CONFIG, Tlv1(Tlv::IP_MODE, 1));
    QCOMPARE(m_engine->State, 9);
    QList<Msg> got;
    QTRY_VERIFY((got += m_sink->Take(), !got.isEmpty()));
    // Only the survey's time-out arrives; the first request's 40 ms wait never fires.
    QCOMPARE(got, (QList<Msg>{{UM_UDP_TIMEOUT, 9, 0}}));
    // Longer than both waits, to catch a second time-out that comes late.
    QTest::qWait(100);
    QCOMPARE(m_sink->Take(), QList<Msg>{});
    QCOMPARE(g_Var.CurIPSettings.IP_MODE, 0);
}

// A request sent without a wait while an earlier one still waits: neither a
// reply nor a time-out message follows, for either of them.
void TestFormUDP::noWaitEndsTheRunningWait()
{
    Start();
    m_engine->SendGetMode(40);
    m_engine->SendLogout(0);
    QVERIFY(!m_engine->TimerWait.isActive());
    // Waits well past the 40 ms the get mode asked for.
    QTest::qWait(120);
    QCOMPARE(m_sink->Take(), QList<Msg>{});
    QVERIFY(!m_log->Lines().contains("TFormUDP::TimerWaitTimer() 0"));
}

// Builds one 49-byte survey entry: flag byte 0, a 32-byte SSID field at 1, a 6-byte BSSID at 33,
// signal and channel as three characters at 39 and 42, then single bytes 45 to 48. surveyEntries
// reads bytes 45 to 47 back as encryption 3, authentication 4 and Flag47 1, and byte 48 as the WPS
// flag.
static QByteArray SurveyEntryBytes(char flag0, const QByteArray &ssid, const char signal[3], const char channel[3],
                                   char wps)
{
    QByteArray e(49, '\0');
    e[0] = flag0;
    // replace swaps in as many bytes as it takes out, so the size stays 49. An SSID longer than 32
    // would run into the BSSID written next.
    e.replace(1, ssid.size(), ssid);
    e.replace(33, 6, Hex("0a0b0c0d0e0f"));
    e.replace(39, 3, QByteArray(signal, 3));
    e.replace(42, 3, QByteArray(channel, 3));
    e[45] = 3;
    e[46] = 4;
    e[47] = 1;
    e[48] = wps;
    return e;
}

void TestFormUDP::surveyEntries_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("wps");
    // Entry a has its flag set, a 32-character SSID, signal "85" and a NUL, channel "11 " and WPS
    // on. Entry b has both flags off, a short SSID, a signal with a leading blank and channel "6".
    const QByteArray a = SurveyEntryBytes(1, QByteArray(32, 'A'), "85\0", "11 ", 1);
    const QByteArray b = SurveyEntryBytes(0, "bee", " 85", "6\0\0", 0);
    // 98 bytes hold two whole entries. 97 hold one entry and a 48-byte rest that is dropped. Only
    // a reports WPS.
    QTest::newRow("98 bytes") << a + b << 2 << 1;
    QTest::newRow("97 bytes") << a + b.left(48) << 1 << 1;
    QTest::newRow("empty") << QByteArray() << 0 << 0;
}

void TestFormUDP::surveyEntries()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, entries);
    QFETCH(int, wps);
    Start();
    // A first survey fills the lists with an "old" entry, so each row shows that the next reply
    // replaces them, an empty reply included.
    m_engine->SendSiteSurvey(7000);
    Reply(OP_SITE_SURVEY, SurveyEntryBytes(0, "old", "1\0\0", "1\0\0", 1));
    m_engine->SendSiteSurvey(7000);
    Reply(OP_SITE_SURVEY, payload);
    // Both survey replies post result 0, whatever they hold.
    QCOMPARE(m_sink->Take(), (QList<Msg>{{UM_UDP_REPLY, 9, 0}, {UM_UDP_REPLY, 9, 0}}));
    QList<SurveyEntry> list;
    m_engine->GetSurveyList(list);
    QCOMPARE(list.size(), entries);
    QList<SurveyEntry> wpsList;
    // The WPS list keeps only the entries whose WPS byte is set.
    m_engine->GetWpsSurveyList(wpsList);
    QCOMPARE(wpsList.size(), wps);
    if (entries > 0) {
        const SurveyEntry &e = list[0];
        QVERIFY(e.Flag0);
        QCOMPARE(e.Ssid, QByteArray(32, 'A'));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(e.Bssid), 6), Hex("0a0b0c0d0e0f"));
        QCOMPARE(e.Signal, 85);
        QCOMPARE(e.Channel, 11);
        QCOMPARE(e.Encryption, 3);
        QCOMPARE(e.Authentication, 4);
        QCOMPARE(e.Flag47, 1);
        QVERIFY(e.Wps);
    }
    if (entries > 1) {
        QCOMPARE(list[1].Ssid, QByteArray("bee"));
        QCOMPARE(list[1].Signal, 85);
        QCOMPARE(list[1].Channel, 6);
        QVERIFY(!list[1].Flag0 && !list[1].Wps);
    }
}

// SurveyNumber reads a three-character field as a decimal. Leading blanks and trailing NULs are
// allowed, a sign is taken, reading stops at the first non-digit, and no digits give 0.
void TestFormUDP::surveyNumbers_data()
{
    QTest::addColumn<QByteArray>("chars");
    QTest::addColumn<int>("value");
    QTest::newRow("8 5 NUL") << QByteArray("85\0", 3) << 85;
    QTest::newRow("blank 8 5") << QByteArray(" 85") << 85;
    QTest::newRow("three NUL") << QByteArray(3, '\0') << 0;
    QTest::newRow("100") << QByteArray("100") << 100;
    QTest::newRow("sign") << QByteArray("-7x") << -7;
    QTest::newRow("no digits") << QByteArray("abc") << 0;
}

void TestFormUDP::surveyNumbers()
{
    QFETCH(QByteArray, chars);
    QFETCH(int, value);
    QCOMPARE(SurveyNumber(reinterpret_cast<const std::uint8_t *>(chars.constData()), 3), value);
}

void TestFormUDP::stationPin()
{
    Start();
    m_engine->SendStationGetConfig(3000);
    m_log->Mark();
    // The PIN comes as eight characters of text, followed by a result entry that this handler only
    // traces as unknown (TLV=0x91).
    Reply(OP_STATION_GET_CONFIG, TlvText(Tlv::WL_WPS_PIN, "12345670") + Tlv1(Tlv::RESULT, 1));
    QCOMPARE(QByteArray(g_Var.DevicePinText), QByteArray("12345670"));
    // The trace shows the PIN's length and masks every character.
    QVERIFY(m_log->Lines().contains("  AP Client PIN Code = (8) ********"));
    QVERIFY(m_log->Lines().contains("  TLV=0x91"));
    m_engine->SendStationGetConfig(3000);
    // A 15-character PIN is stored cut to 11 characters. The cut-short 0x6C entry after it adds
    // nothing, and the reply still posts result 1.
    Reply(OP_STATION_GET_CONFIG, TlvText(Tlv::WL_WPS_PIN, "123456789012345") + Hex("6c09"));
    QCOMPARE(QByteArray(g_Var.DevicePinText), QByteArray("12345678901"));
    QCOMPARE(m_sink->Take(), (QList<Msg>{{UM_UDP_REPLY, 12, 1}, {UM_UDP_REPLY, 12, 1}}));
}

void TestFormUDP::eventsInAnyState()
{
    Start();
    Login();
    // Events are handled whatever request State holds and leave it alone; the message carries 150
    // and the event's value 3.
    for (int state : {0, 6, 9}) {
        m_engine->State = state;
        Reply(OP_EVENT, Hex("960400000003"));
        QCOMPARE(m_sink->Take(), (QList<Msg>{{UM_UDP_EVENT, 150, 3}}));
        QCOMPARE(m_engine->State, state);
    }
    // A WPS push button wait is running when the next event comes.
    m_engine->SendWPSPBC(10000);
    const int id = m_engine->TimerWait.timerId();
    m_log->Mark();
    // The payload holds a connect time-out entry, a WPS status of -2 and an unknown 0x44 entry.
    // The time-out ends the login and the status is posted.
    Reply(OP_EVENT, Hex("9500 9604fffffffe 4401aa"));
    QCOMPARE(m_log->Lines().mid(m_log->Lines().indexOf("TFormUDP::RecvEvent()")),
             (QByteArrayList{"TFormUDP::RecvEvent()", "  TLVTYPE_OTHER_CONNECTTIMEOUT",
                             "  TLVTYPE_OTHER_WPS_STATUS -2", "  TLV=0x44"}));
    QVERIFY(!m_engine->LoggedIn);
    // Same timer id and State 7: the event neither stopped nor restarted the running wait.
    QCOMPARE(m_engine->TimerWait.timerId(), id);
    QCOMPARE(m_engine->State, 7);
    QCOMPARE(m_sink->Take(), (QList<Msg>{{UM_UDP_EVENT, 150, -2}}));
}

void TestFormUDP::traceOfDatagram()
{
    Start();
    m_engine->SendGetConfig(15000);
    m_log->Mark();
    // An unknown entry with 17 value bytes makes the payload 19 bytes and the datagram 37, which
    // the dump spreads over three lines as 16 + 16 + 5 bytes.
    Reply(OP_GET_CONFIG, Hex("7f11") + QByteArray(17, '\x01'));
    const QByteArrayList lines = m_log->Lines();
    QCOMPARE(lines.value(2), QByteArray("[Rx] 192.168.1.20:5432 size=37"));
    QCOMPARE(lines.value(3), QByteArray("53 57 50 31 32 33 34 35 02 00 11 22 33 44 55 03 "));
    // The dump shows the deciphered bytes, such as the payload length 19 (00 13) and the 0x7F
    // entry, although the reply was enciphered with the password.
    QCOMPARE(lines.value(4), QByteArray("00 13 7F 11 01 01 01 01 01 01 01 01 01 01 01 01 "));
    QCOMPARE(lines.value(5), QByteArray("01 01 01 01 01 "));
    QCOMPARE(lines.value(6), QByteArray("TFormUDP::RecvGetConfig()"));
}

// Keys and PINs never reach the trace, neither in the hex lines nor in the
// field lines: their bytes are masked, their length stays readable.
void TestFormUDP::traceHidesSecrets_data()
{
    // Each row gives an exchange that puts a secret on the wire, the secret itself, and the masked
    // field line the handler must write; the field line is empty where none is checked.
    QTest::addColumn<EngineAction>("exchange");
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<QByteArray>("fieldLine");
    const QByteArray psk = "my passphrase 1";
    QTest::newRow("access point, WPA key") << EngineAction([psk](TFormUDP &e) {
        g_Var.Profile.WL_SECURITY_MODE = 2;
        SetField(g_Var.Profile.WL_WPA_PSK, psk);
        e.SendWlSetting(32000);
    }) << psk << QByteArray();
    QTest::newRow("station, WEP key") << EngineAction([](TFormUDP &e) {
        g_Var.Profile.WL_SECURITY_MODE = 1;
        SetField(g_Var.Profile.WL_WEPKEY, "0a1b2c3d4e");
        e.SendWlStationSetting(32000);
    }) << QByteArray("0a1b2c3d4e") << QByteArray();
    QTest::newRow("WPS PIN") << EngineAction([](TFormUDP &e) {
        g_Var.Profile.WL_WPS_PIN = 31415926;
        e.SendWPSPIN(10000);
    }) << QByteArray("31415926") << QByteArray();
    // Rows that need a reply capture this to use Reply. Here the PIN is four raw bytes, so its
    // field line shows length 4.
    QTest::newRow("unit's PIN in its configuration") << EngineAction([this](TFormUDP &e) {
        e.SendGetConfig(15000);
        Reply(OP_GET_CONFIG, TlvText(Tlv::WL_WPS_PIN, Hex("75bcd15a")));
    }) << Hex("75bcd15a") << QByteArray("  WL_WPS_PIN=(4) ****");
    QTest::newRow("bridge's PIN") << EngineAction([this](TFormUDP &e) {
        e.SendStationGetConfig(3000);
        Reply(OP_STATION_GET_CONFIG, TlvText(Tlv::WL_WPS_PIN, "27182818"));
    }) << QByteArray("27182818") << QByteArray("  AP Client PIN Code = (8) ********");
    // Keys in a unit's reply are masked as well as keys in the program's own requests.
    QTest::newRow("keys a unit sends back") << EngineAction([this](TFormUDP &e) {
        e.SendGetConfig(15000);
        Reply(OP_GET_CONFIG, TlvText(Tlv::WL_WPA_PSK, "unit passphrase") + TlvText(Tlv::WL_WEPKEY, "1234567890"));
    }) << QByteArray("unit passphrase") << QByteArray();
}

void TestFormUDP::traceHidesSecrets()
{
    QFETCH(EngineAction, exchange);
    QFETCH(QByteArray, secret);
    QFETCH(QByteArray, fieldLine);
    Start();
    m_log->Mark();
    exchange(*m_engine);
    const QByteArrayList lines = m_log->Lines();
    const QByteArray all = lines.join('\n');
    // Masked bytes show as asterisk pairs in the dump.
    QVERIFY(all.contains("** ** **"));
    QVERIFY2(!all.contains(secret), all.constData());
    // As hex, also across the line breaks of the dump.
    QByteArray dump;
    // Dump lines end in a blank and field lines do not. Joining only the dump lines rebuilds the
    // hex as one string, where a secret split across a line break would still show.
    for (const QByteArray &line : lines)
        if (line.endsWith(' '))
            dump += line;
    // Upper-case hex with a trailing blank matches the dump's format. The first four bytes alone
    // catch a partly shown secret.
    QVERIFY2(!dump.contains(secret.toHex(' ').toUpper() + ' '), dump.constData());
    QVERIFY2(!dump.contains(secret.left(4).toHex(' ').toUpper() + ' '), dump.constData());
    if (!fieldLine.isEmpty())
        QVERIFY2(lines.contains(fieldLine), all.constData());
}

void TestFormUDP::networkTextIsNoFormat()
{
    Start();
    m_engine->SendDiscover(4000, false);
    // A name full of printf conversions must appear literally in the trace.
    Deliver(UnitDatagram(kUnitA, OP_DISCOVER, TlvText(Tlv::DEV_NAME, "%s%n%x%%"), QByteArray()));
    QVERIFY(m_log->Lines().contains("  DevName=%s%n%x%%"));
}

// Two further sessions beside the wizard's, each with its own unit, key and
// records, over the same sockets: each gets its own unit's replies, and its
// requests carry a client id of its own, so that a unit logged in by one
// session never takes another session's request as its own.
void TestFormUDP::sessionsShareTheSockets()
{
    Start();
    TSessionData a;
    TSessionData b;
    a.Password = QStringLiteral("pass-a");
    b.Password = QStringLiteral("pass-b");
    std::memcpy(a.Unit.Mac, kUnitA, 6);
    std::memcpy(b.Unit.Mac, kUnitB, 6);
    QList<Msg> gotA;
    QList<Msg> gotB;
    // Each session gets its own records through its data and its own message list.
    CUnitSession *sa = NewSession(a, gotA);
    CUnitSession *sb = NewSession(b, gotB);
    sa->SendLogin(5000);
    sb->SendLogin(5000);
    // One interface, so one login datagram per session.
    QCOMPARE(m_wire.Sent.size(), 2);
    const QByteArray idA = m_wire.Sent[0].Bytes.mid(9, 6);
    const QByteArray idB = m_wire.Sent[1].Bytes.mid(9, 6);
    QVERIFY(idA != idB);
    // A further session's id differs from the interface MAC, which stays the wizard's.
    QVERIFY(idA != QByteArray(reinterpret_cast<const char *>(kMacA), 6));
    // The login payload names the session's unit at bytes 2 to 7 and deciphers with that session's
    // password.
    QCOMPARE(RequestPlainPayload(m_wire.Sent[1].Bytes, "pass-b").mid(2, 6),
             QByteArray(reinterpret_cast<const char *>(kUnitB), 6));

    // The replies arrive in the reverse order of the logins and still reach their sessions. The
    // wizard's session stays logged out, and the sink gets nothing.
    Deliver(UnitDatagram(kUnitB, OP_LOGIN, Tlv1(Tlv::RESULT, 1), "pass-b"));
    Deliver(UnitDatagram(kUnitA, OP_LOGIN, Tlv1(Tlv::RESULT, 1), "pass-a"));
    QCOMPARE(gotA, (QList<Msg>{{UM_UDP_REPLY, REQ_LOGIN, 1}}));
    QCOMPARE(gotB, (QList<Msg>{{UM_UDP_REPLY, REQ_LOGIN, 1}}));
    QVERIFY(sa->LoggedIn && sb->LoggedIn && !m_engine->LoggedIn);

    sa->SendGetConfig(15000);
    sb->SendGetConfig(15000);
    Deliver(UnitDatagram(kUnitB, OP_GET_CONFIG, TlvText(Tlv::WL_SSID, "net-b"), "pass-b"));
    Deliver(UnitDatagram(kUnitA, OP_GET_CONFIG, TlvText(Tlv::WL_SSID, "net-a"), "pass-a"));
    // Each configuration lands in its own session's records; the wizard's global record stays
    // empty.
    QCOMPARE(FieldText(a.CurWlConfig.WL_SSID), QByteArray("net-a"));
    QCOMPARE(FieldText(b.CurWlConfig.WL_SSID), QByteArray("net-b"));
    QCOMPARE(FieldText(g_Var.CurWlConfig.WL_SSID), QByteArray());
    QCOMPARE(m_sink->Take(), QList<Msg>{});

    // Our own broadcast, heard back, is no reply.
    m_log->Mark();
    Deliver(m_wire.Sent.constLast().Bytes);
    QVERIFY(m_log->Lines().contains("TFormUDP::ProcRecvData() FAIL received a request"));

    // A session's time-out goes to that session alone.
    sb->SendStationGetConfig(20);
    // The two replies so far plus the time-out.
    QTRY_COMPARE(gotB.size(), 3);
    QCOMPARE(gotB.constLast(), (Msg{UM_UDP_TIMEOUT, REQ_STATION_GET_CONFIG, 0}));
    QCOMPARE(gotA.size(), 2);
    m_engine->DeleteSession(sa);
    m_engine->DeleteSession(sb);
}

// A further session's client id is its own on every interface, and no two
// sessions, no interface of the host and no session's id meet: a unit keys
// its sessions by that id, so a shared id hands one session's setting to
// another session's unit, also one of another program on the PC.
void TestFormUDP::clientIdsAreUnique_data()
{
    QTest::addColumn<QList<TAdapterInfo>>("adapters");
    QTest::addColumn<QList<quint64>>("draws");
    const TAdapterInfo eth0 = MakeAdapter("eth0", 0x0A, {{"192.168.1.10", "255.255.255.0"}});
    // With an empty draws column the engine's own id source is used.
    QTest::newRow("one card") << QList<TAdapterInfo>{eth0} << QList<quint64>{};
    QTest::newRow("two cards with consecutive MACs on one segment")
        << QList<TAdapterInfo>{eth0, MakeAdapter("eth1", 0x0B, {{"192.168.1.11", "255.255.255.0"}})}
        << QList<quint64>{};
    // A locally administered MAC next to the first card's, as a virtual
    // link may have.
    TAdapterInfo near = MakeAdapter("veth0", 0x0B, {{"10.0.0.1", "255.0.0.0"}});
    // A changed middle byte puts the second card's MAC near eth0's without being equal to it.
    near.Mac[3] = 0x5A;
    QTest::newRow("a card with a MAC near the first one's") << QList<TAdapterInfo>{eth0, near} << QList<quint64>{};
    // Draws, low byte first: the first card's MAC, then one id twice.
    QTest::newRow("draws that meet a card and an earlier session")
        << QList<TAdapterInfo>{eth0}
        << QList<quint64>{0x0A0000000002ULL, 0x665544332202ULL, 0x665544332202ULL, 0x776655443302ULL,
                          0x0A0000000002ULL, 0x887766554402ULL, 0x998877665502ULL};
}

void TestFormUDP::clientIdsAreUnique()
{
    QFETCH(QList<TAdapterInfo>, adapters);
    QFETCH(QList<quint64>, draws);
    Start(adapters);
    if (!draws.isEmpty()) {
        // Shared so every copy of the lambda takes from the same shrinking list.
        auto left = std::make_shared<QList<quint64>>(draws);
        // Draws are read low byte first. 0x0A0000000002 gives 02:00:00:00:00:0A, eth0's MAC, and
        // is refused. 0x665544332202 gives the first id 02:22:33:44:55:66, and its repeat is
        // refused as taken; the rest leave four ids in all. Once the list runs out, the source
        // returns 0x1234567890.
        m_engine->SetClientIdSource([left] { return left->isEmpty() ? 0x1234567890ULL : left->takeFirst(); });
    }
    // One interface per adapter, since every address here binds.
    QCOMPARE(m_engine->Interfaces().size(), static_cast<std::size_t>(adapters.size()));
    QList<QByteArray> hostMacs;
    for (const TAdapterInfo &a : adapters)
        hostMacs << QByteArray(reinterpret_cast<const char *>(a.Mac), 6);

    // The wizard's session keeps the interfaces' own MACs.
    m_engine->SendLogin(5000);
    QCOMPARE(m_wire.Sent.size(), adapters.size());
    for (qsizetype i = 0; i < adapters.size(); ++i)
        QCOMPARE(m_wire.Sent[i].Bytes.mid(9, 6), hostMacs[i]);

    std::vector<std::unique_ptr<TSessionData>> data;
    QList<QByteArray> ids;
    // Four further sessions, each id checked against the host MACs and every earlier id.
    for (int n = 0; n < 4; ++n) {
        data.push_back(std::make_unique<TSessionData>());
        CUnitSession *s = m_engine->NewSession(data.back()->Records(), nullptr);
        m_wire.Sent.clear();
        s->SendLogin(5000);
        QCOMPARE(m_wire.Sent.size(), adapters.size());
        const QByteArray id = m_wire.Sent[0].Bytes.mid(9, 6);
        // Every interface's copy carries the same id.
        for (const FakeDatagram &d : m_wire.Sent)
            QCOMPARE(d.Bytes.mid(9, 6), id);
        // The low two bits of byte 0 must read 10.
        QCOMPARE(static_cast<std::uint8_t>(id[0]) & 0x03, 0x02); // locally administered, unicast
        QVERIFY2(!hostMacs.contains(id), id.toHex(':').constData());
        QVERIFY2(!ids.contains(id), id.toHex(':').constData());
        ids << id;
    }
    if (!draws.isEmpty())
        QCOMPARE(ids, (QList<QByteArray>{Hex("022233445566"), Hex("023344556677"), Hex("024455667788"),
                                         Hex("025566778899")}));
}

// The trace of a further session's request shows the id it carried.
void TestFormUDP::traceShowsTheSentClientId()
{
    Start();
    TSessionData d;
    CUnitSession *s = m_engine->NewSession(d.Records(), nullptr);
    m_log->Mark();
    s->SendGetConfig(15000);
    const QByteArrayList lines = m_log->Lines();
    // 21 bytes for get config. The next line is the first dump line, whose bytes 9 to 14 hold the
    // id.
    const qsizetype tx = lines.indexOf("[Tx] size=21");
    QVERIFY(tx >= 0);
    // The trailing blank adds an empty last item, which mid(9, 6) never reaches.
    const QByteArrayList bytes = lines.value(tx + 1).split(' ');
    QCOMPARE(QByteArray::fromHex(bytes.mid(9, 6).join()), m_wire.Sent.constLast().Bytes.mid(9, 6));
}

// Two sessions of one program to the same unit: a reply goes to the session
// whose request it answers, an event to the sessions still open; a finished
// or logged-out session takes nothing.
void TestFormUDP::datagramFindsItsSession_data()
{
    QTest::addColumn<SessionScript>("script");
    QTest::addColumn<QList<Msg>>("toFirst");
    QTest::addColumn<QList<Msg>>("toSecond");
    QTest::addColumn<QByteArray>("ssidFirst");
    QTest::addColumn<QByteArray>("ssidSecond");
    // end is the unit's session end. started and configured carry the status values 3 and 34
    // (0x22), as the expected event messages show.
    const QByteArray end = Hex("9500");
    const QByteArray started = Hex("960400000003");
    const QByteArray configured = Hex("960400000022");
    // The second session logs in, starts a WPS push button and gets its result, then the WPS
    // events arrive. The session end between them produces no message, and the configured event
    // still reaches the second session.
    auto wps = [this, end, started, configured](CUnitSession &second) {
        Login(second);
        second.SendWPSPBC(10000);
        Reply(OP_SET_CONFIG, Tlv1(Tlv::RESULT, 1));
        Reply(OP_EVENT, started);
        Reply(OP_EVENT, end);
        Reply(OP_EVENT, configured);
    };
    // What the second session hears in the WPS rows: its login, the WPS reply and the two status
    // events.
    const QList<Msg> wpsRun{{UM_UDP_REPLY, REQ_LOGIN, 1}, {UM_UDP_REPLY, REQ_WPS_PBC, 1}, {UM_UDP_EVENT, 150, 3},
                            {UM_UDP_EVENT, 150, 34}};
    const QList<Msg> login{{UM_UDP_REPLY, REQ_LOGIN, 1}};
    // The first session is logged out before the WPS, so it hears only its own login.
    QTest::newRow("a probe logged out, WPS runs past the unit's session end")
        << SessionScript([this, wps](CUnitSession &first, CUnitSession &second) {
               Login(first);
               first.SendLogout(0);
               wps(second);
           })
        << login << wpsRun << QByteArray() << QByteArray();
    // End closes the first session without a logout, and the result matches the logout row.
    QTest::newRow("a probe ended without a logout, WPS runs past the unit's session end")
        << SessionScript([this, wps](CUnitSession &first, CUnitSession &second) {
               Login(first);
               first.End();
               wps(second);
           })
        << login << wpsRun << QByteArray() << QByteArray();
    // Two get config waits: the first reply goes to the earlier request (second's), the next to
    // first's, and the third finds no waiting session.
    QTest::newRow("the earlier request is answered first")
        << SessionScript([this](CUnitSession &first, CUnitSession &second) {
               Login(first);
               Login(second);
               second.SendGetConfig(15000);
               first.SendGetConfig(15000);
               Reply(OP_GET_CONFIG, TlvText(Tlv::WL_SSID, "one"));
               Reply(OP_GET_CONFIG, TlvText(Tlv::WL_SSID, "two"));
               Reply(OP_GET_CONFIG, TlvText(Tlv::WL_SSID, "three"));
           })
        << QList<Msg>{{UM_UDP_REPLY, REQ_LOGIN, 1}, {UM_UDP_REPLY, REQ_GET_CONFIG, 1}}
        << QList<Msg>{{UM_UDP_REPLY, REQ_LOGIN, 1}, {UM_UDP_REPLY, REQ_GET_CONFIG, 1}} << QByteArray("two")
        << QByteArray("one");
    // A get config reply passes over first, which waits on a survey, and goes to second.
    QTest::newRow("only the waiting session, also when it is the later one")
        << SessionScript([this](CUnitSession &first, CUnitSession &second) {
               Login(first);
               Login(second);
               first.SendSiteSurvey(7000);
               second.SendGetConfig(15000);
               Reply(OP_GET_CONFIG, TlvText(Tlv::WL_SSID, "one"));
           })
        << login << QList<Msg>{{UM_UDP_REPLY, REQ_LOGIN, 1}, {UM_UDP_REPLY, REQ_GET_CONFIG, 1}} << QByteArray()
        << QByteArray("one");
    // With both sessions logged out, neither the event nor the reply reaches anyone.
    QTest::newRow("both logged out: no one hears the unit")
        << SessionScript([this, started](CUnitSession &first, CUnitSession &second) {
               Login(first);
               Login(second);
               first.SendLogout(0);
               second.SendLogout(0);
               Reply(OP_EVENT, started);
               Reply(OP_GET_CONFIG, TlvText(Tlv::WL_SSID, "one"));
           })
        << login << login << QByteArray() << QByteArray();
    // One payload holding the session end and a status: both sessions are logged out, and both
    // still get the status message.
    QTest::newRow("the unit's session end reaches every open session")
        << SessionScript([this, end, started](CUnitSession &first, CUnitSession &second) {
               Login(first);
               Login(second);
               Reply(OP_EVENT, end + started);
               QVERIFY(!first.LoggedIn);
               QVERIFY(!second.LoggedIn);
           })
        << QList<Msg>{{UM_UDP_REPLY, REQ_LOGIN, 1}, {UM_UDP_EVENT, 150, 3}}
        << QList<Msg>{{UM_UDP_REPLY, REQ_LOGIN, 1}, {UM_UDP_EVENT, 150, 3}} << QByteArray() << QByteArray();
}

void TestFormUDP::datagramFindsItsSession()
{
    QFETCH(SessionScript, script);
    QFETCH(QList<Msg>, toFirst);
    QFETCH(QList<Msg>, toSecond);
    QFETCH(QByteArray, ssidFirst);
    QFETCH(QByteArray, ssidSecond);
    Start();
    TSessionData a;
    TSessionData b;
    // Both sessions point at unit A with g_Var's password, so Reply's datagrams decipher for
    // either; only the routing tells them apart.
    for (TSessionData *d : {&a, &b}) {
        d->Password = g_Var.Password;
        std::memcpy(d->Unit.Mac, kUnitA, 6);
    }
    QList<Msg> gotA;
    QList<Msg> gotB;
    CUnitSession *first = NewSession(a, gotA);
    CUnitSession *second = NewSession(b, gotB);
    // Also when a check fails: the sessions post to the lists above.
    const auto drop = qScopeGuard([this, first, second] {
        m_engine->DeleteSession(first);
        m_engine->DeleteSession(second);
    });
    // Runs the row's exchange; its replies reach interface 0 through the fixture's Reply.
    script(*first, *second);
    // Each list holds exactly the row's messages, in order.
    QCOMPARE(gotA, toFirst);
    QCOMPARE(gotB, toSecond);
    QCOMPARE(FieldText(a.CurWlConfig.WL_SSID), ssidFirst);
    QCOMPARE(FieldText(b.CurWlConfig.WL_SSID), ssidSecond);
    // The wizard's session, never logged in, takes none of it.
    QCOMPARE(m_sink->Take(), QList<Msg>{});
}

// Runs the cases without a GUI application object; the moc include supplies the meta-object code
// for the slots declared in this file.
QTEST_GUILESS_MAIN(TestFormUDP)
#include "tst_uformudp.moc"
