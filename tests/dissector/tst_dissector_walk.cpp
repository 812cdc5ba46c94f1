// The Wireshark dissector (tools/dissector/swp.lua) on captures of a whole
// walk: the protocol engine, as the wizard's pages drive it, against swp-unit
// over real UDP inside the namespace bench (tests/netns/bench.sh runs this
// program in the bench's "pc" namespace; the unit runs in its "lan"
// namespace). The unit writes the capture (--pcap); the engine's debug log,
// turned into a capture by swp-log2pcap, must hold the same datagrams.
//
// tshark refuses nothing as root with -X lua_script (it only warns), and the
// tests point WIRESHARK_CONFIG_DIR at an empty folder so that the settings
// of whoever runs them stay out.

#include "../support/benchready.h"
#include "../support/fakeudp.h"

#include "app/udebug.h"
#include "platform/uipv4text.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Msg = MessageSink::Message;

const char kPassword[] = "kolma";
const QString kUnitMac = QStringLiteral("02:50:43:00:00:0a");
// A hidden network and a name that fills all 32 bytes of its entry.
const char kUnitConfig[] = R"({"units": [{"wpsPin": 12345670, "survey": [
    {"ssid": "home", "bssid": "00:1A:2B:00:00:02", "signal": 90, "channel": 6, "encryption": 3,
     "authentication": 3, "wps": true},
    {"ssid": "", "bssid": "00:1A:2B:00:00:04", "signal": 33, "channel": 11, "encryption": 0, "authentication": 0},
    {"ssid": "abcdefghijklmnopqrstuvwxyz012345", "bssid": "00:1A:2B:00:00:05", "signal": 5, "channel": 13,
     "encryption": 2, "authentication": 2}]}]})";
const QList<int> kWpsStatuses{3, 4, 5, 6, 9, 11, 12, 15, 18, 19, 22, 23, 26, 34};

std::uint32_t Ip(const char *text)
{
    return CIPv4Text::Parse(QString::fromLatin1(text)).value_or(0);
}

} // namespace

class TestDissectorWalk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void fields_data();
    void fields();
    void everyPacketDissects_data();
    void everyPacketDissects();
    void wrongPassword();
    void logMatchesCapture();

private:
    bool Walk(QString *why);
    // The next posted message, or {0, 0, 0} after ms.
    Msg Next(int ms = 5000);
    bool Expect(unsigned msg, WPARAM code, LPARAM value, int ms = 5000);
    // tshark with the dissector over a capture; standard error is kept apart.
    QString Tshark(const QString &pcap, const QString &passwords, const QStringList &args, QString *errors = nullptr);
    // One line per packet that passes the display filter, the fields
    // separated by tabs.
    QStringList Fields(const QString &pcap, const QString &passwords, const QString &filter,
                       const QStringList &fields);

    // The fields each filter of fields_data() asks for, and what tshark gave
    // (filter and field joined by a tab): one run per filter.
    QHash<QString, QStringList> m_fieldsOfFilter;
    QHash<QString, QString> m_fieldValues;
    QTemporaryDir m_dir;
    QString m_unitPcap;
    QString m_logPcap;
    QString m_plainLogPcap;
    std::unique_ptr<MessageSink> m_sink;
    std::unique_ptr<TFormUDP> m_engine;
};

void TestDissectorWalk::initTestCase()
{
    REQUIRE_BENCH();
    QProcess version;
    version.start(QStringLiteral("tshark"), {QStringLiteral("--version")});
    QVERIFY2(version.waitForFinished(30000) && version.exitCode() == 0, "tshark is missing (make test installs it)");
    qputenv("WIRESHARK_CONFIG_DIR", m_dir.filePath(QStringLiteral("wireshark")).toLocal8Bit());
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("wireshark"))));
    QString why;
    QVERIFY2(Walk(&why), qPrintable(why));
}

// SWP_DISSECTOR_KEEP=DIR keeps the captures and the debug log of the walk
// there, for a look in Wireshark.
void TestDissectorWalk::cleanupTestCase()
{
    if (const QString keep = qEnvironmentVariable("SWP_DISSECTOR_KEEP"); !keep.isEmpty() && QDir().mkpath(keep))
        for (const char *name : {"unit.pcap", "log.pcap", "log-plain.pcap", "wizard.Log"})
            QFile::copy(m_dir.filePath(QLatin1String(name)), QDir(keep).filePath(QLatin1String(name)));
    m_engine.reset();
    m_sink.reset();
}

Msg TestDissectorWalk::Next(int ms)
{
    return m_sink->Next(ms);
}

bool TestDissectorWalk::Expect(unsigned msg, WPARAM code, LPARAM value, int ms)
{
    return m_sink->Expect(msg, code, value, ms);
}

// What the wizard's pages ask of a unit in one visit: find it, log in, read
// its settings, give it a static address and a WPA access point, read them
// back, make it a bridge, survey, read its PIN, join a network by WPS with its
// status events, log out. The session moves to port 6000 at login.
bool TestDissectorWalk::Walk(QString *why)
{
    m_unitPcap = m_dir.filePath(QStringLiteral("unit.pcap"));
    const QString program = m_dir.filePath(QStringLiteral("wizard"));
    {
        QFile log(program + QStringLiteral(".Log"));
        if (!log.open(QIODevice::WriteOnly)) {
            *why = QStringLiteral("cannot create the debug log");
            return false;
        }
    }
    g_Debug.Open(program);

    const QString config = m_dir.filePath(QStringLiteral("unit.json"));
    {
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly) || f.write(kUnitConfig) != qint64(sizeof kUnitConfig - 1)) {
            *why = QStringLiteral("cannot write the unit's configuration");
            return false;
        }
    }
    QProcess unit;
    unit.setProcessChannelMode(QProcess::MergedChannels);
    unit.start(QStringLiteral("ip"), {"netns", "exec", qEnvironmentVariable("SWP_NS_LAN"),
                                      QCoreApplication::applicationDirPath() + QStringLiteral("/swp-unit"),
                                      "--interface", "unit1", "--mac", kUnitMac, "--session-port", "6000",
                                      "--apply-delay", "100", "--wps-script", "success", "--config", config,
                                      "--pcap", m_unitPcap});
    QByteArray output;
    const bool listening = unit.waitForStarted(5000) && QTest::qWaitFor([&] {
        output += unit.readAll();
        return output.contains("listening on");
    }, 5000);
    auto fail = [&](const QString &what) {
        unit.terminate();
        unit.waitForFinished(5000);
        g_Debug.Close();
        *why = what + QStringLiteral("\nswp-unit printed:\n") + QString::fromUtf8(output + unit.readAll());
        return false;
    };
    if (!listening)
        return fail(QStringLiteral("swp-unit did not start"));

    m_sink = std::make_unique<MessageSink>();
    m_engine = std::make_unique<TFormUDP>();
    // One discovery request, so that the rows can name the one reply.
    m_engine->DiscoveryRounds().SetMaxRounds(1);
    if (!m_engine->SendDiscover(600, true) || !Expect(UM_UDP_TIMEOUT, REQ_DISCOVER, 0))
        return fail(QStringLiteral("discovery"));
    QList<DeviceInfo> devices;
    m_engine->GetDeviceList(devices);
    if (devices.size() != 1)
        return fail(QStringLiteral("%1 units found").arg(devices.size()));
    g_Var.SelectedDevice = devices.first();
    g_Var.Password = QString::fromLatin1(kPassword);
    const bool ok =
        m_engine->SendLogin(5000) && Expect(UM_UDP_REPLY, REQ_LOGIN, 1) && m_engine->SendGetConfig(15000)
        && Expect(UM_UDP_REPLY, REQ_GET_CONFIG, 1)
        && (g_Var.NewIPSettings = {0, Ip("192.168.1.50"), Ip("255.255.255.0"), Ip("192.168.1.2"), 0, 0},
            m_engine->SendIPSetting(32000))
        && Expect(UM_UDP_REPLY, REQ_IP_SETTING, 1)
        && (g_Var.Profile = g_Var.CurWlConfig, SetField(g_Var.Profile.WL_SSID, "Harbour"),
            g_Var.Profile.WL_STD_CH = 6, g_Var.Profile.WL_EXT_CH = 2, g_Var.Profile.WL_WIRELESS_MODE = 9,
            g_Var.Profile.WL_SECURITY_MODE = 2, g_Var.Profile.WL_WPA_MODE = 1, g_Var.Profile.WL_WPA_CIPHER = 1,
            SetField(g_Var.Profile.WL_WPA_PSK, "correct horse battery"), m_engine->SendWlSetting(32000))
        && Expect(UM_UDP_REPLY, REQ_WL_SETTING, 1) && m_engine->SendGetConfig(15000)
        && Expect(UM_UDP_REPLY, REQ_GET_CONFIG, 1) && m_engine->SendSetMode(28000, DEVICE_WBRIDGE)
        && Expect(UM_UDP_REPLY, REQ_SET_MODE, 1) && m_engine->SendGetMode(3000)
        && Expect(UM_UDP_REPLY, REQ_GET_CONFIG, 1) && m_engine->SendSiteSurvey(7000)
        && Expect(UM_UDP_REPLY, REQ_SITE_SURVEY, 0) && m_engine->SendStationGetConfig(3000)
        && Expect(UM_UDP_REPLY, REQ_STATION_GET_CONFIG, 1)
        && (SetField(g_Var.Profile.WL_SSID, "HomeNet"), m_engine->SendWPSPIN(10000))
        && Expect(UM_UDP_REPLY, REQ_WPS_PIN, 1);
    if (!ok)
        return fail(QStringLiteral("the walk stopped"));
    QList<int> statuses;
    for (Msg m = Next(1500); m.Msg == UM_UDP_EVENT; m = Next(1500))
        statuses << int(m.LParam);
    if (statuses != kWpsStatuses)
        return fail(QStringLiteral("unexpected WPS statuses"));
    // The pages never wait for a logout's reply; the capture still holds it.
    m_engine->SendLogout(0);
    QTest::qWait(500);
    m_engine.reset();
    unit.terminate();
    unit.waitForFinished(5000);
    g_Debug.Close();

    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/swp-log2pcap");
    m_logPcap = m_dir.filePath(QStringLiteral("log.pcap"));
    m_plainLogPcap = m_dir.filePath(QStringLiteral("log-plain.pcap"));
    if (QProcess::execute(tool, {program + QStringLiteral(".Log"), m_logPcap, "--password", kPassword}) != 0
        || QProcess::execute(tool, {program + QStringLiteral(".Log"), m_plainLogPcap}) != 0) {
        *why = QStringLiteral("swp-log2pcap failed");
        return false;
    }
    return true;
}

QString TestDissectorWalk::Tshark(const QString &pcap, const QString &passwords, const QStringList &args,
                                  QString *errors)
{
    QProcess p;
    p.start(QStringLiteral("tshark"),
            QStringList{"-n", "-X", QStringLiteral("lua_script:" SWP_DISSECTOR_LUA), "-o",
                        QStringLiteral("swp.passwords:") + passwords, "-r", pcap}
                + args);
    p.waitForFinished(60000);
    if (errors)
        *errors = QString::fromUtf8(p.readAllStandardError());
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qWarning("tshark failed: %s", qPrintable(QString::fromUtf8(p.readAllStandardError())));
    return out;
}

QStringList TestDissectorWalk::Fields(const QString &pcap, const QString &passwords, const QString &filter,
                                      const QStringList &fields)
{
    QStringList args{"-Y", filter, "-T", "fields"};
    for (const QString &f : fields)
        args << "-e" << f;
    return Tshark(pcap, passwords, args).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestDissectorWalk::fields_data()
{
    const auto addRow = [this](const QString &name, const QString &filter, const QString &field,
                               const QString &expected) {
        QTest::newRow(qPrintable(name)) << filter << field << expected;
        m_fieldsOfFilter[filter] << field;
    };
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("field");
    // The field's value in every packet that passes the filter, joined by "|".
    QTest::addColumn<QString>("expected");
    const QString request = QStringLiteral("swp.direction == \"Request\" && ");
    const QString reply = QStringLiteral("swp.direction == \"Reply\" && ");
    addRow("discovery: unit name", reply + "swp.opcode == 0", "swp.dev_name", "QDX-210WA");
    addRow("discovery: unit MAC", reply + "swp.opcode == 0", "swp.mac", kUnitMac);
    addRow("login: unit named", request + "swp.opcode == 1", "swp.dev_mac", kUnitMac);
    addRow("login: key found by the phrase", request + "swp.opcode == 1", "swp.key", "password \"kolma\"");
    addRow("login: phrase", request + "swp.opcode == 1",
           "swp.auth_phrase",
           "Ozneg zghshb mlifznjbb qbhyam. Gosxp CUUPQ text sent to the unit; never shown to any users.");
    addRow("login: result", reply + "swp.opcode == 1", "swp.result", "1");
    addRow("login: session port", reply + "swp.opcode == 1", "swp.port", "6000");
    addRow("later requests on the session port", request + "swp.opcode == 3 && swp.config_query == 0",
           "udp.dstport", "6000|6000");
    addRow("config read: factory DHCP", reply + "swp.opcode == 3 && swp.lan_ip == 192.168.1.254", "swp.ip_mode", "1");
    addRow("config read: channel list", reply + "swp.opcode == 3 && swp.lan_ip == 192.168.1.254",
           "swp.wl_ch_list", "1 2 3 4 5 6 7 8 9 10 11");
    addRow("config read: device PIN", reply + "swp.opcode == 3 && swp.lan_ip == 192.168.1.254",
           "swp.wl_wps_pin_number", "12345670");
    addRow("config read: access point", reply + "swp.opcode == 3 && swp.lan_ip == 192.168.1.254",
           "swp.device_mode", "1");
    const QString ip = request + "swp.opcode == 4 && swp.ip_mode";
    addRow("IP setting: mode", ip, "swp.ip_mode", "0");
    addRow("IP setting: address", ip, "swp.lan_ip", "192.168.1.50");
    addRow("IP setting: mask", ip, "swp.lan_netmask", "255.255.255.0");
    addRow("IP setting: gateway", ip, "swp.lan_gateway", "192.168.1.2");
    addRow("IP setting: accepted", reply + "swp.opcode == 4", "swp.result", "1|1|1|1");
    const QString wireless = request + "swp.opcode == 4 && swp.wl_security_mode";
    addRow("wireless: SSID", wireless, "swp.wl_ssid", "Harbour");
    addRow("wireless: channel", wireless, "swp.wl_std_ch", "6");
    addRow("wireless: extension channel", wireless, "swp.wl_ext_ch", "2");
    addRow("wireless: mode", wireless, "swp.wl_wireless_mode", "9");
    addRow("wireless: security", wireless, "swp.wl_security_mode", "2");
    addRow("wireless: WPA mode", wireless, "swp.wl_wpa_mode", "1");
    addRow("wireless: cipher", wireless, "swp.wl_wpa_cipher", "1");
    addRow("wireless: pass phrase", wireless, "swp.wl_wpa_psk", "correct horse battery");
    addRow("read back: address", reply + "swp.opcode == 3 && swp.wl_ssid == \"Harbour\"",
           "swp.lan_ip", "192.168.1.50");
    addRow("mode change", request + "swp.opcode == 4 && swp.device_mode", "swp.device_mode", "2");
    addRow("mode read", request + "swp.opcode == 3 && swp.device_mode", "swp.device_mode", "0");
    addRow("mode read back", reply + "swp.opcode == 3 && swp.device_mode == 2", "swp.device_mode", "2");
    const QString survey = reply + "swp.opcode == 7";
    addRow("survey: names", survey, "swp.survey.ssid", "home,,abcdefghijklmnopqrstuvwxyz012345");
    addRow("survey: BSSIDs", survey, "swp.survey.bssid", "00:1a:2b:00:00:02,00:1a:2b:00:00:04,00:1a:2b:00:00:05");
    addRow("survey: signals", survey, "swp.survey.signal", "90,33,5");
    addRow("survey: channels", survey, "swp.survey.channel", "6,11,13");
    addRow("survey: encryption", survey, "swp.survey.encryption", "3,0,2");
    addRow("survey: authentication", survey, "swp.survey.authentication", "3,0,2");
    addRow("survey: WPS", survey, "swp.survey.wps", "1,0,0");
    addRow("station config: PIN", reply + "swp.opcode == 8", "swp.wl_wps_pin", "12345670");
    addRow("WPS PIN as bridge: network", request + "swp.opcode == 4 && swp.wl_wps_pin", "swp.wl_wps_pin", "HomeNet");
    QStringList statuses;
    for (int s : kWpsStatuses)
        statuses << QString::number(s);
    addRow("WPS events", "swp.opcode == 6", "swp.wps_status", statuses.join(QLatin1Char('|')));
    addRow("logout", reply + "swp.opcode == 2", "swp.result", "1");
}

// Each value the walk sent or the unit answered, read back field by field.
void TestDissectorWalk::fields()
{
    QFETCH(QString, filter);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const QString key = filter + QLatin1Char('\t') + field;
    if (!m_fieldValues.contains(key)) {
        const QStringList fields = m_fieldsOfFilter.value(filter);
        QList<QStringList> values(fields.size());
        for (const QString &line : Fields(m_unitPcap, QString::fromLatin1(kPassword), filter, fields)) {
            const QStringList cells = line.split(QLatin1Char('\t'));
            for (qsizetype i = 0; i < fields.size(); ++i)
                values[i] << cells.value(i);
        }
        for (qsizetype i = 0; i < fields.size(); ++i)
            m_fieldValues.insert(filter + QLatin1Char('\t') + fields[i], values[i].join(QLatin1Char('|')));
    }
    QCOMPARE(m_fieldValues.value(key), expected);
}

void TestDissectorWalk::everyPacketDissects_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("unit's capture") << "unit";
    QTest::newRow("debug log, enciphered again") << "log";
    QTest::newRow("debug log, plain payloads") << "plain";
}

// Every datagram of the walk is read by the dissector, with the password's
// key, without a Lua error or an expert note.
void TestDissectorWalk::everyPacketDissects()
{
    QFETCH(QString, which);
    const QString pcap = which == QLatin1String("unit") ? m_unitPcap
                         : which == QLatin1String("log") ? m_logPcap
                                                         : m_plainLogPcap;
    const QString password = QString::fromLatin1(kPassword);
    const QStringList frames = Fields(pcap, password, QStringLiteral("frame"), {"frame.number"});
    QVERIFY(frames.size() > 30);
    QCOMPARE(Fields(pcap, password, QStringLiteral("swp"), {"frame.number"}), frames);
    QCOMPARE(Fields(pcap, password, QStringLiteral("_ws.expert || _ws.malformed"), {"frame.number"}), {});
    QString errors;
    const QString text = Tshark(pcap, password, {"-V"}, &errors);
    QVERIFY2(!text.contains(QLatin1String("Lua Error")) && !errors.contains(QLatin1String("Lua")),
             qPrintable(errors));
    const QString expectedKey =
        which == QLatin1String("plain") ? QStringLiteral("none (plain text") : QStringLiteral("password \"kolma\"");
    const QStringList keys =
        Fields(pcap, password, QStringLiteral("swp.opcode != 0 && swp.length > 0"), {"swp.key"});
    QVERIFY(!keys.isEmpty());
    for (const QString &key : keys)
        QVERIFY2(key.startsWith(expectedKey), qPrintable(key));
}

// With a password that is not the unit's, the payloads stay enciphered, with
// a note, and nothing fails.
void TestDissectorWalk::wrongPassword()
{
    const QString wrong = QStringLiteral("kolmb");
    QString errors;
    const QString text = Tshark(m_unitPcap, wrong, {"-V"}, &errors);
    QVERIFY2(!text.contains(QLatin1String("Lua Error")) && !errors.contains(QLatin1String("Lua")),
             qPrintable(errors));
    const QStringList enciphered =
        Fields(m_unitPcap, wrong, QStringLiteral("swp.opcode != 0 && swp.length > 0"),
               {"swp.enciphered", "swp.key", "swp.wl_ssid", "_ws.expert.message"});
    QVERIFY(enciphered.size() > 20);
    for (const QString &row : enciphered) {
        const QStringList cells = row.split(QLatin1Char('\t'));
        QCOMPARE(cells.size(), 4);
        QVERIFY2(!cells[0].isEmpty() && cells[1].isEmpty() && cells[2].isEmpty(), qPrintable(row));
        QVERIFY2(cells[3].contains(QLatin1String("add the unit's password")), qPrintable(row));
    }
    // Discovery travels in plain text and still reads.
    QCOMPARE(Fields(m_unitPcap, wrong, QStringLiteral("swp.opcode == 0 && swp.dev_name"), {"swp.dev_name"}),
             QStringList{QStringLiteral("QDX-210WA")});
}

// The debug log of the walk, as a capture, holds the datagrams the unit saw,
// in the same order: byte for byte once enciphered again, but for the values
// the wizard keeps out of its log (keys and PINs), whose TLVs keep their type
// and length.
void TestDissectorWalk::logMatchesCapture()
{
    const QString password = QString::fromLatin1(kPassword);
    const QString noSecrets = QStringLiteral("swp && !(swp.tlv.type == 0x63 || swp.tlv.type == 0x6a "
                                             "|| swp.tlv.type == 0x6c)");
    const QStringList bytes{"udp.srcport", "udp.dstport", "udp.payload"};
    const QStringList unit = Fields(m_unitPcap, password, noSecrets, bytes);
    QVERIFY(unit.size() > 30);
    QCOMPARE(Fields(m_logPcap, password, noSecrets, bytes), unit);
    const QStringList shape{"udp.srcport", "udp.dstport", "swp.mac", "swp.opcode", "swp.length", "swp.tlv.type",
                            "swp.tlv.length"};
    QCOMPARE(Fields(m_logPcap, password, QStringLiteral("swp"), shape),
             Fields(m_unitPcap, password, QStringLiteral("swp"), shape));
}

QTEST_GUILESS_MAIN(TestDissectorWalk)
#include "tst_dissector_walk.moc"
