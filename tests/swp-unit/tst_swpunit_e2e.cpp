// The protocol engine against swp-unit, over real UDP inside the namespace
// test bench (tests/netns/bench.sh runs this program in the bench's "pc"
// namespace; the units run in its "lan" namespace).

#include "../support/benchready.h"
#include "../support/fakeudp.h"
#include "../support/logcapture.h"
#include "platform/uipv4text.h"
#include "platform/unetinterfaces.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QSet>
#include <QThread>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Msg = MessageSink::Message;

const std::uint8_t kMacA[6] = {0x02, 0x50, 0x43, 0x00, 0x00, 0x0A};
const std::uint8_t kMacB[6] = {0x02, 0x50, 0x43, 0x00, 0x00, 0x0B};

std::uint32_t Ip(const char *text)
{
    return CIPv4Text::Parse(QString::fromLatin1(text)).value_or(0);
}

// One swp-unit process in the lan namespace.
class UnitProcess
{
public:
    bool Running() const { return m_process.state() == QProcess::Running; }

    bool Start(const QStringList &args)
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/swp-unit");
        m_process.start(QStringLiteral("ip"),
                        QStringList{"netns", "exec", qEnvironmentVariable("SWP_NS_LAN"), program} + args);
        if (!m_process.waitForStarted(5000))
            return false;
        return QTest::qWaitFor([this] { return Output().contains(QLatin1String("listening on")); }, 5000);
    }

    // SIGTERM, as a user's kill would; the unit saves its settings.
    int Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return m_process.exitCode();
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
            return -1;
        }
        Output();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    ~UnitProcess() { Stop(); }

    QString Output()
    {
        m_output += QString::fromUtf8(m_process.readAllStandardOutput() + m_process.readAllStandardError());
        return m_output;
    }

private:
    QProcess m_process;
    QString m_output;
};

} // namespace

class TestSwpUnitE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void discoverTwoUnits();
    void login_data();
    void login();
    void everyGetAndSetKeptAcrossRestart();
    void survey();
    void wpsEvents_data();
    void wpsEvents();
    void wpsJoinsAsBridge();
    void sessionEndEvent();
    void replyPort();
    void replyAddressing_data();
    void replyAddressing();
    void lostLoginReply();
    void lostSetConfigReply();
    void lateReplyIgnored();
    void malformed_data();
    void malformed();
    void refusedSetting();
    void otherFaults_data();
    void otherFaults();
    void survivesGarbage();
    void applyAddress();
    void twoPcInterfaces();
    void fleetDiscovery_data();
    void fleetDiscovery();

private:
    UnitProcess *StartUnit(const QStringList &args);
    QString Config(const QByteArray &json);
    QList<DeviceInfo> Discover();
    // Discovers, selects the unit with `mac` and logs in; returns the result.
    int Login(const std::uint8_t *mac, const char *password);
    // The next message, or {0, 0, 0} after `ms`.
    Msg Next(int ms = 5000);
    // Waits for the next message and checks it.
    bool Expect(unsigned msg, WPARAM code, LPARAM value, int ms = 5000);

    QTemporaryDir m_dir;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<MessageSink> m_sink;
    std::unique_ptr<TFormUDP> m_engine;
    std::vector<std::unique_ptr<UnitProcess>> m_units;
};

void TestSwpUnitE2E::initTestCase()
{
    REQUIRE_BENCH();
}

void TestSwpUnitE2E::init()
{
    m_log = std::make_unique<LogCapture>();
    m_sink = std::make_unique<MessageSink>();
    g_Var.Password = QStringLiteral("kolma");
    m_engine = std::make_unique<TFormUDP>();
    // One discovery request, as most tests here count the datagrams;
    // fleetDiscovery tests the extra rounds.
    m_engine->DiscoveryRounds().SetMaxRounds(1);
}

void TestSwpUnitE2E::cleanup()
{
    // The second pc interface is down unless a test raises it.
    QProcess::execute(QStringLiteral("ip"), {"link", "set", "eth1", "down"});
    m_engine.reset();
    if (QTest::currentTestFailed())
        for (const auto &u : m_units) {
            u->Stop();
            qInfo("swp-unit printed:\n%s", qPrintable(u->Output()));
        }
    m_units.clear();
    m_sink.reset();
    m_log.reset();
}

UnitProcess *TestSwpUnitE2E::StartUnit(const QStringList &args)
{
    m_units.push_back(std::make_unique<UnitProcess>());
    UnitProcess *u = m_units.back().get();
    if (!u->Start(args))
        qWarning("swp-unit did not start: %s", qPrintable(u->Output()));
    return u;
}

QString TestSwpUnitE2E::Config(const QByteArray &json)
{
    static int n = 0;
    const QString path = m_dir.filePath(QStringLiteral("units%1.json").arg(++n));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(json);
    return path;
}

Msg TestSwpUnitE2E::Next(int ms)
{
    return m_sink->Next(ms);
}

bool TestSwpUnitE2E::Expect(unsigned msg, WPARAM code, LPARAM value, int ms)
{
    return m_sink->Expect(msg, code, value, ms);
}

QList<DeviceInfo> TestSwpUnitE2E::Discover()
{
    QList<DeviceInfo> devices;
    if (!m_engine->SendDiscover(600, true) || !Expect(UM_UDP_TIMEOUT, REQ_DISCOVER, 0))
        return devices;
    m_engine->GetDeviceList(devices);
    return devices;
}

int TestSwpUnitE2E::Login(const std::uint8_t *mac, const char *password)
{
    for (const DeviceInfo &d : Discover())
        if (std::memcmp(d.Mac, mac, 6) == 0)
            g_Var.SelectedDevice = d;
    g_Var.Password = QString::fromLatin1(password);
    m_engine->SendLogin(5000);
    const Msg m = Next(6000);
    return m.Msg == UM_UDP_REPLY && m.WParam == REQ_LOGIN ? int(m.LParam) : -1;
}

void TestSwpUnitE2E::discoverTwoUnits()
{
    StartUnit({"--interface", "unit1", "--mac", "02:50:43:00:00:0A", "--name", "unit-a"});
    StartUnit({"--interface", "unit2", "--mac", "02:50:43:00:00:0B", "--name", "unit-b"});
    QList<DeviceInfo> devices = Discover();
    QCOMPARE(devices.size(), 2);
    std::sort(devices.begin(), devices.end(),
              [](const DeviceInfo &a, const DeviceInfo &b) { return std::memcmp(a.Mac, b.Mac, 6) < 0; });
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(devices[0].Mac), 6),
             QByteArray(reinterpret_cast<const char *>(kMacA), 6));
    QCOMPARE(FieldText(devices[0].Name), QByteArray("unit-a"));
    QCOMPARE(devices[0].DeviceIP, Ip("192.168.1.254"));
    QCOMPARE(FieldText(devices[1].Name), QByteArray("unit-b"));
    QCOMPARE(devices[1].DeviceIP, Ip("192.168.1.253"));
    for (const DeviceInfo &d : devices) {
        QCOMPARE(d.LocalIP, Ip("192.168.0.10"));
        QCOMPARE(d.LocalMask, Ip("255.255.255.0"));
    }
}

void TestSwpUnitE2E::login_data()
{
    QTest::addColumn<bool>("unitB");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("result");
    QTest::newRow("right password") << false << QByteArray("kolma") << 1;
    QTest::newRow("wrong password") << false << QByteArray("kolmaa") << 0;
    // Unit B deciphers this one correctly, sees unit A's MAC and stays quiet;
    // unit A reads noise and refuses.
    QTest::newRow("the other unit's password") << false << QByteArray("berry") << 0;
    QTest::newRow("second unit, its password") << true << QByteArray("berry") << 1;
}

void TestSwpUnitE2E::login()
{
    QFETCH(bool, unitB);
    QFETCH(QByteArray, password);
    QFETCH(int, result);
    StartUnit({"--interface", "unit1", "--mac", "02:50:43:00:00:0A"});
    StartUnit({"--interface", "unit2", "--mac", "02:50:43:00:00:0B", "--password", "berry"});
    QCOMPARE(Login(unitB ? kMacB : kMacA, password.constData()), result);
    QCOMPARE(m_engine->LoggedIn, result == 1);
    if (result == 1)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(m_engine->PeerMac), 6),
                 QByteArray(reinterpret_cast<const char *>(unitB ? kMacB : kMacA), 6));
    // Nothing else arrives: the unit that was not asked ignored the request.
    QCOMPARE(Next(700), (Msg{0, 0, 0}));
}

void TestSwpUnitE2E::everyGetAndSetKeptAcrossRestart()
{
    const QString state = m_dir.filePath(QStringLiteral("flash.json"));
    const QStringList args{"--interface", "unit1", "--mac", "02:50:43:00:00:0A", "--state", state,
                           "--apply-delay", "300"};
    UnitProcess *unit = StartUnit(args);
    QCOMPARE(Login(kMacA, "kolma"), 1);

    // The factory settings.
    QVERIFY(m_engine->SendGetConfig(15000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_GET_CONFIG, 1));
    QCOMPARE(g_Var.DeviceMode, DEVICE_AP);
    QCOMPARE(g_Var.CurIPSettings.IP_MODE, 1);
    QCOMPARE(g_Var.CurIPSettings.LAN_IP, Ip("192.168.1.254"));
    QCOMPARE(g_Var.CurIPSettings.LAN_NETMASK, Ip("255.255.255.0"));
    QCOMPARE(g_Var.CurIPSettings.LAN_GATEWAY, Ip("192.168.1.1"));
    QCOMPARE(FieldText(g_Var.CurWlConfig.WL_SSID), QByteArray("QDX-210WA"));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(g_Var.CurWlConfig.WL_CH_LIST)),
             QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b"));
    QCOMPARE(int(g_Var.CurWlConfig.WL_STD_CH), 6);
    QCOMPARE(g_Var.CurWlConfig.WL_SECURITY_MODE, 0);
    QCOMPARE(g_Var.CurWlConfig.WL_DEVICE_PIN, 12345670);

    // A static address.
    g_Var.NewIPSettings = {0, Ip("192.168.1.50"), Ip("255.255.255.0"), Ip("192.168.1.1"), 0, 0};
    QVERIFY(m_engine->SendIPSetting(32000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_IP_SETTING, 1));
    // One the unit refuses (a gateway outside its subnet).
    g_Var.NewIPSettings.LAN_GATEWAY = Ip("10.0.0.1");
    QVERIFY(m_engine->SendIPSetting(32000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_IP_SETTING, 0));

    // Access point settings, WPA then a refused WEP key.
    g_Var.Profile = g_Var.CurWlConfig;
    SetField(g_Var.Profile.WL_SSID, "Harbour");
    g_Var.Profile.WL_STD_CH = 11;
    g_Var.Profile.WL_EXT_CH = 0;
    g_Var.Profile.WL_WIRELESS_MODE = 4;
    g_Var.Profile.WL_SECURITY_MODE = 2;
    g_Var.Profile.WL_WPA_MODE = 1;
    g_Var.Profile.WL_WPA_CIPHER = 1;
    SetField(g_Var.Profile.WL_WPA_PSK, "correct horse battery");
    QVERIFY(m_engine->SendWlSetting(32000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_WL_SETTING, 1));
    WlConfig wep = g_Var.Profile;
    g_Var.Profile.WL_SECURITY_MODE = 1;
    SetField(g_Var.Profile.WL_WEPKEY, "123");
    QVERIFY(m_engine->SendWlSetting(32000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_WL_SETTING, 0));
    g_Var.Profile = wep;

    QVERIFY(m_engine->SendGetConfig(15000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_GET_CONFIG, 1));
    QCOMPARE(g_Var.CurIPSettings.IP_MODE, 0);
    QCOMPARE(g_Var.CurIPSettings.LAN_IP, Ip("192.168.1.50"));
    QCOMPARE(FieldText(g_Var.CurWlConfig.WL_SSID), QByteArray("Harbour"));
    QCOMPARE(int(g_Var.CurWlConfig.WL_STD_CH), 11);
    QCOMPARE(g_Var.CurWlConfig.WL_SECURITY_MODE, 2);
    QCOMPARE(g_Var.CurWlConfig.WL_WPA_MODE, 1);

    // Bridge mode, the station's own PIN, a network to join.
    QVERIFY(m_engine->SendSetMode(28000, DEVICE_WBRIDGE));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_SET_MODE, 1));
    g_Var.DeviceMode = 0;
    QVERIFY(m_engine->SendGetMode(3000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_GET_CONFIG, 1));
    QCOMPARE(g_Var.DeviceMode, DEVICE_WBRIDGE);
    QVERIFY(m_engine->SendStationGetConfig(3000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_STATION_GET_CONFIG, 1));
    QCOMPARE(FieldText(g_Var.DevicePinText), QByteArray("12345670"));
    SetField(g_Var.Profile.WL_SSID, "HomeNet");
    g_Var.Profile.WL_SECURITY_MODE = 2;
    SetField(g_Var.Profile.WL_WPA_PSK, "home sweet home");
    QVERIFY(m_engine->SendWlStationSetting(32000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_WL_STATION_SETTING, 1));

    // The unit keeps all of it across a restart.
    QCOMPARE(unit->Stop(), 0);
    QVERIFY(QFile::exists(state));
    m_engine = std::make_unique<TFormUDP>();
    StartUnit(args);
    QCOMPARE(Login(kMacA, "kolma"), 1);
    QVERIFY(m_engine->SendGetConfig(15000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_GET_CONFIG, 1));
    QCOMPARE(g_Var.DeviceMode, DEVICE_WBRIDGE);
    QCOMPARE(g_Var.CurIPSettings.IP_MODE, 0);
    QCOMPARE(g_Var.CurIPSettings.LAN_IP, Ip("192.168.1.50"));
    QCOMPARE(FieldText(g_Var.CurWlConfig.WL_SSID), QByteArray("HomeNet")); // a bridge reports its network
    QCOMPARE(g_Var.CurWlConfig.WL_SECURITY_MODE, 2);
}

void TestSwpUnitE2E::survey()
{
    StartUnit({"--interface", "unit1", "--mac", "02:50:43:00:00:0A"});
    QCOMPARE(Login(kMacA, "kolma"), 1);
    QVERIFY(m_engine->SendSiteSurvey(7000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_SITE_SURVEY, 0));
    QList<SurveyEntry> all, wps;
    m_engine->GetSurveyList(all);
    m_engine->GetWpsSurveyList(wps);
    QCOMPARE(all.size(), 12);
    QCOMPARE(wps.size(), 5);
    QCOMPARE(all[0].Ssid, QByteArray("HomeNet"));
    QCOMPARE(all[0].Signal, 92);
    QCOMPARE(all[0].Channel, 6);
    QCOMPARE(int(all[0].Encryption), 3);
    QVERIFY(all[0].Wps);
    QCOMPARE(all[8].Ssid, QByteArray()); // a hidden network
    QCOMPARE(all[11].Signal, 9);
}

void TestSwpUnitE2E::wpsEvents_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("pbc");
    QTest::addColumn<QList<int>>("statuses");
    QTest::newRow("push button, success")
        << "success" << true << QList<int>{3, 4, 5, 6, 9, 11, 12, 15, 18, 19, 22, 23, 26, 34};
    QTest::newRow("PIN, failure") << "fail" << false << QList<int>{3, 4, 5, 6, 30, 2};
    QTest::newRow("push button, idle after start") << "idle" << true << QList<int>{3, 1};
    QTest::newRow("PIN, no end status") << "timeout" << false << QList<int>{3, 35, 35, 35};
}

void TestSwpUnitE2E::wpsEvents()
{
    QFETCH(QString, script);
    QFETCH(bool, pbc);
    QFETCH(QList<int>, statuses);
    StartUnit({"--interface", "unit1", "--mac", "02:50:43:00:00:0A", "--wps-script", script});
    QCOMPARE(Login(kMacA, "kolma"), 1);
    g_Var.DeviceMode = DEVICE_AP;
    g_Var.Profile.WL_WPS_PIN = 1234567; // sent as "01234567"
    QVERIFY(pbc ? m_engine->SendWPSPBC(10000) : m_engine->SendWPSPIN(10000));
    QVERIFY(Expect(UM_UDP_REPLY, pbc ? REQ_WPS_PBC : REQ_WPS_PIN, 1));
    QList<int> got;
    for (Msg m = Next(1500); m.Msg != 0; m = Next(1500)) {
        QCOMPARE(m.Msg, unsigned(UM_UDP_EVENT));
        QCOMPARE(m.WParam, WPARAM(EVENT_WPS_STATUS));
        got.append(int(m.LParam));
    }
    QCOMPARE(got, statuses);
}

void TestSwpUnitE2E::wpsJoinsAsBridge()
{
    StartUnit({"--interface", "unit1", "--mac", "02:50:43:00:00:0A", "--mode", "bridge"});
    QCOMPARE(Login(kMacA, "kolma"), 1);
    g_Var.DeviceMode = DEVICE_WBRIDGE;
    SetField(g_Var.Profile.WL_SSID, "Neighbour"); // the network to join, by its own PIN
    QVERIFY(m_engine->SendWPSPIN(10000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_WPS_PIN, 1));
    Msg last{};
    for (Msg m = Next(1500); m.Msg != 0; m = Next(1500))
        last = m;
    QCOMPARE(last, (Msg{UM_UDP_EVENT, EVENT_WPS_STATUS, 34}));
    QVERIFY(m_engine->SendGetConfig(15000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_GET_CONFIG, 1));
    QCOMPARE(FieldText(g_Var.CurWlConfig.WL_SSID), QByteArray("Neighbour"));
    QCOMPARE(g_Var.CurWlConfig.WL_SECURITY_MODE, 2); // as the survey shows it
}

void TestSwpUnitE2E::sessionEndEvent()
{
    StartUnit({"--interface", "unit1", "--mac", "02:50:43:00:00:0A", "--idle-timeout", "600"});
    QCOMPARE(Login(kMacA, "kolma"), 1);
    QVERIFY(QTest::qWaitFor([this] { return !m_engine->LoggedIn; }, 3000));
    QVERIFY(m_log->Lines().contains("  TLVTYPE_OTHER_CONNECTTIMEOUT"));
    QCOMPARE(Next(200), (Msg{0, 0, 0})); // nothing for the page
    // Without a session the unit ignores the request; the page's retry
    // (log in again, repeat) gets the answer.
    QVERIFY(m_engine->SendGetConfig(800));
    QVERIFY(Expect(UM_UDP_TIMEOUT, REQ_GET_CONFIG, 0));
    m_engine->SendLogout(0);
    QVERIFY(m_engine->SendLogin(5000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_LOGIN, 1));
    QVERIFY(m_engine->SendGetConfig(15000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_GET_CONFIG, 1));
}

void TestSwpUnitE2E::replyPort()
{
    UnitProcess *unit = StartUnit({"--interface", "unit1", "--mac", "02:50:43:00:00:0A", "--session-port", "6000"});
    QCOMPARE(Login(kMacA, "kolma"), 1);
    QCOMPARE(m_engine->DevicePort, std::uint16_t(6000));
    QVERIFY(m_engine->SendGetConfig(15000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_GET_CONFIG, 1));
    QVERIFY(unit->Output().contains(QRegularExpression("<- 192.168.0.10:5433 on unit1 port 6000: OP_GET_CONFIG")));
    // The next discovery goes back to 5432.
    QCOMPARE(Discover().size(), 1);
    QCOMPARE(m_engine->DevicePort, std::uint16_t(5432));
}

void TestSwpUnitE2E::replyAddressing_data()
{
    QTest::addColumn<bool>("unicast");
    QTest::newRow("broadcast") << false;
    QTest::newRow("unicast") << true;
}

void TestSwpUnitE2E::replyAddressing()
{
    QFETCH(bool, unicast);
    QStringList args{"--interface", "unit1", "--mac", "02:50:43:00:00:0A"};
    if (unicast)
        args << "--unicast";
    UnitProcess *unit = StartUnit(args);
    QCOMPARE(Login(kMacA, "kolma"), 1);
    QVERIFY(m_engine->SendGetConfig(15000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_GET_CONFIG, 1));
    const QString to = unicast ? QStringLiteral("-> 192.168.0.10:5433") : QStringLiteral("-> 255.255.255.255:5433");
    QCOMPARE(unit->Output().count(to), 3); // discovery, login, get-config
}

void TestSwpUnitE2E::lostLoginReply()
{
    StartUnit({"--interface", "unit1", "--mac", "02:50:43:00:00:0A", "--fault", "drop-first:1@login"});
    Discover();
    QList<DeviceInfo> devices;
    m_engine->GetDeviceList(devices);
    QCOMPARE(devices.size(), 1);
    g_Var.SelectedDevice = devices[0];
    QVERIFY(m_engine->SendLogin(1000));
    QVERIFY(Expect(UM_UDP_TIMEOUT, REQ_LOGIN, 0));
    QVERIFY(m_engine->SendLogin(5000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_LOGIN, 1));
}

void TestSwpUnitE2E::lostSetConfigReply()
{
    StartUnit({"--interface", "unit1", "--mac", "02:50:43:00:00:0A", "--apply-delay", "0", "--fault",
               "drop-first:1@set-config"});
    QCOMPARE(Login(kMacA, "kolma"), 1);
    g_Var.NewIPSettings = {1, 0, 0, 0, 0, 0};
    QVERIFY(m_engine->SendIPSetting(1000));
    QVERIFY(Expect(UM_UDP_TIMEOUT, REQ_IP_SETTING, 0));
    // The pages' retry: log out without waiting, log in, repeat.
    QVERIFY(m_engine->SendLogout(0));
    QVERIFY(!m_engine->LoggedIn);
    QVERIFY(m_engine->SendLogin(5000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_LOGIN, 1));
    QVERIFY(m_engine->SendIPSetting(32000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_IP_SETTING, 1));
}

void TestSwpUnitE2E::lateReplyIgnored()
{
    StartUnit({"--interface", "unit1", "--mac", "02:50:43:00:00:0A", "--fault", "delay:1200@get-config"});
    QCOMPARE(Login(kMacA, "kolma"), 1);
    QVERIFY(m_engine->SendGetConfig(400));
    QVERIFY(Expect(UM_UDP_TIMEOUT, REQ_GET_CONFIG, 0));
    m_log->Mark();
    QVERIFY(QTest::qWaitFor([this] { return m_log->Lines().contains("  ignore data"); }, 3000));
    const QByteArrayList lines = m_log->Lines();
    QCOMPARE(lines.at(lines.indexOf("  ignore data") - 1), QByteArray("TFormUDP::RecvGetConfig()"));
    QCOMPARE(Next(300), (Msg{0, 0, 0}));
}

void TestSwpUnitE2E::malformed_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("logLine");
    QTest::addColumn<bool>("delivered");
    QTest::newRow("short") << "malformed:short" << QByteArray("TFormUDP::ProcRecvData() FAIL length") << false;
    QTest::newRow("bad magic") << "malformed:magic" << QByteArray("TFormUDP::ProcRecvData() FAIL magic word") << false;
    QTest::newRow("bad version") << "malformed:version" << QByteArray("TFormUDP::ProcRecvData() FAIL version")
                                 << false;
    QTest::newRow("wrong total length")
        << "malformed:length" << QByteArray("TFormUDP::ProcRecvData() FAIL total length") << false;
    QTest::newRow("TLV past the payload") << "malformed:tlv" << QByteArray("  not enough bytes in buffer") << true;
    QTest::newRow("another unit's MAC")
        << "second-mac:02:50:43:00:00:0F"
        << QByteArray("TFormUDP::ProcRecvData() FAIL destination address doesn't match") << false;
}

void TestSwpUnitE2E::malformed()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, logLine);
    QFETCH(bool, delivered);
    StartUnit({"--interface", "unit1", "--mac", "02:50:43:00:00:0A", "--fault", fault + "@get-config"});
    QCOMPARE(Login(kMacA, "kolma"), 1);
    m_log->Mark();
    QVERIFY(m_engine->SendGetConfig(800));
    if (delivered)
        QVERIFY(Expect(UM_UDP_REPLY, REQ_GET_CONFIG, 1)); // with the fields before the cut
    else
        QVERIFY(Expect(UM_UDP_TIMEOUT, REQ_GET_CONFIG, 0));
    QVERIFY2(m_log->Lines().contains(logLine), m_log->Lines().join('\n').constData());
}

void TestSwpUnitE2E::refusedSetting()
{
    StartUnit({"--interface", "unit1", "--mac", "02:50:43:00:00:0A", "--fault", "refuse@set-config"});
    QCOMPARE(Login(kMacA, "kolma"), 1);
    g_Var.NewIPSettings = {0, Ip("192.168.1.50"), Ip("255.255.255.0"), Ip("192.168.1.1"), 0, 0};
    QVERIFY(m_engine->SendIPSetting(32000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_IP_SETTING, 0));
    QVERIFY(m_engine->SendGetConfig(15000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_GET_CONFIG, 1));
    QCOMPARE(g_Var.CurIPSettings.IP_MODE, 1); // nothing was applied
}

void TestSwpUnitE2E::otherFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QList<Msg>>("messages");
    QTest::addColumn<QByteArray>("logLine");
    QTest::addColumn<bool>("loggedIn");
    const Msg reply{UM_UDP_REPLY, REQ_GET_CONFIG, 1};
    QTest::newRow("answer twice") << "twice" << QList<Msg>{reply} << QByteArray("  ignore data") << true;
    QTest::newRow("stray WPS status") << "stray-event:3"
                                      << QList<Msg>{{UM_UDP_EVENT, EVENT_WPS_STATUS, 3}, reply}
                                      << QByteArray("  TLVTYPE_OTHER_WPS_STATUS 3") << true;
    QTest::newRow("stray session end") << "stray-event:end" << QList<Msg>{reply}
                                       << QByteArray("  TLVTYPE_OTHER_CONNECTTIMEOUT") << false;
    QTest::newRow("drop all") << "drop-all" << QList<Msg>{{UM_UDP_TIMEOUT, REQ_GET_CONFIG, 0}}
                              << QByteArray("TFormUDP::TimerWaitTimer() 6") << true;
    QTest::newRow("delay within the wait") << "delay:300" << QList<Msg>{reply} << QByteArray("  DEVICE_MODE=0x01")
                                           << true;
}

void TestSwpUnitE2E::otherFaults()
{
    QFETCH(QString, fault);
    QFETCH(QList<Msg>, messages);
    QFETCH(QByteArray, logLine);
    QFETCH(bool, loggedIn);
    StartUnit({"--interface", "unit1", "--mac", "02:50:43:00:00:0A", "--fault", fault + "@get-config"});
    QCOMPARE(Login(kMacA, "kolma"), 1);
    m_log->Mark();
    QVERIFY(m_engine->SendGetConfig(1000));
    QList<Msg> got;
    for (Msg m = Next(1500); m.Msg != 0; m = Next(1500))
        got.append(m);
    QCOMPARE(got, messages);
    QVERIFY2(m_log->Lines().contains(logLine), m_log->Lines().join('\n').constData());
    QCOMPARE(m_engine->LoggedIn, loggedIn);
}

void TestSwpUnitE2E::survivesGarbage()
{
    UnitProcess *unit = StartUnit({"--interface", "unit1", "--mac", "02:50:43:00:00:0A", "--apply-delay", "0"});
    const int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    QVERIFY(sock >= 0);
    const auto closeSocket = qScopeGuard([sock] { ::close(sock); });
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(UNIT_PORT);
    to.sin_addr.s_addr = htonl(Ip("192.168.1.254"));
    auto sendRaw = [&](const QByteArray &datagram) {
        ::sendto(sock, datagram.constData(), static_cast<std::size_t>(datagram.size()), 0,
                 reinterpret_cast<const sockaddr *>(&to), sizeof to);
    };
    const std::uint8_t client[6] = {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0x01};
    auto send = [&](std::uint8_t opcode, QByteArray payload, bool encipher) {
        QByteArray d(static_cast<qsizetype>(HEADER_SIZE), '\0');
        BuildHeader(reinterpret_cast<std::uint8_t *>(d.data()), client, opcode,
                    static_cast<std::uint16_t>(payload.size()));
        if (encipher)
            rc4_crypt(reinterpret_cast<const std::uint8_t *>("kolma"), 5,
                      reinterpret_cast<std::uint8_t *>(payload.data()), static_cast<int>(payload.size()));
        sendRaw(d + payload);
    };
    // A session first, so that every handler sees the noise.
    QByteArray login(128, '\0');
    CTlvWriter w(reinterpret_cast<std::uint8_t *>(login.data()), static_cast<std::size_t>(login.size()));
    w.AddBytes(Tlv::DEV_MAC, kMacA, 6);
    w.AddBytes(Tlv::AUTH_PHRASE, AUTH_PHRASE_TEXT, AUTH_PHRASE_LENGTH);
    send(OP_LOGIN, login.left(static_cast<qsizetype>(w.Length())), true);
    QVERIFY(QTest::qWaitFor([unit] { return unit->Output().contains(QLatin1String("session opened")); }, 3000));

    QRandomGenerator random(4711);
    // Everything but a logout, which would end the session the noise needs.
    const std::uint8_t opcodes[] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const std::uint8_t sessionOpcodes[] = {3, 4, 7, 8, 9};
    auto bytes = [&](int n) {
        QByteArray b(n, '\0');
        for (char &c : b)
            c = static_cast<char>(random.bounded(256));
        return b;
    };
    for (int i = 0; i < 600; ++i) {
        switch (i % 3) {
        case 0: // anything at all
            sendRaw(bytes(random.bounded(0, 80)));
            break;
        case 1: // a sound header over noise, every opcode
            send(opcodes[random.bounded(int(std::size(opcodes)))], bytes(random.bounded(0, 300)), false);
            break;
        default: // TLVs with random types and lengths, enciphered as the unit expects
            QByteArray tlvs;
            for (int t = random.bounded(0, 8); t > 0; --t) {
                const int len = random.bounded(0, 40);
                tlvs += char(random.bounded(256));
                tlvs += char(random.bounded(2) ? len : random.bounded(256));
                tlvs += bytes(len);
            }
            send(sessionOpcodes[random.bounded(int(std::size(sessionOpcodes)))], tlvs, true);
            break;
        }
        if (i % 50 == 0)
            QTest::qWait(20); // let the unit keep up; a full socket queue would only drop datagrams
    }
    QTest::qWait(500);
    QVERIFY(unit->Running());
    // The noise reached the handlers inside the session.
    QVERIFY(unit->Output().count(QLatin1String("setting refused")) > 20);
    // Still a working unit (its settings may have changed: noise can be a valid setting).
    QCOMPARE(Login(kMacA, "kolma"), 1);
    QVERIFY(m_engine->SendGetConfig(15000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_GET_CONFIG, 1));
}

void TestSwpUnitE2E::applyAddress()
{
    StartUnit({"--interface", "unit1", "--mac", "02:50:43:00:00:0A", "--apply-delay", "200", "--apply-address"});
    QCOMPARE(Login(kMacA, "kolma"), 1);
    g_Var.NewIPSettings = {0, Ip("192.168.0.77"), Ip("255.255.255.0"), Ip("192.168.0.1"), 0, 0};
    QVERIFY(m_engine->SendIPSetting(32000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_IP_SETTING, 1));
    // The unit now answers from its new address, in the pc's own subnet.
    const QList<DeviceInfo> devices = Discover();
    QCOMPARE(devices.size(), 1);
    QCOMPARE(devices[0].DeviceIP, Ip("192.168.0.77"));
    // Back to the bench's layout for the tests that follow.
    QCOMPARE(QProcess::execute(QStringLiteral("ip"),
                               {"netns", "exec", qEnvironmentVariable("SWP_NS_LAN"), "sh", "-c",
                                "ip addr flush dev unit1 && ip addr add 192.168.1.254/24 dev unit1 && "
                                "ip route replace 192.168.0.0/24 dev unit1 metric 10 && { ip route del default 2>/dev/null; true; }"}),
             0);
}

void TestSwpUnitE2E::twoPcInterfaces()
{
    QCOMPARE(QProcess::execute(QStringLiteral("ip"), {"link", "set", "eth1", "up"}), 0);
    UnitProcess *unit = StartUnit({"--interface", "unit1", "--mac", "02:50:43:00:00:0A"});
    // Every request leaves through both interfaces; the unit answers each copy.
    QVERIFY(QTest::qWaitFor([] {
        const std::optional<TNetInterface> eth1 = CNetInterfaces::Find(QStringLiteral("eth1"));
        return eth1 && eth1->Has(TNetInterface::Running);
    }, 3000));
    const QList<DeviceInfo> devices = Discover();
    QCOMPARE(m_engine->Interfaces().size(), std::size_t(2));
    QCOMPARE(devices.size(), 1);
    QCOMPARE(unit->Output().count(QLatin1String("-> 255.255.255.255:5433 on unit1: OP_DISCOVER")), 2);
    g_Var.SelectedDevice = devices[0];
    m_log->Mark();
    QVERIFY(m_engine->SendLogin(5000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_LOGIN, 1));
    QVERIFY(QTest::qWaitFor([this] { return m_log->Lines().contains("  ignore data"); }, 2000));
    QTRY_COMPARE(unit->Output().count(QLatin1String("session opened for")), 2);
    QVERIFY(m_engine->SendGetConfig(15000));
    QVERIFY(Expect(UM_UDP_REPLY, REQ_GET_CONFIG, 1));
    QCOMPARE(Next(500), (Msg{0, 0, 0}));
}

// 300 units in one process answer every discovery at once, as units on a
// switch do, into the stock receive buffer (212 992 bytes, what a user who
// may not raise it gets) of a process that is busy while the burst arrives.
// With the one request some units are lost; the rounds find every unit, in
// each of five discoveries, one record per MAC.
void TestSwpUnitE2E::fleetDiscovery_data()
{
    QTest::addColumn<int>("maxRounds");
    QTest::newRow("one request loses units") << 1;
    QTest::newRow("rounds find every unit") << CDiscoveryRounds::DefaultMaxRounds;
}

void TestSwpUnitE2E::fleetDiscovery()
{
    QFETCH(int, maxRounds);
    constexpr int Units = 300;
    constexpr int StockReceiveBuffer = 212992;
    m_log.reset(); // no trace, as the program usually runs
    CUDPSocket::SetReceiveBufferCap(StockReceiveBuffer);
    const auto uncap = qScopeGuard([] { CUDPSocket::SetReceiveBufferCap(0); });
    UnitProcess *unit = StartUnit({"--units", QString::number(Units), "--quiet", "--interface", "unit1"});
    QVERIFY(unit->Running());
    m_engine->DiscoveryRounds().SetMaxRounds(maxRounds);
    const auto dropped = [this] {
        std::uint64_t n = 0;
        for (const auto &socket : m_engine->Interfaces())
            n += socket->Dropped();
        return n;
    };
    for (int run = 0; run < 5; ++run) {
        QVERIFY(m_engine->SendDiscover(4000, true));
        QVERIFY(m_engine->Interfaces().front()->ReceiveBuffer() <= StockReceiveBuffer);
        // Busy (a plan starting, the window painting) until the burst has
        // overrun the buffer: the loss is real in every run.
        QElapsedTimer busy;
        busy.start();
        while (dropped() == 0 && busy.elapsed() < 30000)
            QThread::msleep(5);
        QVERIFY2(dropped() > 0, "the burst never filled the receive buffer");
        // Then an event loop as the program runs one (QTest's waits sleep
        // between their rounds of events, a busy process of their own).
        QEventLoop loop;
        connect(&m_engine->TimerWait, &QTimer::timeout, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (m_engine->State == REQ_DISCOVER)
            loop.exec();
        QVERIFY(Expect(UM_UDP_TIMEOUT, REQ_DISCOVER, 0, 15000));
        QList<DeviceInfo> devices;
        m_engine->GetDeviceList(devices);
        QSet<QByteArray> macs;
        for (const DeviceInfo &d : std::as_const(devices))
            macs.insert(QByteArray(reinterpret_cast<const char *>(d.Mac), 6));
        QCOMPARE(macs.size(), devices.size());
        if (maxRounds == 1) {
            QVERIFY2(devices.size() < Units, "one request found every unit: nothing to mend");
            QCOMPARE(m_engine->DiscoveryRounds().Rounds(), 1);
            return;
        }
        qInfo("run %d: %d units, %d rounds, %llu dropped", run, int(devices.size()),
              m_engine->DiscoveryRounds().Rounds(),
              static_cast<unsigned long long>(m_engine->DiscoveryRounds().Dropped()));
        QCOMPARE(devices.size(), Units);
        QVERIFY(m_engine->DiscoveryRounds().Rounds() > 1);
    }
}

QTEST_GUILESS_MAIN(TestSwpUnitE2E)
#include "tst_swpunit_e2e.moc"
