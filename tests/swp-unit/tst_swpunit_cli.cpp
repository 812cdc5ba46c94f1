// swp-unit's start-up checks and its kept settings. Nothing here opens a
// socket: every run below stops before the network is touched.

#include "uunitconfig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestSwpUnitCli : public QObject
{
    Q_OBJECT
private slots:
    void rejected_data();
    void rejected();
    void stateRoundTrip();
    void ssidBytes();

private:
    QTemporaryDir m_dir;
};

void TestSwpUnitCli::rejected_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("file"); // written to FILE, which args may name
    QTest::addColumn<QString>("message");

    const QByteArray syntax = "{\n  \"units\": [\n    {\"name\": \"a\",, }\n  ]\n}\n";
    QTest::newRow("missing config") << QStringList{"--config", "FILE.missing"} << QByteArray()
                                    << "FILE.missing: cannot read";
    QTest::newRow("JSON syntax, line and column") << QStringList{"--config", "FILE"} << syntax
                                                  << "FILE:3:19: unterminated object";
    QTest::newRow("top level not an object") << QStringList{"--config", "FILE"} << QByteArray("[]")
                                             << "FILE: the top level must be an object";
    QTest::newRow("no units") << QStringList{"--config", "FILE"} << QByteArray("{\"units\": []}")
                              << "FILE: units: is empty";
    QTest::newRow("misspelt key") << QStringList{"--config", "FILE"} << QByteArray("{\"units\": [{\"nmae\": \"x\"}]}")
                                  << "FILE: units[0].nmae: unknown key";
    QTest::newRow("bad MAC in config")
        << QStringList{"--config", "FILE"} << QByteArray("{\"units\": [{\"mac\": \"02:50:43:00:00\"}]}")
        << "FILE: units[0].mac: bad MAC address \"02:50:43:00:00\"";
    QTest::newRow("two units, one MAC")
        << QStringList{"--config", "FILE"}
        << QByteArray("{\"units\": [{\"mac\": \"02:00:00:00:00:01\"}, {\"mac\": \"02-00-00-00-00-01\"}]}")
        << "FILE: units[1].mac: 02:00:00:00:00:01 is used by an earlier unit";
    QTest::newRow("address that is not dotted")
        << QStringList{"--config", "FILE"} << QByteArray("{\"units\": [{\"ip\": {\"netmask\": \"1.2.3\"}}]}")
        << "FILE: units[0].ip.netmask: must be a dotted IPv4 address";
    // Read as octal, .010 would be the eighth host.
    QTest::newRow("address part with a leading zero")
        << QStringList{"--config", "FILE"} << QByteArray("{\"units\": [{\"ip\": {\"address\": \"192.168.1.010\"}}]}")
        << "FILE: units[0].ip.address: must be a dotted IPv4 address";
    QTest::newRow("value out of range")
        << QStringList{"--config", "FILE"} << QByteArray("{\"units\": [{\"wireless\": {\"channel\": 300}}]}")
        << "FILE: units[0].wireless.channel: must be an integer from 0 to 255";
    QTest::newRow("ssid given twice")
        << QStringList{"--config", "FILE"}
        << QByteArray("{\"units\": [{\"survey\": [{\"ssid\": \"a\", \"ssidHex\": \"61\"}]}]}")
        << "FILE: units[0].survey[0].ssidHex: cannot go with ssid";
    QTest::newRow("ssidHex, odd digits")
        << QStringList{"--config", "FILE"} << QByteArray("{\"units\": [{\"station\": {\"ssidHex\": \"636\"}}]}")
        << "FILE: units[0].station.ssidHex: must be 0 to 32 bytes as hex digits";
    QTest::newRow("ssidHex, 33 bytes")
        << QStringList{"--config", "FILE"}
        << "{\"units\": [{\"survey\": [{\"ssidHex\": \"" + QByteArray(66, 'a') + "\"}]}]}"
        << "FILE: units[0].survey[0].ssidHex: must be 0 to 32 bytes as hex digits";
    QTest::newRow("unknown WPS script")
        << QStringList{"--config", "FILE"} << QByteArray("{\"units\": [{\"wpsScript\": \"maybe\"}]}")
        << "FILE: units[0].wpsScript: unknown script \"maybe\"";
    QTest::newRow("bad MAC option") << QStringList{"--mac", "01:00:5E:00:00:01"} << QByteArray()
                                    << "bad MAC address \"01:00:5E:00:00:01\": a group";
    QTest::newRow("zero MAC option") << QStringList{"--mac", "00:00:00:00:00:00"} << QByteArray()
                                     << "bad MAC address \"00:00:00:00:00:00\": all zero";
    QTest::newRow("unknown interface") << QStringList{"--interface", "swp-none0"} << QByteArray()
                                       << "unknown interface \"swp-none0\"";
    QTest::newRow("bad fault") << QStringList{"--fault", "drop-first:0@login"} << QByteArray()
                               << "bad fault \"drop-first:0@login\": drop-first needs a count";
    QTest::newRow("drop-after without a count") << QStringList{"--fault", "drop-after@get-config"} << QByteArray()
                                                << "bad fault \"drop-after@get-config\": drop-after needs a count";
    QTest::newRow("fault for an unknown opcode") << QStringList{"--fault", "twice@reboot"} << QByteArray()
                                                 << "bad fault \"twice@reboot\": unknown opcode \"reboot\"";
    QTest::newRow("broken state file") << QStringList{"--state", "FILE"} << QByteArray("{\"units\": {")
                                       << "FILE:1:12: ";
    QTest::newRow("outside a namespace of its own") << QStringList{} << QByteArray()
                                                    << "refusing to run outside a network namespace";
}

void TestSwpUnitCli::rejected()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    if (!qEnvironmentVariable("SWP_NS_PC").isEmpty() && args.isEmpty())
        QSKIP("running inside the test bench's namespace");
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    if (!file.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    for (QString &a : args)
        a.replace(QLatin1String("FILE"), path);
    message.replace(QLatin1String("FILE"), path);

    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/swp-unit"), args);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.startsWith(QStringLiteral("swp-unit: ") + message), qPrintable(err));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardOutput().isEmpty());
}

void TestSwpUnitCli::stateRoundTrip()
{
    const QString path = m_dir.filePath(QStringLiteral("state.json"));
    QFile::remove(path);
    QList<UnitModel> units{FactoryUnit(DefaultMac(0)), FactoryUnit(DefaultMac(1))};
    QString error;
    // No file yet: a fresh flash.
    QVERIFY(UnitConfig::LoadState(path, units, &error));
    QCOMPARE(units[0].Settings.Ip.Dhcp, true);

    units[0].Settings.Mode = DEVICE_WBRIDGE;
    units[0].Settings.Ip = {false, 0xC0A80132, 0xFFFFFF00, 0xC0A80101};
    units[0].Settings.Wireless.Ssid = "caf\xc3\xa9";
    units[0].Settings.Wireless.Channels = QByteArray("\x01\x06\x0b", 3);
    units[0].Settings.Station.Ssid = "caf\xE9";
    units[0].Settings.Station.Security = 2;
    units[0].Settings.Station.WpaPassphrase = "a \"quoted\" phrase";
    QVERIFY2(UnitConfig::SaveState(path, units, &error), qPrintable(error));

    // A later run with only the second unit keeps the first one's entry.
    QVERIFY(UnitConfig::SaveState(path, {units[1]}, &error));

    QList<UnitModel> fresh{FactoryUnit(DefaultMac(0))};
    QVERIFY2(UnitConfig::LoadState(path, fresh, &error), qPrintable(error));
    const UnitSettings &s = fresh[0].Settings;
    QCOMPARE(s.Mode, DEVICE_WBRIDGE);
    QCOMPARE(s.Ip.Dhcp, false);
    QCOMPARE(s.Ip.Address, 0xC0A80132u);
    QCOMPARE(s.Ip.Gateway, 0xC0A80101u);
    QCOMPARE(s.Wireless.Ssid, QByteArray("caf\xc3\xa9"));
    QCOMPARE(s.Wireless.Channels, QByteArray("\x01\x06\x0b", 3));
    QCOMPARE(s.Station.Ssid, QByteArray("caf\xE9"));
    QCOMPARE(s.Station.WpaPassphrase, QByteArray("a \"quoted\" phrase"));
    // Only the settings are kept; the unit's identity comes from its config.
    QCOMPARE(fresh[0].Name, QByteArray("QDX-210WA"));
}

// Network names that are not UTF-8, and empty ones, for the survey and the
// settings; the state file keeps the bytes a unit was sent.
void TestSwpUnitCli::ssidBytes()
{
    const QByteArray json = R"({"units": [{"station": {"ssidHex": "00ff"},
        "survey": [{"ssidHex": "636166E9"}, {"ssid": ""}, {"ssidHex": ""}, {"ssid": "caf\u00e9"}]}]})";
    QList<UnitModel> units;
    QString error;
    QVERIFY2(UnitConfig::Parse(json, QStringLiteral("test"), units, &error), qPrintable(error));
    QCOMPARE(units.size(), 1);
    const QList<SurveyEntry> &survey = units[0].Survey;
    QCOMPARE(survey.size(), 4);
    QCOMPARE(survey[0].Ssid, QByteArray("caf\xE9"));
    QCOMPARE(survey[1].Ssid, QByteArray());
    QCOMPARE(survey[2].Ssid, QByteArray());
    QCOMPARE(survey[3].Ssid, QByteArray("caf\xC3\xA9"));
    QCOMPARE(units[0].Settings.Station.Ssid, QByteArray("\0\xFF", 2));

    const QString path = m_dir.filePath(QStringLiteral("bytes.json"));
    QFile::remove(path);
    units[0].Settings.Wireless.Ssid = "caf\xC3\xA9";
    QVERIFY2(UnitConfig::SaveState(path, units, &error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QJsonObject unit = QJsonDocument::fromJson(f.readAll())
                                 .object()
                                 .value(QLatin1String("units"))
                                 .toObject()
                                 .value(QLatin1String("02:50:43:00:00:01"))
                                 .toObject();
    const QJsonObject station = unit.value(QLatin1String("station")).toObject();
    QCOMPARE(station.value(QLatin1String("ssidHex")).toString(), QStringLiteral("00ff"));
    QVERIFY(!station.contains(QLatin1String("ssid")));
    const QJsonObject wireless = unit.value(QLatin1String("wireless")).toObject();
    QCOMPARE(wireless.value(QLatin1String("ssid")).toString(), QStringLiteral("caf\u00E9"));
    QVERIFY(!wireless.contains(QLatin1String("ssidHex")));
}

QTEST_GUILESS_MAIN(TestSwpUnitCli)
#include "tst_swpunit_cli.moc"
