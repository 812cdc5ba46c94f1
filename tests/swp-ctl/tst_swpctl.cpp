// swp-ctl as a user runs it: the built program, in the bench's "pc"
// namespace, against swp-unit processes in "lan".
#include "../support/benchready.h"
#include "../support/testshard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <tuple>

namespace {

struct TRun
{
    int Exit = -1;
    QByteArray Out;
    QByteArray Err;
    QJsonObject Json() const { return QJsonDocument::fromJson(Out).object(); }
};

QString Mac(int i)
{
    return QStringLiteral("02:50:43:00:01:%1").arg(i, 2, 10, QLatin1Char('0'));
}

QJsonObject Unit(const QString &mac, const QString &name, const QJsonObject &more = {})
{
    QJsonObject u{{QStringLiteral("mac"), mac}, {QStringLiteral("name"), name},
                  {QStringLiteral("password"), QStringLiteral("kolma")}};
    for (auto it = more.begin(); it != more.end(); ++it)
        u.insert(it.key(), it.value());
    return u;
}

const QJsonObject StaticIp{{QStringLiteral("dhcp"), false},
                           {QStringLiteral("address"), QStringLiteral("192.168.1.60")},
                           {QStringLiteral("netmask"), QStringLiteral("255.255.255.0")},
                           {QStringLiteral("gateway"), QStringLiteral("192.168.1.1")}};

} // namespace

class TestSwpCtl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { SKIP_OTHER_SHARDS(); }
    void cleanup();
    void help_data();
    void help();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void discoverAndShow();
    void doctor_data();
    void doctor();
    void survey();
    void setReadsBack();
    void settingRetriedThroughFreshLogin();
    void unansweredReadAskedAgain_data();
    void unansweredReadAskedAgain();
    void exitStatuses_data();
    void exitStatuses();
    void wpsPrintsStatus();
    void applyTwentyUnits();
    void applyThreeHundredUnits();
    void planRefused_data();
    void planRefused();
    void wirelessModeAsThePages_data();
    void wirelessModeAsThePages();
    void securityNotNamed_data();
    void securityNotNamed();
    void secretsSentOnRequest_data();
    void secretsSentOnRequest();
    void joinTakesTheAccessPointsSecurity_data();
    void joinTakesTheAccessPointsSecurity();
    void wpsCourseAsThePage_data();
    void wpsCourseAsThePage();
    void jsonAloneOnStdout_data();
    void jsonAloneOnStdout();
    void networkTextEscaped_data();
    void networkTextEscaped();
    void sentIsWhatWasAcknowledged_data();
    void sentIsWhatWasAcknowledged();
    void wpsPinAsASecret_data();
    void wpsPinAsASecret();
    void twoProcessesAtOnce();
    void twoCardsOnOneSegment();

private:
    void StartUnits(const QJsonArray &units, const QStringList &options = {});
    void StopUnits();
    TRun Ctl(const QStringList &args, const QString &password = QStringLiteral("kolma"),
             const QByteArray &key = QByteArray(), const QMap<QString, QString> &env = {});
    // Started, not waited for; Finish() collects it.
    std::unique_ptr<QProcess> StartCtl(const QStringList &args, const QString &password = QStringLiteral("kolma"),
                                       const QByteArray &key = QByteArray(), const QMap<QString, QString> &env = {});
    static TRun Finish(QProcess &p);
    // The client ids a unit opened sessions for, in order.
    QStringList SessionsOpened(const QString &mac) const;
    // The unit's settings as swp-unit keeps them.
    QJsonObject UnitState(const QString &mac) const;
    // A plan with one password file for all; its path.
    QString WritePlan(const QJsonArray &units);
    QString UnitLog() const;
    // A file in the test's folder; its path.
    QString WriteFile(const QString &name, const QByteArray &bytes);
    // Requests of that kind the unit took (not the ones it ignored as
    // another unit's).
    int Received(const QString &mac, const char *opcode) const;

    // For runs that wait out swp-ctl's own time-outs (lost replies, deaf
    // units) rather than the unit: the same waits at a fifth. Their discovery
    // wait shrinks with them, so such runs ask for 5 s (1 s).
    const QMap<QString, QString> m_quick{{QStringLiteral("SWP_TEST_WAIT_SCALE"), QStringLiteral("0.2")}};
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_unit;
    int m_run = 0;
};

void TestSwpCtl::initTestCase()
{
    REQUIRE_BENCH();
    QVERIFY(m_dir.isValid());
}

void TestSwpCtl::cleanup()
{
    StopUnits();
}

void TestSwpCtl::StartUnits(const QJsonArray &units, const QStringList &options)
{
    StopUnits();
    ++m_run;
    const QString config = WriteFile(QStringLiteral("units%1.json").arg(m_run),
                                     QJsonDocument(QJsonObject{{QStringLiteral("units"), units}}).toJson());
    m_unit = std::make_unique<QProcess>();
    m_unit->setProcessChannelMode(QProcess::MergedChannels);
    m_unit->setStandardOutputFile(m_dir.filePath(QStringLiteral("unit%1.log").arg(m_run)));
    // The unit's restart after an IP or mode change is shortened; swp-ctl's
    // own waits stay as they are.
    m_unit->start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"),
                                          qEnvironmentVariable("SWP_NS_LAN"), QStringLiteral(SWP_UNIT_PATH),
                                          QStringLiteral("--config"), config, QStringLiteral("--state"),
                                          m_dir.filePath(QStringLiteral("state%1.json").arg(m_run)),
                                          QStringLiteral("--apply-delay"), QStringLiteral("200"),
                                          // One interface: each request is heard once.
                                          QStringLiteral("--interface"), QStringLiteral("unit1")}
                                             + options);
    QVERIFY(m_unit->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(UnitLog().contains("listening"), 10000);
}

void TestSwpCtl::StopUnits()
{
    if (!m_unit)
        return;
    m_unit->terminate();
    if (!m_unit->waitForFinished(5000))
        m_unit->kill();
    m_unit->waitForFinished(2000);
    m_unit.reset();
}

QString TestSwpCtl::WriteFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString TestSwpCtl::UnitLog() const
{
    QFile f(m_dir.filePath(QStringLiteral("unit%1.log").arg(m_run)));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

int TestSwpCtl::Received(const QString &mac, const char *opcode) const
{
    const QRegularExpression line(QStringLiteral("\\[%1\\] <- [^\\n]*port 5432: %2 ")
                                      .arg(QRegularExpression::escape(mac), QLatin1String(opcode)));
    int n = 0;
    for (auto it = line.globalMatch(UnitLog()); it.hasNext(); it.next())
        ++n;
    return n;
}

QJsonObject TestSwpCtl::UnitState(const QString &mac) const
{
    QFile f(m_dir.filePath(QStringLiteral("state%1.json").arg(m_run)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll())
        .object()
        .value(QLatin1String("units"))
        .toObject()
        .value(mac)
        .toObject();
}

QString TestSwpCtl::WritePlan(const QJsonArray &units)
{
    WriteFile(QStringLiteral("all.pw"), "kolma\n");
    return WriteFile(QStringLiteral("plan%1.json").arg(m_run),
                     QJsonDocument(QJsonObject{{QStringLiteral("version"), 1},
                                               {QStringLiteral("passwordFile"), QStringLiteral("all.pw")},
                                               {QStringLiteral("units"), units}})
                         .toJson());
}

TRun TestSwpCtl::Ctl(const QStringList &args, const QString &password, const QByteArray &key,
                     const QMap<QString, QString> &more)
{
    const std::unique_ptr<QProcess> p = StartCtl(args, password, key, more);
    return Finish(*p);
}

std::unique_ptr<QProcess> TestSwpCtl::StartCtl(const QStringList &args, const QString &password, const QByteArray &key,
                                               const QMap<QString, QString> &more)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("SWP_PASSWORD"));
    env.remove(QStringLiteral("SWP_KEY"));
    if (!password.isEmpty())
        env.insert(QStringLiteral("SWP_PASSWORD"), password);
    if (!key.isEmpty())
        env.insert(QStringLiteral("SWP_KEY"), QString::fromUtf8(key));
    env.remove(QStringLiteral("SWP_WPS_PIN"));
    for (auto it = more.begin(); it != more.end(); ++it)
        env.insert(it.key(), it.value());
    p->setProcessEnvironment(env);
    p->setStandardInputFile(QProcess::nullDevice());
    p->start(QStringLiteral(SWP_CTL_PATH), args);
    return p;
}

TRun TestSwpCtl::Finish(QProcess &p)
{
    TRun r;
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = p.readAllStandardOutput();
    r.Err = p.readAllStandardError();
    return r;
}

QStringList TestSwpCtl::SessionsOpened(const QString &mac) const
{
    const QRegularExpression line(
        QStringLiteral("\\[%1\\] session opened for (\\S+)").arg(QRegularExpression::escape(mac)));
    QStringList out;
    for (auto it = line.globalMatch(UnitLog()); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

void TestSwpCtl::help_data()
{
    QTest::addColumn<QString>("command");
    for (const char *c : {"discover", "show", "set", "survey", "join", "wps", "apply", "doctor"})
        QTest::newRow(c) << QString::fromLatin1(c);
}

void TestSwpCtl::help()
{
    QFETCH(QString, command);
    const TRun r = Ctl({command, QStringLiteral("--help")});
    QCOMPARE(r.Exit, 0);
    QVERIFY2(r.Out.startsWith("Usage: swp-ctl " + command.toLatin1() + " [options]"), r.Out.constData());
    QVERIFY(r.Out.contains("--json"));
    QVERIFY(r.Err.isEmpty());
}

void TestSwpCtl::refusedBeforeSending_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("reason");
    const QString unit = Mac(1);
    QTest::newRow("no command") << QStringList{} << QByteArray() << QByteArray("no command");
    QTest::newRow("unknown command") << QStringList{"frob"} << QByteArray() << QByteArray("unknown command");
    QTest::newRow("show without unit") << QStringList{"show"} << QByteArray() << QByteArray("show takes UNIT");
    QTest::newRow("nothing to set") << QStringList{"set", unit} << QByteArray() << QByteArray("nothing to change");
    QTest::newRow("dhcp and address") << QStringList{"set", unit, "--dhcp", "--ip", "192.168.1.9"} << QByteArray()
                                      << QByteArray("exclude each other");
    QTest::newRow("network address") << QStringList{"set", unit, "--ip", "192.168.1.0", "--netmask", "255.255.255.0"}
                                     << QByteArray() << QByteArray("The IP Address entered is invalid.");
    // Read as octal, .010 would be the eighth host; hex is no dotted decimal either.
    QTest::newRow("address part with a leading zero")
        << QStringList{"set", unit, "--ip", "192.168.1.010", "--netmask", "255.255.255.0"} << QByteArray()
        << QByteArray("The IP Address entered is invalid.");
    QTest::newRow("hex mask") << QStringList{"set", unit, "--ip", "192.168.1.9", "--netmask", "255.255.255.0x0"}
                              << QByteArray() << QByteArray("The Subnet Mask entered is invalid.");
    QTest::newRow("mask with a hole") << QStringList{"set", unit, "--ip", "192.168.1.9", "--netmask", "255.0.255.0"}
                                      << QByteArray() << QByteArray("The Subnet Mask entered is invalid.");
    QTest::newRow("gateway elsewhere") << QStringList{"set", unit, "--ip", "192.168.1.9", "--netmask",
                                                      "255.255.255.0", "--gateway", "10.0.0.1"}
                                       << QByteArray() << QByteArray("The Default Gateway entered is invalid.");
    QTest::newRow("same as the pc") << QStringList{"set", unit, "--ip", "192.168.0.10", "--netmask", "255.255.255.0"}
                                    << QByteArray() << QByteArray("The IP Address is the same as local host IP.");
    QTest::newRow("empty ssid") << QStringList{"set", unit, "--ssid="} << QByteArray() << QByteArray("No SSID");
    QTest::newRow("short pass phrase")
        << QStringList{"set", unit, "--ssid", "office", "--security", "wpa-psk"} << QByteArray("short")
        << QByteArray("Passphrase should be between 8 and 63 characters in ASCII format.");
    QTest::newRow("wep key length")
        << QStringList{"set", unit, "--ssid", "office", "--security", "wep", "--wep-length", "128"}
        << QByteArray("abcde") << QByteArray("You have entered an incorrect WEP key. Please try again.");
    QTest::newRow("no key") << QStringList{"set", unit, "--ssid", "office", "--security", "wep"} << QByteArray()
                            << QByteArray("a key is needed");
    QTest::newRow("bad mode") << QStringList{"set", unit, "--mode", "router"} << QByteArray()
                              << QByteArray("mode must be");
    QTest::newRow("jobs") << QStringList{"apply", "plan.json", "--jobs", "0"} << QByteArray()
                          << QByteArray("--jobs takes");
    QTest::newRow("wps form") << QStringList{"wps", unit, "push"} << QByteArray() << QByteArray("wps takes");
}

void TestSwpCtl::refusedBeforeSending()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, reason);
    StartUnits({Unit(Mac(1), QStringLiteral("alpha"))});
    const TRun r = Ctl(args, QStringLiteral("kolma"), key);
    QCOMPARE(r.Exit, 2);
    QVERIFY2(r.Err.contains(reason), r.Err.constData());
    QVERIFY(r.Out.isEmpty());
    QCOMPARE(Received(Mac(1), "OP_LOGIN"), 0);
    QCOMPARE(Received(Mac(1), "OP_SET_CONFIG"), 0);
}

void TestSwpCtl::discoverAndShow()
{
    StartUnits({Unit(Mac(1), QStringLiteral("alpha")),
                Unit(Mac(2), QStringLiteral("beta"), {{QStringLiteral("mode"), QStringLiteral("bridge")},
                                                       {QStringLiteral("wpsPinText"), QStringLiteral("87654321")}}),
                Unit(Mac(3), QStringLiteral("twin")), Unit(Mac(4), QStringLiteral("twin"))});
    TRun r = Ctl({QStringLiteral("discover"), QStringLiteral("--timeout"), QStringLiteral("1500")});
    QCOMPARE(r.Exit, 0);
    const QStringList lines = QString::fromUtf8(r.Out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.contains(QStringLiteral("%1  eth0  alpha").arg(Mac(1))));

    r = Ctl({QStringLiteral("discover"), QStringLiteral("--timeout"), QStringLiteral("1500"), QStringLiteral("--json")});
    QCOMPARE(r.Exit, 0);
    QJsonObject doc = r.Json();
    QCOMPARE(doc.value(QLatin1String("schema")).toInt(), 1);
    const QJsonArray units = doc.value(QLatin1String("units")).toArray();
    QCOMPARE(units.size(), 4);
    QStringList macs;
    for (const QJsonValue &u : units) {
        macs << u[QLatin1String("mac")].toString();
        QCOMPARE(u[QLatin1String("interface")].toString(), QStringLiteral("eth0"));
    }
    macs.sort();
    QCOMPARE(macs, (QStringList{Mac(1), Mac(2), Mac(3), Mac(4)}));

    // Only the interfaces named; one that cannot broadcast is a usage error.
    r = Ctl({QStringLiteral("discover"), QStringLiteral("--timeout"), QStringLiteral("1500"), QStringLiteral("--json"),
             QStringLiteral("--interface"), QStringLiteral("eth0")});
    QCOMPARE(r.Exit, 0);
    QCOMPARE(r.Json()[QLatin1String("units")].toArray().size(), 4);
    r = Ctl({QStringLiteral("discover"), QStringLiteral("--interface"), QStringLiteral("nosuch0")});
    QCOMPARE(r.Exit, 2);
    QVERIFY(r.Err.contains("no interface nosuch0"));

    r = Ctl({QStringLiteral("show"), QStringLiteral("alpha"), QStringLiteral("--timeout"), QStringLiteral("1500"),
             QStringLiteral("--json")});
    QCOMPARE(r.Exit, 0);
    doc = r.Json();
    QCOMPARE(doc[QLatin1String("schema")].toInt(), 1);
    QCOMPARE(doc[QLatin1String("unit")][QLatin1String("mac")].toString(), Mac(1));
    QCOMPARE(doc[QLatin1String("mode")].toString(), QStringLiteral("ap"));
    QCOMPARE(doc[QLatin1String("ip")][QLatin1String("dhcp")].toBool(), true);
    QVERIFY(doc[QLatin1String("wireless")].isObject());
    QCOMPARE(doc[QLatin1String("wireless")][QLatin1String("security")].toString(), QStringLiteral("none"));
    QVERIFY(!doc[QLatin1String("wpsPin")].toString().isEmpty());

    r = Ctl({QStringLiteral("show"), Mac(2), QStringLiteral("--timeout"), QStringLiteral("1500"),
             QStringLiteral("--json")});
    QCOMPARE(r.Exit, 0);
    doc = r.Json();
    QCOMPARE(doc[QLatin1String("mode")].toString(), QStringLiteral("bridge"));
    QVERIFY(doc[QLatin1String("station")].isObject());
    QVERIFY(!doc.contains(QLatin1String("wireless")));
    QCOMPARE(doc[QLatin1String("wpsPin")].toString(), QStringLiteral("87654321"));

    r = Ctl({QStringLiteral("show"), QStringLiteral("alpha"), QStringLiteral("--timeout"), QStringLiteral("1500")});
    QCOMPARE(r.Exit, 0);
    QVERIFY(r.Out.contains("mode:      ap"));
    QVERIFY(r.Out.contains("ip:        dhcp"));
}

// The wizard's diagnosis on the command line: nothing to report on the
// bench's PC; a unit that answers in another protocol version is named as
// such, with exit 8 when it is the only one, and as advice (exit 0) beside a
// unit that was found.
void TestSwpCtl::doctor_data()
{
    QTest::addColumn<QJsonArray>("units");
    QTest::addColumn<int>("exit");
    QTest::addColumn<int>("found");
    QTest::addColumn<QStringList>("causes");
    const QJsonObject otherVersion{{QStringLiteral("faults"), QJsonArray{QStringLiteral("malformed:version@discover")}}};
    QTest::newRow("nothing wrong") << QJsonArray{Unit(Mac(1), QStringLiteral("alpha"))} << 0 << 1 << QStringList();
    QTest::newRow("another protocol version")
        << QJsonArray{Unit(Mac(1), QStringLiteral("alpha"), otherVersion)} << 8 << 0
        << QStringList{"OtherVersionReplies"};
    QTest::newRow("another protocol version beside a unit found")
        << QJsonArray{Unit(Mac(1), QStringLiteral("alpha"), otherVersion), Unit(Mac(2), QStringLiteral("beta"))} << 0
        << 1 << QStringList{"OtherVersionReplies"};
}

void TestSwpCtl::doctor()
{
    QFETCH(QJsonArray, units);
    QFETCH(int, exit);
    QFETCH(int, found);
    QFETCH(QStringList, causes);
    StartUnits(units);
    TRun r = Ctl({QStringLiteral("doctor"), QStringLiteral("--timeout"), QStringLiteral("1500"), QStringLiteral("--json")});
    QCOMPARE(r.Exit, exit);
    const QJsonObject doc = r.Json();
    QCOMPARE(doc[QLatin1String("schema")].toInt(), 1);
    QCOMPARE(doc[QLatin1String("unitsFound")].toInt(), found);
    QVERIFY(!doc[QLatin1String("checked")].toArray().isEmpty());
    QStringList seen;
    for (const QJsonValue &f : doc[QLatin1String("findings")].toArray()) {
        seen << f[QLatin1String("cause")].toString();
        QVERIFY2(!f[QLatin1String("text")].toString().contains(QLatin1String("older")), r.Out.constData());
    }
    QVERIFY2(seen == causes, r.Out.constData());
    QCOMPARE(Received(Mac(1), "OP_LOGIN"), 0);

    r = Ctl({QStringLiteral("doctor"), QStringLiteral("--timeout"), QStringLiteral("1500")});
    QCOMPARE(r.Exit, exit);
    QVERIFY(r.Out.startsWith("units found: " + QByteArray::number(found)));

    // The help lists the status a script sees.
    r = Ctl({QStringLiteral("--help")});
    QVERIFY2(r.Out.contains("8 doctor found no unit"), r.Out.constData());
}

void TestSwpCtl::survey()
{
    const QJsonArray aps{
        QJsonObject{{QStringLiteral("ssid"), QStringLiteral("weak")}, {QStringLiteral("bssid"), QStringLiteral("00:11:22:33:44:01")},
                    {QStringLiteral("signal"), 20}, {QStringLiteral("channel"), 6}},
        QJsonObject{{QStringLiteral("ssid"), QStringLiteral("caf\u00e9")}, {QStringLiteral("bssid"), QStringLiteral("00:11:22:33:44:02")},
                    {QStringLiteral("signal"), 90}, {QStringLiteral("channel"), 11}, {QStringLiteral("wps"), true}},
        QJsonObject{{QStringLiteral("ssid"), QStringLiteral("middle")}, {QStringLiteral("bssid"), QStringLiteral("00:11:22:33:44:03")},
                    {QStringLiteral("signal"), 55}, {QStringLiteral("channel"), 1}},
        // A name that is no UTF-8 text: joined, it must reach the unit byte for byte.
        QJsonObject{{QStringLiteral("ssidHex"), QStringLiteral("636166e9")}, {QStringLiteral("bssid"), QStringLiteral("00:11:22:33:44:04")},
                    {QStringLiteral("signal"), 10}, {QStringLiteral("channel"), 3}}};
    StartUnits({Unit(Mac(1), QStringLiteral("beta"), {{QStringLiteral("mode"), QStringLiteral("bridge")},
                                                       {QStringLiteral("survey"), aps}}),
                Unit(Mac(2), QStringLiteral("alpha"))});
    TRun r = Ctl({QStringLiteral("survey"), QStringLiteral("beta"), QStringLiteral("--timeout"), QStringLiteral("1500"),
                  QStringLiteral("--json")});
    QCOMPARE(r.Exit, 0);
    const QJsonArray list = r.Json()[QLatin1String("accessPoints")].toArray();
    QCOMPARE(list.size(), 4);
    QCOMPARE(list[3][QLatin1String("ssidHex")].toString(), QStringLiteral("636166e9"));
    QCOMPARE(list[0][QLatin1String("signal")].toInt(), 90);
    QCOMPARE(list[1][QLatin1String("signal")].toInt(), 55);
    QCOMPARE(list[2][QLatin1String("signal")].toInt(), 20);
    QCOMPARE(list[0][QLatin1String("ssidHex")].toString(), QStringLiteral("636166c3a9"));
    QCOMPARE(list[0][QLatin1String("ssid")].toString(), QStringLiteral("caf\u00e9"));
    QCOMPARE(list[0][QLatin1String("bssid")].toString(), QStringLiteral("00:11:22:33:44:02"));
    QCOMPARE(list[0][QLatin1String("wps")].toBool(), true);

    // Only a bridge surveys.
    r = Ctl({QStringLiteral("survey"), QStringLiteral("alpha"), QStringLiteral("--timeout"), QStringLiteral("1500")});
    QCOMPARE(r.Exit, 6);
    QVERIFY(r.Err.contains("not in bridge mode"));

    // Joining by BSSID takes the SSID from the survey.
    r = Ctl({QStringLiteral("join"), QStringLiteral("beta"), QStringLiteral("--bssid"), QStringLiteral("00:11:22:33:44:03"),
             QStringLiteral("--timeout"), QStringLiteral("1500"), QStringLiteral("--json")});
    QCOMPARE(r.Exit, 0);
    QCOMPARE(r.Json()[QLatin1String("station")][QLatin1String("ssid")].toString(), QStringLiteral("middle"));
    QCOMPARE(Received(Mac(1), "OP_STATION_SET_CONFIG"), 1);

    r = Ctl({QStringLiteral("join"), QStringLiteral("beta"), QStringLiteral("--bssid"), QStringLiteral("00:11:22:33:44:04"),
             QStringLiteral("--timeout"), QStringLiteral("1500"), QStringLiteral("--json")});
    QCOMPARE(r.Exit, 0);
    QCOMPARE(r.Json()[QLatin1String("station")][QLatin1String("ssidHex")].toString(), QStringLiteral("636166e9"));
}

void TestSwpCtl::setReadsBack()
{
    StartUnits({Unit(Mac(1), QStringLiteral("alpha"))});
    const QStringList base{QStringLiteral("set"), QStringLiteral("alpha"), QStringLiteral("--timeout"),
                           QStringLiteral("1500"), QStringLiteral("--json")};
    TRun r = Ctl(base + QStringList{"--ip", "192.168.1.60", "--netmask", "255.255.255.0", "--gateway", "192.168.1.1"});
    QCOMPARE(r.Exit, 0);
    QJsonObject doc = r.Json();
    QCOMPARE(doc[QLatin1String("result")].toString(), QStringLiteral("changed"));
    QCOMPARE(doc[QLatin1String("sent")].toArray(), (QJsonArray{QStringLiteral("ip")}));
    QCOMPARE(doc[QLatin1String("ip")].toObject().value(QLatin1String("address")).toString(), QStringLiteral("192.168.1.60"));
    QCOMPARE(Received(Mac(1), "OP_SET_CONFIG"), 1);

    // The same again: nothing to send.
    r = Ctl(base + QStringList{"--ip", "192.168.1.60", "--netmask", "255.255.255.0", "--gateway", "192.168.1.1"});
    QCOMPARE(r.Exit, 0);
    QCOMPARE(r.Json()[QLatin1String("result")].toString(), QStringLiteral("unchanged"));
    QCOMPARE(Received(Mac(1), "OP_SET_CONFIG"), 1);

    r = Ctl(base + QStringList{"--ssid", "office", "--security", "wpa-psk", "--wpa-mode", "wpa2", "--cipher", "aes"},
            QStringLiteral("kolma"), "secret-phrase");
    QCOMPARE(r.Exit, 0);
    doc = r.Json();
    QCOMPARE(doc[QLatin1String("sent")].toArray(), (QJsonArray{QStringLiteral("wireless")}));
    const QJsonObject wl = doc[QLatin1String("wireless")].toObject();
    QCOMPARE(wl[QLatin1String("ssid")].toString(), QStringLiteral("office"));
    QCOMPARE(wl[QLatin1String("security")].toString(), QStringLiteral("wpa-psk"));
    QCOMPARE(wl[QLatin1String("wpaMode")].toInt(), 1);
    QCOMPARE(wl[QLatin1String("wpaCipher")].toInt(), 1);

    r = Ctl(base + QStringList{"--mode", "bridge"});
    QCOMPARE(r.Exit, 0);
    QCOMPARE(r.Json()[QLatin1String("mode")].toString(), QStringLiteral("bridge"));
    r = Ctl({QStringLiteral("show"), QStringLiteral("alpha"), QStringLiteral("--timeout"), QStringLiteral("1500"),
             QStringLiteral("--json")});
    QCOMPARE(r.Json()[QLatin1String("mode")].toString(), QStringLiteral("bridge"));

    // --verbose shows the exchanges as the wizard's log writes them.
    r = Ctl({QStringLiteral("show"), QStringLiteral("alpha"), QStringLiteral("--timeout"), QStringLiteral("1500"),
             QStringLiteral("--verbose")});
    QCOMPARE(r.Exit, 0);
    QVERIFY(r.Err.contains("TFormUDP::SendLogin()"));
    QVERIFY(r.Err.contains("TFormUDP::RecvGetConfig()"));
    QVERIFY(!r.Out.contains("TFormUDP"));

    // A .255 address as the wizard's page takes it: the subnet's broadcast
    // address becomes the host below it, a host of a wider subnet stays.
    for (const auto &[given, mask, taken] : {std::tuple{"192.168.1.255", "255.255.255.0", "192.168.1.254"},
                                             std::tuple{"10.0.0.255", "255.255.0.0", "10.0.0.255"}}) {
        r = Ctl(base + QStringList{"--ip", given, "--netmask", mask});
        QCOMPARE(r.Exit, 0);
        QCOMPARE(r.Json()[QLatin1String("ip")].toObject().value(QLatin1String("address")).toString(),
                 QString::fromLatin1(taken));
    }
}

void TestSwpCtl::settingRetriedThroughFreshLogin()
{
    // The first IP setting gets no answer (32 s, the page's wait, here at a fifth): as the
    // page does, swp-ctl logs out, logs in again and sends it once more.
    StartUnits({Unit(Mac(1), QStringLiteral("alpha"),
                     {{QStringLiteral("faults"), QJsonArray{QStringLiteral("drop-first:1@set-config")}}})});
    const TRun r = Ctl({QStringLiteral("set"), QStringLiteral("alpha"), QStringLiteral("--timeout"),
                        QStringLiteral("5000"), QStringLiteral("--dhcp"), QStringLiteral("--json")},
                       QStringLiteral("kolma"), QByteArray(), m_quick);
    QCOMPARE(r.Exit, 0); // DHCP already: nothing to send
    QCOMPARE(r.Json()[QLatin1String("result")].toString(), QStringLiteral("unchanged"));
    QCOMPARE(Received(Mac(1), "OP_SET_CONFIG"), 0);
    const TRun changed = Ctl({QStringLiteral("set"), QStringLiteral("alpha"), QStringLiteral("--timeout"),
                              QStringLiteral("5000"), QStringLiteral("--json"), QStringLiteral("--ip"),
                              QStringLiteral("192.168.1.61"), QStringLiteral("--netmask"),
                              QStringLiteral("255.255.255.0")},
                             QStringLiteral("kolma"), QByteArray(), m_quick);
    QCOMPARE(changed.Exit, 0);
    QCOMPARE(changed.Json()[QLatin1String("result")].toString(), QStringLiteral("changed"));
    QCOMPARE(changed.Json()[QLatin1String("ip")][QLatin1String("address")].toString(), QStringLiteral("192.168.1.61"));
    QCOMPARE(Received(Mac(1), "OP_SET_CONFIG"), 2);
    // Each run's end, and the retry's. The last is swp-ctl's final datagram:
    // the unit may log it after swp-ctl has exited.
    QTRY_COMPARE_WITH_TIMEOUT(Received(Mac(1), "OP_LOGOUT"), 3, 5000);
    QCOMPARE(Received(Mac(1), "OP_LOGIN"), 3);
}

// A lossy LAN: a login or a read that gets no answer is sent again (it
// changes nothing on the unit) before the unit counts as silent. Two lost
// replies in a row: the pages' one retry through a fresh login would give up.
void TestSwpCtl::unansweredReadAskedAgain_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("opcode");
    QTest::addColumn<int>("sent");
    QTest::newRow("login") << QStringLiteral("drop-first:2@login") << QByteArray("OP_LOGIN") << 3;
    QTest::newRow("configuration read") << QStringLiteral("drop-first:2@get-config") << QByteArray("OP_GET_CONFIG")
                                        << 3;
}

void TestSwpCtl::unansweredReadAskedAgain()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, opcode);
    QFETCH(int, sent);
    StartUnits({Unit(Mac(1), QStringLiteral("alpha"), {{QStringLiteral("faults"), QJsonArray{fault}}})});
    const TRun r = Ctl({QStringLiteral("show"), QStringLiteral("alpha"), QStringLiteral("--timeout"),
                        QStringLiteral("5000"), QStringLiteral("--json")},
                       QStringLiteral("kolma"), QByteArray(), m_quick);
    QVERIFY2(r.Exit == 0, r.Err.constData());
    QVERIFY(r.Json()[QLatin1String("ip")][QLatin1String("dhcp")].toBool());
    QCOMPARE(Received(Mac(1), opcode.constData()), sent);
    QCOMPARE(Received(Mac(1), "OP_SET_CONFIG"), 0);
}

void TestSwpCtl::exitStatuses_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QByteArray>("reason");
    const QStringList t{QStringLiteral("--timeout"), QStringLiteral("5000")}; // at a fifth
    QTest::newRow("not found") << (QStringList{"show", "gamma"} + t) << "kolma" << 3 << QByteArray("no unit named");
    QTest::newRow("shared name") << (QStringList{"show", "twin"} + t) << "kolma" << 3
                                 << QByteArray(qPrintable(QStringLiteral("%1, %2").arg(Mac(3), Mac(4))));
    QTest::newRow("wrong password") << (QStringList{"show", "alpha"} + t) << "wrong" << 4
                                    << QByteArray("refused the password");
    QTest::newRow("no answer") << (QStringList{"show", "mute"} + t) << "kolma" << 5 << QByteArray("no answer");
    QTest::newRow("setting refused") << (QStringList{"set", "stubborn", "--dhcp"} + t) << "kolma" << 6
                                     << QByteArray("refused the IP settings");
    QTest::newRow("no password") << (QStringList{"show", "alpha"} + t) << "" << 2 << QByteArray("no password");
}

void TestSwpCtl::exitStatuses()
{
    QFETCH(QStringList, args);
    QFETCH(QString, password);
    QFETCH(int, exit);
    QFETCH(QByteArray, reason);
    StartUnits({Unit(Mac(1), QStringLiteral("alpha")),
                Unit(Mac(2), QStringLiteral("mute"), {{QStringLiteral("faults"), QJsonArray{QStringLiteral("drop-all@login")}}}),
                Unit(Mac(3), QStringLiteral("twin")), Unit(Mac(4), QStringLiteral("twin")),
                Unit(Mac(5), QStringLiteral("stubborn"),
                     {{QStringLiteral("ip"), StaticIp},
                      {QStringLiteral("faults"), QJsonArray{QStringLiteral("refuse@set-config")}}})});
    const TRun r = Ctl(args, password, QByteArray(), m_quick);
    QCOMPARE(r.Exit, exit);
    QVERIFY2(r.Err.contains(reason), r.Err.constData());
    QVERIFY(r.Out.isEmpty());
}

void TestSwpCtl::wpsPrintsStatus()
{
    StartUnits({Unit(Mac(1), QStringLiteral("alpha"), {{QStringLiteral("wpsScript"), QStringLiteral("success")}})});
    TRun r = Ctl({QStringLiteral("wps"), QStringLiteral("alpha"), QStringLiteral("pbc"), QStringLiteral("--timeout"),
                  QStringLiteral("1500"), QStringLiteral("--wait"), QStringLiteral("60")});
    QCOMPARE(r.Exit, 0);
    QVERIFY2(r.Out.contains("wps: configured"), r.Out.constData());
    r = Ctl({QStringLiteral("wps"), QStringLiteral("alpha"), QStringLiteral("pin"), QStringLiteral("1234567"),
             QStringLiteral("--timeout"), QStringLiteral("1500"), QStringLiteral("--json")});
    QCOMPARE(r.Exit, 0);
    const QJsonObject doc = r.Json();
    QCOMPARE(doc[QLatin1String("result")].toString(), QStringLiteral("connected"));
    QVERIFY(!doc[QLatin1String("statuses")].toArray().isEmpty());
    QCOMPARE(doc[QLatin1String("statuses")].toArray().last()[QLatin1String("text")].toString(),
             QStringLiteral("configured"));

    // A bridge joins the access point named by --ssid and shows its own PIN.
    StartUnits({Unit(Mac(2), QStringLiteral("beta"), {{QStringLiteral("mode"), QStringLiteral("bridge")},
                                                       {QStringLiteral("wpsPinText"), QStringLiteral("87654321")},
                                                       {QStringLiteral("wpsScript"), QStringLiteral("success")}})});
    r = Ctl({QStringLiteral("wps"), QStringLiteral("beta"), QStringLiteral("pin"), QStringLiteral("--timeout"),
             QStringLiteral("1500")});
    QCOMPARE(r.Exit, 2);
    QVERIFY(r.Err.contains("--ssid"));
    r = Ctl({QStringLiteral("wps"), QStringLiteral("beta"), QStringLiteral("pin"), QStringLiteral("--ssid"),
             QStringLiteral("corner"), QStringLiteral("--timeout"), QStringLiteral("1500")});
    QCOMPARE(r.Exit, 0);
    QVERIFY2(r.Out.contains("PIN 87654321"), r.Out.constData());
    QVERIFY(r.Out.contains("wps: configured"));

    // The unit ends the session as the run starts: the run still hears its
    // status events, not the probe that read the unit's PIN before it.
    StartUnits({Unit(Mac(2), QStringLiteral("beta"), {{QStringLiteral("mode"), QStringLiteral("bridge")},
                                                       {QStringLiteral("wpsPinText"), QStringLiteral("87654321")},
                                                       {QStringLiteral("wpsScript"), QStringLiteral("success")},
                                                       {QStringLiteral("faults"),
                                                        QJsonArray{QStringLiteral("stray-event:end@set-config")}}})});
    r = Ctl({QStringLiteral("wps"), QStringLiteral("beta"), QStringLiteral("pin"), QStringLiteral("--ssid"),
             QStringLiteral("corner"), QStringLiteral("--timeout"), QStringLiteral("1500"), QStringLiteral("--wait"),
             QStringLiteral("30")});
    QVERIFY2(r.Exit == 0, r.Out + r.Err);
    QVERIFY(r.Out.contains("wps: configured"));
}

void TestSwpCtl::applyTwentyUnits()
{
    // 1-8 already as planned, 9-17 to change, 18 deaf to everything, 19 deaf
    // after discovery, 20 with another password.
    const QJsonObject office{{QStringLiteral("ssid"), QStringLiteral("office")}, {QStringLiteral("security"), 2},
                             {QStringLiteral("wpaMode"), 2}, {QStringLiteral("wpaCipher"), 2},
                             {QStringLiteral("wpaPassphrase"), QStringLiteral("secret-phrase")}};
    QJsonArray units;
    QJsonArray planned;
    for (int i = 1; i <= 20; ++i) {
        QJsonObject more;
        if (i <= 8) {
            more.insert(QStringLiteral("ip"), QJsonObject{{QStringLiteral("dhcp"), false},
                                                          {QStringLiteral("address"), QStringLiteral("192.168.1.%1").arg(100 + i)},
                                                          {QStringLiteral("netmask"), QStringLiteral("255.255.255.0")},
                                                          {QStringLiteral("gateway"), QStringLiteral("192.168.1.1")}});
            more.insert(QStringLiteral("wireless"), office);
        }
        if (i == 18)
            more.insert(QStringLiteral("faults"), QJsonArray{QStringLiteral("drop-all")});
        if (i == 19)
            more.insert(QStringLiteral("faults"), QJsonArray{QStringLiteral("drop-all@login")});
        QJsonObject u = Unit(Mac(i), QStringLiteral("unit-%1").arg(i), more);
        if (i == 20)
            u.insert(QStringLiteral("password"), QStringLiteral("another"));
        units.append(u);
        // Every other unit by its name.
        planned.append(QJsonObject{
            {QStringLiteral("unit"), i % 2 ? Mac(i) : QStringLiteral("unit-%1").arg(i)},
            {QStringLiteral("ip"), QJsonObject{{QStringLiteral("dhcp"), false},
                                               {QStringLiteral("address"), QStringLiteral("192.168.1.%1").arg(100 + i)},
                                               {QStringLiteral("netmask"), QStringLiteral("255.255.255.0")},
                                               {QStringLiteral("gateway"), QStringLiteral("192.168.1.1")}}},
            {QStringLiteral("wireless"), QJsonObject{{QStringLiteral("ssid"), QStringLiteral("office")},
                                                     {QStringLiteral("security"), QStringLiteral("wpa-psk")},
                                                     {QStringLiteral("passphrase"), QStringLiteral("secret-phrase")}}}});
    }
    StartUnits(units);
    WriteFile(QStringLiteral("all.pw"), "kolma\n");
    const QString planPath =
        WriteFile(QStringLiteral("plan.json"), QJsonDocument(QJsonObject{{QStringLiteral("version"), 1},
                                                                         {QStringLiteral("passwordFile"), QStringLiteral("all.pw")},
                                                                         {QStringLiteral("units"), planned}})
                                                   .toJson());

    auto resultOf = [](const QJsonObject &doc) {
        QMap<QString, QString> out;
        for (const QJsonValue &v : doc[QLatin1String("units")].toArray())
            out.insert(v[QLatin1String("unit")].toString(), v[QLatin1String("result")].toString());
        return out;
    };
    auto expected = [](bool dry) {
        QMap<QString, QString> out;
        for (int i = 1; i <= 20; ++i) {
            const QString key = i % 2 ? Mac(i) : QStringLiteral("unit-%1").arg(i);
            out.insert(key, i <= 8    ? QStringLiteral("unchanged")
                            : i <= 17 ? (dry ? QStringLiteral("would-change") : QStringLiteral("changed"))
                                      : QStringLiteral("failed"));
        }
        return out;
    };

    TRun r = Ctl({QStringLiteral("apply"), planPath, QStringLiteral("--dry-run"), QStringLiteral("--jobs"),
                  QStringLiteral("20"), QStringLiteral("--timeout"), QStringLiteral("5000"), QStringLiteral("--json")},
                 QString(), QByteArray(), m_quick);
    QCOMPARE(r.Exit, 7);
    QCOMPARE(resultOf(r.Json()), expected(true));
    for (int i = 1; i <= 20; ++i)
        QCOMPARE(Received(Mac(i), "OP_SET_CONFIG"), 0);

    r = Ctl({QStringLiteral("apply"), planPath, QStringLiteral("--jobs"), QStringLiteral("8"), QStringLiteral("--timeout"),
             QStringLiteral("5000"), QStringLiteral("--json")},
            QString(), QByteArray(), m_quick);
    QCOMPARE(r.Exit, 7);
    const QJsonObject doc = r.Json();
    QCOMPARE(doc[QLatin1String("schema")].toInt(), 1);
    QCOMPARE(resultOf(doc), expected(false));
    QMap<QString, QJsonObject> rows;
    for (const QJsonValue &v : doc[QLatin1String("units")].toArray())
        rows.insert(v[QLatin1String("unit")].toString(), v.toObject());
    QCOMPARE(rows[QStringLiteral("unit-18")][QLatin1String("exit")].toInt(), 3);
    QCOMPARE(rows[Mac(19)][QLatin1String("exit")].toInt(), 5);
    QCOMPARE(rows[QStringLiteral("unit-20")][QLatin1String("exit")].toInt(), 4);
    for (int i = 1; i <= 20; ++i) {
        const int sets = Received(Mac(i), "OP_SET_CONFIG");
        QCOMPARE(sets, i >= 9 && i <= 17 ? 2 : 0); // IP and wireless
    }
    // A second run finds every reachable unit as planned.
    r = Ctl({QStringLiteral("apply"), planPath, QStringLiteral("--jobs"), QStringLiteral("8"), QStringLiteral("--timeout"),
             QStringLiteral("5000")},
            QString(), QByteArray(), m_quick);
    QCOMPARE(r.Exit, 7);
    QCOMPARE(QString::fromUtf8(r.Out).count(QStringLiteral("unchanged")), 17);
}

// A plan for 300 units that answer every broadcast at once, with swp-ctl's
// receive buffer held to the stock 212 992 bytes: every unit found, every
// unit changed to exactly its own planned address and network, and the
// progress and the figures on standard error, not in the JSON.
void TestSwpCtl::applyThreeHundredUnits()
{
    constexpr int Units = 300;
    const auto mac = [](int i) {
        return QStringLiteral("02:50:43:01:%1:%2")
            .arg(i >> 8, 2, 16, QLatin1Char('0'))
            .arg(i & 0xFF, 2, 16, QLatin1Char('0'))
            .toUpper();
    };
    const auto address = [](int i) { return QStringLiteral("192.168.%1.%2").arg(10 + i / 200).arg(10 + i % 200); };
    QJsonArray units;
    QJsonArray planned;
    for (int i = 0; i < Units; ++i) {
        units.append(Unit(mac(i), QStringLiteral("fleet-%1").arg(i)));
        planned.append(QJsonObject{
            {QStringLiteral("unit"), mac(i)},
            {QStringLiteral("ip"), QJsonObject{{QStringLiteral("dhcp"), false},
                                               {QStringLiteral("address"), address(i)},
                                               {QStringLiteral("netmask"), QStringLiteral("255.255.0.0")},
                                               {QStringLiteral("gateway"), QStringLiteral("192.168.0.1")}}},
            {QStringLiteral("wireless"), QJsonObject{{QStringLiteral("ssid"), QStringLiteral("floor-%1").arg(i)},
                                                     {QStringLiteral("security"), QStringLiteral("none")}}}});
    }
    StartUnits(units, {QStringLiteral("--quiet")});
    WriteFile(QStringLiteral("all.pw"), "kolma\n");
    const QString planPath =
        WriteFile(QStringLiteral("fleet.json"), QJsonDocument(QJsonObject{{QStringLiteral("version"), 1},
                                                                          {QStringLiteral("passwordFile"), QStringLiteral("all.pw")},
                                                                          {QStringLiteral("units"), planned}})
                                                    .toJson());
    qputenv("SWP_TEST_RCVBUF_CAP", "212992");
    const auto uncap = qScopeGuard([] { qunsetenv("SWP_TEST_RCVBUF_CAP"); });
    const TRun r = Ctl({QStringLiteral("apply"), planPath, QStringLiteral("--timeout"), QStringLiteral("2000"),
                        QStringLiteral("--json")},
                       QString());
    QVERIFY2(r.Exit == 0, r.Err.constData());
    const QJsonArray rows = r.Json()[QLatin1String("units")].toArray();
    QCOMPARE(rows.size(), Units);
    for (const QJsonValue &v : rows)
        QCOMPARE(v[QLatin1String("result")].toString(), QStringLiteral("changed"));
    // Progress as plain lines (standard error is no terminal here), then the
    // plan's figures.
    QVERIFY2(r.Err.contains("300/300 units done: 300 changed, 0 failed, 0 running\n"), r.Err.constData());
    QVERIFY2(r.Err.contains(" per unit; peak memory "), r.Err.constData());
    QVERIFY(!r.Err.contains('\r'));

    // Each unit keeps its own settings (the emulator writes them on SIGTERM).
    StopUnits();
    QFile stateFile(m_dir.filePath(QStringLiteral("state%1.json").arg(m_run)));
    QVERIFY(stateFile.open(QIODevice::ReadOnly));
    const QJsonObject state = QJsonDocument::fromJson(stateFile.readAll()).object()[QLatin1String("units")].toObject();
    for (int i = 0; i < Units; ++i) {
        const QJsonObject unit = state[mac(i)].toObject();
        QCOMPARE(unit[QLatin1String("ip")][QLatin1String("address")].toString(), address(i));
        QCOMPARE(unit[QLatin1String("wireless")][QLatin1String("ssid")].toString(), QStringLiteral("floor-%1").arg(i));
    }
}

void TestSwpCtl::planRefused_data()
{
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<QByteArray>("reason");
    const QByteArray unit = "{\"unit\": \"02:50:43:00:01:01\", ";
    QTest::newRow("not json") << QByteArray("{\"version\": 1,") << QByteArray("offset");
    QTest::newRow("no version") << QByteArray("{\"passwordFile\": \"all.pw\", \"units\": [{\"unit\": \"a\"}]}")
                                << QByteArray("version must be 1");
    QTest::newRow("no units") << QByteArray("{\"version\": 1, \"passwordFile\": \"all.pw\", \"units\": []}")
                              << QByteArray("units must be a list");
    QTest::newRow("no password") << "{\"version\": 1, \"units\": [" + unit + "\"mode\": \"ap\"}]}"
                                 << QByteArray("no passwordFile");
    QTest::newRow("missing password file")
        << "{\"version\": 1, \"passwordFile\": \"none.pw\", \"units\": [" + unit + "\"mode\": \"ap\"}]}"
        << QByteArray("none.pw");
    QTest::newRow("unknown key") << "{\"version\": 1, \"passwordFile\": \"all.pw\", \"units\": [" + unit
                                        + "\"colour\": \"red\"}]}"
                                 << QByteArray("unknown key \"colour\"");
    QTest::newRow("twice") << "{\"version\": 1, \"passwordFile\": \"all.pw\", \"units\": [" + unit
                                  + "\"mode\": \"ap\"}, " + unit + "\"mode\": \"bridge\"}]}"
                           << QByteArray("planned twice");
    // One bad value anywhere stops the whole plan, the good units included.
    QTest::newRow("bad mask") << "{\"version\": 1, \"passwordFile\": \"all.pw\", \"units\": [" + unit
                                     + "\"ip\": {\"dhcp\": true}}, {\"unit\": \"02:50:43:00:01:02\", \"ip\": "
                                       "{\"address\": \"192.168.1.9\", \"netmask\": \"255.0.255.0\"}}]}"
                              << QByteArray("units[1]: The Subnet Mask entered is invalid.");
    QTest::newRow("short pass phrase")
        << "{\"version\": 1, \"passwordFile\": \"all.pw\", \"units\": [" + unit
               + "\"wireless\": {\"ssid\": \"x\", \"security\": \"wpa-psk\", \"passphrase\": \"short\"}}]}"
        << QByteArray("Passphrase should be between 8 and 63 characters");
    // Both would answer for one address on the LAN.
    QTest::newRow("one address for two units")
        << "{\"version\": 1, \"passwordFile\": \"all.pw\", \"units\": [" + unit
               + "\"ip\": {\"address\": \"192.168.1.9\", \"netmask\": \"255.255.255.0\"}}, "
                 "{\"unit\": \"02:50:43:00:01:02\", \"ip\": {\"address\": \"192.168.1.9\", \"netmask\": "
                 "\"255.255.255.0\", \"gateway\": \"192.168.1.1\"}}]}"
        << QByteArray("units[1].ip: 192.168.1.9 is planned for units[0] too");
    QTest::newRow("no security, but a pass phrase")
        << "{\"version\": 1, \"passwordFile\": \"all.pw\", \"units\": [" + unit
               + "\"wireless\": {\"ssid\": \"x\", \"security\": \"none\", \"passphrase\": \"secret-phrase\"}}]}"
        << QByteArray("no security, but a key was given");
}

void TestSwpCtl::planRefused()
{
    QFETCH(QByteArray, plan);
    QFETCH(QByteArray, reason);
    StartUnits({Unit(Mac(1), QStringLiteral("unit-1")), Unit(Mac(2), QStringLiteral("unit-2"))});
    WriteFile(QStringLiteral("all.pw"), "kolma\n");
    const QString path = WriteFile(QStringLiteral("bad-plan.json"), plan);
    const TRun r = Ctl({QStringLiteral("apply"), path, QStringLiteral("--timeout"), QStringLiteral("1500")}, QString());
    QCOMPARE(r.Exit, 2);
    QVERIFY2(r.Err.contains(reason), r.Err.constData());
    QVERIFY(r.Out.isEmpty());
    for (int i = 1; i <= 2; ++i)
        QCOMPARE(Received(Mac(i), "OP_LOGIN"), 0);
}

// The wireless mode a unit is sent when none is given is the mode page's
// (b/g/n), not the zero of a record that never carries one.
void TestSwpCtl::wirelessModeAsThePages_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QJsonObject>("planned"); // apply: the plan's entry
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<int>("mode");
    QTest::newRow("set") << QStringList{"set", "alpha", "--ssid", "office2", "--security", "none"} << QJsonObject()
                         << Mac(1) << "wireless" << 9;
    QTest::newRow("set, mode given") << QStringList{"set", "alpha", "--ssid", "office2", "--security", "none",
                                                    "--wireless-mode", "6"}
                                     << QJsonObject() << Mac(1) << "wireless" << 6;
    QTest::newRow("join") << QStringList{"join", "beta", "--ssid", "corner", "--security", "none"} << QJsonObject()
                          << Mac(2) << "station" << 9;
    QTest::newRow("apply") << QStringList{"apply"}
                           << QJsonObject{{QStringLiteral("unit"), Mac(1)},
                                          {QStringLiteral("wireless"),
                                           QJsonObject{{QStringLiteral("ssid"), QStringLiteral("office2")},
                                                       {QStringLiteral("security"), QStringLiteral("none")}}}}
                           << Mac(1) << "wireless" << 9;
}

void TestSwpCtl::wirelessModeAsThePages()
{
    QFETCH(QStringList, args);
    QFETCH(QJsonObject, planned);
    QFETCH(QString, mac);
    QFETCH(QString, profile);
    QFETCH(int, mode);
    StartUnits({Unit(Mac(1), QStringLiteral("alpha")),
                Unit(Mac(2), QStringLiteral("beta"), {{QStringLiteral("mode"), QStringLiteral("bridge")}})});
    if (!planned.isEmpty())
        args << WritePlan({planned});
    const TRun r = Ctl(args + QStringList{"--timeout", "1500"}, planned.isEmpty() ? QStringLiteral("kolma") : QString());
    QVERIFY2(r.Exit == 0, r.Err.constData());
    QCOMPARE(Received(mac, profile == QLatin1String("station") ? "OP_STATION_SET_CONFIG" : "OP_SET_CONFIG"), 1);
    StopUnits(); // it saves its settings
    QCOMPARE(UnitState(mac)[profile][QLatin1String("wirelessMode")].toInt(), mode);
}

// Wireless settings that name no security keep the unit's, whose key must
// then be given again; a key is never dropped in silence.
void TestSwpCtl::securityNotNamed_data()
{
    QTest::addColumn<QJsonObject>("wireless"); // the unit's, before
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QJsonObject>("planned"); // apply: the plan's wireless part
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<int>("security"); // the unit's, after
    QTest::addColumn<QString>("secret"); // its key or pass phrase, after
    const QJsonObject wpa{{QStringLiteral("ssid"), QStringLiteral("office")}, {QStringLiteral("security"), 2},
                          {QStringLiteral("wpaMode"), 1}, {QStringLiteral("wpaCipher"), 1},
                          {QStringLiteral("wpaPassphrase"), QStringLiteral("secret-phrase")}};
    const QJsonObject wep{{QStringLiteral("ssid"), QStringLiteral("office")}, {QStringLiteral("security"), 1},
                          {QStringLiteral("wepAuth"), 1}, {QStringLiteral("wepKey"), QStringLiteral("abcde")}};
    const QJsonObject open{{QStringLiteral("ssid"), QStringLiteral("office")}, {QStringLiteral("security"), 0}};
    const QStringList ssid{"set", "alpha", "--ssid", "office2"};
    const QJsonObject renamed{{QStringLiteral("ssid"), QStringLiteral("office2")}};
    QTest::newRow("wpa-psk kept, no key") << wpa << ssid << QJsonObject() << QByteArray() << 2
                                          << QByteArray("uses WPA-PSK") << 2 << "secret-phrase";
    QTest::newRow("wpa-psk kept, key given") << wpa << ssid << QJsonObject() << QByteArray("another-phrase") << 0
                                             << QByteArray() << 2 << "another-phrase";
    QTest::newRow("wep kept, key given") << wep << ssid << QJsonObject() << QByteArray("12345") << 0 << QByteArray()
                                         << 1 << "12345";
    QTest::newRow("open, key given") << open << ssid << QJsonObject() << QByteArray("another-phrase") << 2
                                     << QByteArray("no security, but a key was given") << 0 << "";
    QTest::newRow("none named, key given")
        << wpa << (ssid + QStringList{"--security", "none"}) << QJsonObject() << QByteArray("another-phrase") << 2
        << QByteArray("no security, but a key was given") << 2 << "secret-phrase";
    QTest::newRow("mode changes too") << wpa << (ssid + QStringList{"--mode", "bridge"}) << QJsonObject()
                                      << QByteArray("another-phrase") << 2 << QByteArray("changes its mode") << 2
                                      << "secret-phrase";
    QTest::newRow("plan, wpa-psk kept, no key") << wpa << QStringList{"apply"} << renamed << QByteArray() << 7
                                                << QByteArray("uses WPA-PSK") << 2 << "secret-phrase";
    QJsonObject withPhrase = renamed;
    withPhrase.insert(QStringLiteral("passphrase"), QStringLiteral("another-phrase"));
    QTest::newRow("plan, wpa-psk kept, key given") << wpa << QStringList{"apply"} << withPhrase << QByteArray() << 0
                                                   << QByteArray() << 2 << "another-phrase";
}

void TestSwpCtl::securityNotNamed()
{
    QFETCH(QJsonObject, wireless);
    QFETCH(QStringList, args);
    QFETCH(QJsonObject, planned);
    QFETCH(QByteArray, key);
    QFETCH(int, exit);
    QFETCH(QByteArray, reason);
    QFETCH(int, security);
    QFETCH(QString, secret);
    StartUnits({Unit(Mac(1), QStringLiteral("alpha"), {{QStringLiteral("wireless"), wireless}})});
    if (!planned.isEmpty())
        args << WritePlan({QJsonObject{{QStringLiteral("unit"), Mac(1)}, {QStringLiteral("wireless"), planned}}});
    const TRun r = Ctl(args + QStringList{"--timeout", "1500", "--json"},
                       planned.isEmpty() ? QStringLiteral("kolma") : QString(), key);
    QCOMPARE(r.Exit, exit);
    QVERIFY2((exit == 0) == reason.isEmpty(), "a row that fails names its reason");
    QVERIFY2(r.Err.contains(reason) || r.Out.contains(reason), r.Err.constData());
    QCOMPARE(Received(Mac(1), "OP_SET_CONFIG"), exit == 0 ? 1 : 0);
    StopUnits(); // it saves its settings
    const QJsonObject after = UnitState(Mac(1))[QLatin1String("wireless")].toObject();
    QCOMPARE(after[QLatin1String("security")].toInt(), security);
    const char *field = security == 1 ? "wepKey" : "wpaPassphrase";
    if (security != 0)
        QCOMPARE(after[QLatin1String(field)].toString(), secret);
    if (exit == 0 && security == 2)
        QCOMPARE(after[QLatin1String("wpaMode")].toInt(), 1); // the unit's, kept
    if (exit == 0 && security == 1)
        QCOMPARE(after[QLatin1String("wepAuth")].toInt(), 1);
}

// A key the unit cannot report goes out unchanged only on request; without
// it a run that changes nothing readable stays idempotent.
void TestSwpCtl::secretsSentOnRequest_data()
{
    QTest::addColumn<QJsonObject>("wireless"); // the unit's, before
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QJsonObject>("planned"); // apply: the plan's wireless part
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("settings");    // wireless settings in the unit's log
    QTest::addColumn<QString>("secret");  // its pass phrase, after
    const QJsonObject wpa{{QStringLiteral("ssid"), QStringLiteral("office")}, {QStringLiteral("security"), 2},
                          {QStringLiteral("wpaMode"), 1}, {QStringLiteral("wpaCipher"), 1},
                          {QStringLiteral("wpaPassphrase"), QStringLiteral("secret-phrase")}};
    const QJsonObject open{{QStringLiteral("ssid"), QStringLiteral("office")}, {QStringLiteral("security"), 0}};
    const QJsonObject same{{QStringLiteral("ssid"), QStringLiteral("office")},
                           {QStringLiteral("security"), QStringLiteral("wpa-psk")},
                           {QStringLiteral("wpaMode"), 1},
                           {QStringLiteral("wpaCipher"), 1},
                           {QStringLiteral("passphrase"), QStringLiteral("another-phrase")}};
    const QJsonObject openSame{{QStringLiteral("ssid"), QStringLiteral("office")},
                               {QStringLiteral("security"), QStringLiteral("none")}};
    const QStringList set{"set", "alpha", "--ssid", "office"};
    const QStringList secrets{"--send-secrets"};
    QTest::newRow("apply") << wpa << QStringList{"apply"} << same << "unchanged" << 0 << "secret-phrase";
    QTest::newRow("apply, secrets") << wpa << (QStringList{"apply"} + secrets) << same << "changed" << 1
                                    << "another-phrase";
    QTest::newRow("apply, secrets, dry run")
        << wpa << (QStringList{"apply", "--dry-run"} + secrets) << same << "would-change" << 0 << "secret-phrase";
    QTest::newRow("apply, secrets, open network")
        << open << (QStringList{"apply"} + secrets) << openSame << "unchanged" << 0 << "";
    QTest::newRow("set, security kept") << wpa << set << QJsonObject() << "unchanged" << 0 << "secret-phrase";
    QTest::newRow("set, security kept, secrets")
        << wpa << (set + secrets) << QJsonObject() << "changed" << 1 << "another-phrase";
}

void TestSwpCtl::secretsSentOnRequest()
{
    QFETCH(QJsonObject, wireless);
    QFETCH(QStringList, args);
    QFETCH(QJsonObject, planned);
    QFETCH(QString, result);
    QFETCH(int, settings);
    QFETCH(QString, secret);
    StartUnits({Unit(Mac(1), QStringLiteral("alpha"), {{QStringLiteral("wireless"), wireless}})});
    const bool apply = args.front() == QLatin1String("apply");
    if (apply)
        args.insert(1, WritePlan({QJsonObject{{QStringLiteral("unit"), Mac(1)}, {QStringLiteral("wireless"), planned}}}));
    const QByteArray key = apply || wireless[QLatin1String("security")].toInt() == 0 ? QByteArray()
                                                                                      : QByteArray("another-phrase");
    const TRun r = Ctl(args + QStringList{"--timeout", "1500", "--json"}, apply ? QString() : QStringLiteral("kolma"),
                       key);
    QVERIFY2(r.Exit == 0, r.Err.constData());
    const QJsonObject row = apply ? r.Json()[QLatin1String("units")].toArray().first().toObject() : r.Json();
    QCOMPARE(row[QLatin1String("result")].toString(), result);
    const QJsonArray sent = result == QLatin1String("unchanged") ? QJsonArray() : QJsonArray{QStringLiteral("wireless")};
    QCOMPARE(row[QLatin1String("sent")].toArray(), sent);
    QCOMPARE(Received(Mac(1), "OP_SET_CONFIG"), settings);
    StopUnits(); // it saves its settings
    const QJsonObject after = UnitState(Mac(1))[QLatin1String("wireless")].toObject();
    QCOMPARE(after[QLatin1String("security")].toInt(), wireless[QLatin1String("security")].toInt());
    QCOMPARE(after[QLatin1String("wpaPassphrase")].toString(), secret);
}

// join --bssid without --security: the security the access point announces
// in the survey, as the security and PSK pages preselect it.
void TestSwpCtl::joinTakesTheAccessPointsSecurity_data()
{
    QTest::addColumn<QString>("bssid");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<int>("security"); // of the station profile, after
    QTest::addColumn<int>("wpaMode");
    QTest::newRow("wpa2, no key") << "00:11:22:33:44:01" << QByteArray() << 2 << QByteArray("uses WPA-PSK") << 0 << 2;
    QTest::newRow("wpa2, key") << "00:11:22:33:44:01" << QByteArray("yard-phrase") << 0 << QByteArray() << 2 << 1;
    QTest::newRow("open, key") << "00:11:22:33:44:02" << QByteArray("yard-phrase") << 2
                               << QByteArray("no security, but a key was given") << 0 << 2;
    QTest::newRow("open") << "00:11:22:33:44:02" << QByteArray() << 0 << QByteArray() << 0 << 2;
}

void TestSwpCtl::joinTakesTheAccessPointsSecurity()
{
    QFETCH(QString, bssid);
    QFETCH(QByteArray, key);
    QFETCH(int, exit);
    QFETCH(QByteArray, reason);
    QFETCH(int, security);
    QFETCH(int, wpaMode);
    const QJsonArray aps{QJsonObject{{QStringLiteral("ssid"), QStringLiteral("yard")},
                                     {QStringLiteral("bssid"), QStringLiteral("00:11:22:33:44:01")},
                                     {QStringLiteral("encryption"), 3}, {QStringLiteral("authentication"), 3}},
                         QJsonObject{{QStringLiteral("ssid"), QStringLiteral("guest")},
                                     {QStringLiteral("bssid"), QStringLiteral("00:11:22:33:44:02")}}};
    StartUnits({Unit(Mac(1), QStringLiteral("beta"), {{QStringLiteral("mode"), QStringLiteral("bridge")},
                                                       {QStringLiteral("survey"), aps}})});
    const TRun r = Ctl({QStringLiteral("join"), QStringLiteral("beta"), QStringLiteral("--bssid"), bssid,
                        QStringLiteral("--timeout"), QStringLiteral("1500")},
                       QStringLiteral("kolma"), key);
    QCOMPARE(r.Exit, exit);
    QVERIFY2(r.Err.contains(reason), r.Err.constData());
    QCOMPARE(Received(Mac(1), "OP_STATION_SET_CONFIG"), exit == 0 ? 1 : 0);
    StopUnits(); // it saves its settings
    const QJsonObject station = UnitState(Mac(1))[QLatin1String("station")].toObject();
    QCOMPARE(station[QLatin1String("security")].toInt(), security);
    if (security == 2) {
        QCOMPARE(station[QLatin1String("wpaMode")].toInt(), wpaMode);
        QCOMPARE(station[QLatin1String("wpaCipher")].toInt(), wpaMode); // AES with WPA2, as the PSK page shows
        QCOMPARE(station[QLatin1String("wpaPassphrase")].toString(), QString::fromUtf8(key));
    }
}

// A WPS run ends as the WPS page ends it: "Idle" soon after "Start WSC
// Process" is the unit done, read back after its pause.
void TestSwpCtl::wpsCourseAsThePage_data()
{
    QTest::addColumn<QJsonValue>("script");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("readBacks"); // configuration reads after the WPS request
    QTest::newRow("idle soon after start") << QJsonValue(QStringLiteral("idle")) << 0 << "connected" << 1;
    QTest::newRow("idle without a start")
        << QJsonValue(QJsonArray{QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("afterMs"), 300}}}) << 6
        << "failed" << 0;
    QTest::newRow("failure") << QJsonValue(QStringLiteral("fail")) << 6 << "failed" << 0;
}

void TestSwpCtl::wpsCourseAsThePage()
{
    QFETCH(QJsonValue, script);
    QFETCH(int, exit);
    QFETCH(QString, result);
    QFETCH(int, readBacks);
    StartUnits({Unit(Mac(1), QStringLiteral("alpha"), {{QStringLiteral("wpsScript"), script}})});
    const TRun r = Ctl({QStringLiteral("wps"), QStringLiteral("alpha"), QStringLiteral("pbc"), QStringLiteral("--timeout"),
                        QStringLiteral("1500"), QStringLiteral("--json")});
    QCOMPARE(r.Exit, exit);
    QCOMPARE(r.Json()[QLatin1String("result")].toString(), result);
    // The job's own read after its login, then the read-back.
    QCOMPARE(Received(Mac(1), "OP_GET_CONFIG"), 1 + readBacks);
}

// With --json, standard output is one JSON document and nothing else.
void TestSwpCtl::jsonAloneOnStdout_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exit");
    QTest::newRow("discover") << QStringList{"discover"} << 0;
    QTest::newRow("show") << QStringList{"show", "alpha"} << 0;
    QTest::newRow("survey") << QStringList{"survey", "beta"} << 0;
    QTest::newRow("wps, bridge, pin") << QStringList{"wps", "beta", "pin", "--ssid", "corner"} << 0;
    QTest::newRow("wps, failed") << QStringList{"wps", "alpha", "pbc"} << 6;
}

void TestSwpCtl::jsonAloneOnStdout()
{
    QFETCH(QStringList, args);
    QFETCH(int, exit);
    StartUnits({Unit(Mac(1), QStringLiteral("alpha"), {{QStringLiteral("wpsScript"), QStringLiteral("fail")}}),
                Unit(Mac(2), QStringLiteral("beta"), {{QStringLiteral("mode"), QStringLiteral("bridge")},
                                                       {QStringLiteral("wpsPinText"), QStringLiteral("87654321")},
                                                       {QStringLiteral("wpsScript"), QStringLiteral("success")}})});
    const TRun r = Ctl(args + QStringList{"--timeout", "1500", "--json"});
    QCOMPARE(r.Exit, exit);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.Out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, r.Out.constData());
    QVERIFY(doc.isObject());
    QCOMPARE(doc.object()[QLatin1String("schema")].toInt(), 1);
}

// Names and SSIDs come from anyone on the LAN: text output shows their
// control characters and stray bytes escaped, never as terminal commands.
void TestSwpCtl::networkTextEscaped_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("unit name, title sequence") << QStringList{"discover"} << QByteArray("pwn\\x1B]0;owned\\x07ed");
    QTest::newRow("ssid, screen clear") << QStringList{"show", Mac(1)} << QByteArray("ssid \"clear\\x1B[2Jed\"");
    QTest::newRow("survey, C1 control") << QStringList{"survey", "beta"} << QByteArray("c1\\xC2\\x9B31m");
    QTest::newRow("survey, no UTF-8") << QStringList{"survey", "beta"} << QByteArray("caf\\xE9");
    QTest::newRow("survey, UTF-8 kept") << QStringList{"survey", "beta"} << QByteArray("gr\xc3\xbcn");
}

void TestSwpCtl::networkTextEscaped()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, shown);
    const QJsonArray aps{
        QJsonObject{{QStringLiteral("ssid"), QStringLiteral("c1\u009b31m")}, {QStringLiteral("bssid"), QStringLiteral("00:11:22:33:44:01")}},
        QJsonObject{{QStringLiteral("ssidHex"), QStringLiteral("636166e9")}, {QStringLiteral("bssid"), QStringLiteral("00:11:22:33:44:02")}},
        QJsonObject{{QStringLiteral("ssid"), QStringLiteral("gr\u00fcn")}, {QStringLiteral("bssid"), QStringLiteral("00:11:22:33:44:03")}}};
    StartUnits({Unit(Mac(1), QStringLiteral("pwn\u001b]0;owned\u0007ed"),
                     {{QStringLiteral("wireless"), QJsonObject{{QStringLiteral("ssid"), QStringLiteral("clear\u001b[2Jed")}}}}),
                Unit(Mac(2), QStringLiteral("beta"), {{QStringLiteral("mode"), QStringLiteral("bridge")},
                                                       {QStringLiteral("survey"), aps}})});
    const TRun r = Ctl(args + QStringList{"--timeout", "1500"});
    QCOMPARE(r.Exit, 0);
    QVERIFY2(r.Out.contains(shown), r.Out.constData());
    for (char c : r.Out)
        QVERIFY2((static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) || c == '\n', r.Out.toHex().constData());
    QVERIFY(!QString::fromUtf8(r.Out).contains(QChar(0x9b)));
}

// "sent" names what the unit took: a refused setting is not in it, nor is
// anything planned after it.
void TestSwpCtl::sentIsWhatWasAcknowledged_data()
{
    QTest::addColumn<QJsonObject>("more"); // the unit's mode and faults
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("reason");
    const auto faults = [](const char *fault) {
        return QJsonObject{{QStringLiteral("faults"), QJsonArray{QLatin1String(fault)}}};
    };
    QTest::newRow("all taken") << QJsonObject() << QStringList{"ip", "wireless"} << "changed" << QString();
    QTest::newRow("ip refused") << faults("refuse@set-config") << QStringList() << "failed"
                                << "the unit refused the IP settings";
    QTest::newRow("station profile refused")
        << QJsonObject{{QStringLiteral("mode"), QStringLiteral("bridge")},
                       {QStringLiteral("faults"), QJsonArray{QStringLiteral("refuse@station-set-config")}}}
        << QStringList{"ip"} << "failed" << "the unit refused the station profile";
    // Both sends of the pages' course lost on the way: a read shows the unit
    // without the setting, so sending it again cannot repeat it.
    QTest::newRow("ip request lost twice") << faults("lose-first:2@set-config") << QStringList{"ip", "wireless"}
                                           << "changed" << QString();
    // Two read-proven sends and no more.
    QTest::newRow("ip request never heard") << faults("lose-first:4@set-config") << QStringList() << "failed"
                                            << "no answer to the IP settings";
}

void TestSwpCtl::sentIsWhatWasAcknowledged()
{
    QFETCH(QJsonObject, more);
    QFETCH(QStringList, sent);
    QFETCH(QString, result);
    QFETCH(QString, reason);
    StartUnits({Unit(Mac(1), QStringLiteral("alpha"), more)});
    const QString plan = WritePlan({QJsonObject{
        {QStringLiteral("unit"), Mac(1)},
        {QStringLiteral("ip"), StaticIp},
        {QStringLiteral("wireless"), QJsonObject{{QStringLiteral("ssid"), QStringLiteral("office2")},
                                                 {QStringLiteral("security"), QStringLiteral("none")}}}}});
    // Lost requests wait out the pages' time-outs.
    const TRun r = Ctl({QStringLiteral("apply"), plan, QStringLiteral("--timeout"), QStringLiteral("5000"),
                        QStringLiteral("--json")},
                       QString(), QByteArray(), m_quick);
    QCOMPARE(r.Exit, result == QLatin1String("changed") ? 0 : 7);
    const QJsonObject row = r.Json()[QLatin1String("units")].toArray().first().toObject();
    QCOMPARE(row[QLatin1String("result")].toString(), result);
    QCOMPARE(row[QLatin1String("sent")].toArray(), QJsonArray::fromStringList(sent));
    QCOMPARE(row[QLatin1String("reason")].toString(), reason);
    QCOMPARE(UnitState(Mac(1))[QLatin1String("ip")].toObject()[QLatin1String("dhcp")].toBool(true), !sent.contains("ip"));
}

// The client's PIN comes as secrets do, so that ps does not show it; the
// positional form stays for scripts.
void TestSwpCtl::wpsPinAsASecret_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("environment"); // SWP_WPS_PIN
    QTest::addColumn<int>("exit");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("file") << QStringList{"--pin-file", "pin"} << QString() << 0 << QByteArray();
    QTest::newRow("environment") << QStringList() << "12345670" << 0 << QByteArray();
    QTest::newRow("command line") << QStringList{"12345670"} << QString() << 0 << QByteArray();
    QTest::newRow("file and command line")
        << QStringList{"12345670", "--pin-file", "pin"} << QString() << 2 << QByteArray("not both");
    QTest::newRow("none, no terminal") << QStringList() << QString() << 2 << QByteArray("needs the client's PIN");
}

void TestSwpCtl::wpsPinAsASecret()
{
    QFETCH(QStringList, args);
    QFETCH(QString, environment);
    QFETCH(int, exit);
    QFETCH(QByteArray, reason);
    StartUnits({Unit(Mac(1), QStringLiteral("alpha"))});
    const QString pinFile = WriteFile(QStringLiteral("pin"), "12345670\n");
    args.replaceInStrings(QRegularExpression(QStringLiteral("^pin$")), pinFile);
    QMap<QString, QString> env;
    if (!environment.isEmpty())
        env.insert(QStringLiteral("SWP_WPS_PIN"), environment);
    const TRun r = Ctl(QStringList{"wps", "alpha", "pin"} + args + QStringList{"--timeout", "1500"},
                       QStringLiteral("kolma"), QByteArray(), env);
    QCOMPARE(r.Exit, exit);
    QVERIFY2(r.Err.contains(reason), r.Err.constData());
    QCOMPARE(UnitLog().contains(QLatin1String("\"12345670\"")), exit == 0);
}

// Two swp-ctl processes on one PC at once, each with a unit of its own: a
// unit keys its sessions by the client id, so each process's session must
// have an id no other process uses. Alpha, a bridge, answers its
// configuration read slowly; meanwhile another process sets beta's address
// and logs out. Alpha must take none of beta's requests, and that logout
// must not end alpha's session (alpha's station read comes after it).
void TestSwpCtl::twoProcessesAtOnce()
{
    StartUnits({Unit(Mac(1), QStringLiteral("alpha"),
                     {{QStringLiteral("mode"), QStringLiteral("bridge")},
                      {QStringLiteral("faults"), QJsonArray{QStringLiteral("delay:10000@get-config")}}}),
                Unit(Mac(2), QStringLiteral("beta"))});
    const std::unique_ptr<QProcess> slow = StartCtl({QStringLiteral("show"), QStringLiteral("alpha"),
                                                     QStringLiteral("--timeout"), QStringLiteral("1500"),
                                                     QStringLiteral("--json")});
    QTRY_VERIFY_WITH_TIMEOUT(Received(Mac(1), "OP_GET_CONFIG") == 1, 30000);

    const TRun set = Ctl({QStringLiteral("set"), QStringLiteral("beta"), QStringLiteral("--ip"),
                          QStringLiteral("192.168.1.60"), QStringLiteral("--netmask"), QStringLiteral("255.255.255.0"),
                          QStringLiteral("--gateway"), QStringLiteral("192.168.1.1"), QStringLiteral("--timeout"),
                          QStringLiteral("1500"), QStringLiteral("--json")});
    QCOMPARE(set.Exit, 0);
    QCOMPARE(set.Json()[QLatin1String("ip")][QLatin1String("address")].toString(), QStringLiteral("192.168.1.60"));
    const TRun show = Finish(*slow);
    QVERIFY2(show.Exit == 0, show.Err.constData());
    QCOMPARE(show.Json()[QLatin1String("mode")].toString(), QStringLiteral("bridge"));
    QCOMPARE(show.Json()[QLatin1String("ip")][QLatin1String("dhcp")].toBool(), true);

    QCOMPARE(Received(Mac(1), "OP_SET_CONFIG"), 0);
    QCOMPARE(Received(Mac(2), "OP_SET_CONFIG"), 1);
    // One session each, to the end: no fresh login after a lost session.
    const QStringList alpha = SessionsOpened(Mac(1));
    const QStringList beta = SessionsOpened(Mac(2));
    QCOMPARE(alpha.size(), 1);
    QCOMPARE(beta.size(), 1);
    QVERIFY(alpha.first() != beta.first());
    QCOMPARE(Received(Mac(1), "OP_STATION_GET_CONFIG"), 1);
    // Alpha heard no request of its session after that session had ended.
    const QRegularExpression lost(QStringLiteral("\\[%1\\] <- [^\\n]* from %2, which has no session")
                                      .arg(QRegularExpression::escape(Mac(1)), alpha.first()));
    QVERIFY2(!lost.match(UnitLog()).hasMatch(), qPrintable(UnitLog()));
}

// A PC whose two cards have consecutive MACs, both on the units' segment,
// applies a plan to three units at once: every request leaves through both
// cards, and each unit must end with its own planned address only. No
// session's client id is a card's MAC or another session's.
void TestSwpCtl::twoCardsOnOneSegment()
{
    auto ip = [](const QStringList &args) { return QProcess::execute(QStringLiteral("ip"), args); };
    const auto restore = qScopeGuard([&ip] { ip({"link", "set", "eth1", "down"}); });
    const QStringList cards{QStringLiteral("02:77:00:00:00:10"), QStringLiteral("02:77:00:00:00:11")};
    for (int i = 0; i < 2; ++i) {
        const QString name = QStringLiteral("eth%1").arg(i);
        QCOMPARE(ip({"link", "set", name, "down"}), 0);
        QCOMPARE(ip({"link", "set", name, "address", cards[i]}), 0);
        QCOMPARE(ip({"link", "set", name, "up"}), 0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(QProcess::execute(QStringLiteral("sh"),
                                               {"-c", "ip link show eth0 | grep -q LOWER_UP && "
                                                      "ip link show eth1 | grep -q LOWER_UP"}) == 0,
                             10000);

    QJsonArray units;
    QJsonArray planned;
    for (int i = 1; i <= 3; ++i) {
        units.append(Unit(Mac(i), QStringLiteral("unit-%1").arg(i)));
        planned.append(QJsonObject{
            {QStringLiteral("unit"), Mac(i)},
            {QStringLiteral("ip"), QJsonObject{{QStringLiteral("dhcp"), false},
                                               {QStringLiteral("address"), QStringLiteral("192.168.1.%1").arg(70 + i)},
                                               {QStringLiteral("netmask"), QStringLiteral("255.255.255.0")},
                                               {QStringLiteral("gateway"), QStringLiteral("192.168.1.1")}}}});
    }
    StartUnits(units);
    WriteFile(QStringLiteral("cards.pw"), "kolma\n");
    const QString planPath = WriteFile(
        QStringLiteral("cards.json"),
        QJsonDocument(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("passwordFile"), QStringLiteral("cards.pw")},
                                  {QStringLiteral("units"), planned}})
            .toJson());
    const TRun r = Ctl({QStringLiteral("apply"), planPath, QStringLiteral("--jobs"), QStringLiteral("3"),
                        QStringLiteral("--timeout"), QStringLiteral("2000"), QStringLiteral("--json")},
                       QString());
    QVERIFY2(r.Exit == 0, r.Out + r.Err);
    for (const QJsonValue &v : r.Json()[QLatin1String("units")].toArray())
        QCOMPARE(v[QLatin1String("result")].toString(), QStringLiteral("changed"));

    QSet<QString> ids;
    for (int i = 1; i <= 3; ++i) {
        const QRegularExpression applied(
            QStringLiteral("\\[%1\\] IP settings ([0-9.]+)/").arg(QRegularExpression::escape(Mac(i))));
        QSet<QString> addresses;
        for (auto it = applied.globalMatch(UnitLog()); it.hasNext();)
            addresses << it.next().captured(1);
        QCOMPARE(addresses, QSet<QString>{QStringLiteral("192.168.1.%1").arg(70 + i)});
        for (const QString &id : SessionsOpened(Mac(i)))
            ids << id;
    }
    QCOMPARE(ids.size(), 3); // one per job, the same through both cards
    for (const QString &card : cards)
        QVERIFY(!ids.contains(card));
}

QTEST_GUILESS_MAIN(TestSwpCtl)
#include "tst_swpctl.moc"
