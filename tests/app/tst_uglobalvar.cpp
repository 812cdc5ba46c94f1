#include "app/uglobalvar.h"
#include "platform/ushell.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

class FakeShell : public CShell
{
public:
    QString association;
    bool openResult = true;
    QStringList opened;
    QString DefaultApplication(const QString &) override { return association; }
    bool Open(const QString &target) override
    {
        opened << target;
        return openResult;
    }
};

} // namespace

class TestGlobalVar : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString Program() const { return m_dir.filePath(QStringLiteral("swp-wizard")); }
    void WriteIni(const QByteArray &text)
    {
        QFile f(Program() + QStringLiteral(".ini"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

private slots:
    void init() { QFile::remove(Program() + QStringLiteral(".ini")); }

    void builtInStateBeforeLoading()
    {
        // The global is constructed before main with its built-in defaults.
        QVERIFY(g_Var.ShortName.isEmpty());
        QVERIFY(!g_Var.Ini);
        QCOMPARE(g_Var.DisplayNames.SecurityWPAPSK, QStringLiteral("WPA-PSK"));
        QCOMPARE(g_Var.DisplayNames.WirlessMode_BGN, QStringLiteral("2.4GHz 802.11 b/g/n mixed mode"));
        QCOMPARE(g_Var.SelectedDevice.Mac[0], 0);
        QCOMPARE(g_Var.Profile.WL_SSID[0], '\0');
    }

    void defaultsWithoutIniFile()
    {
        TGlobalVar v;
        QVERIFY(v.LoadConfiguration(Program()));
        QCOMPARE(v.AppPath, m_dir.path() + QLatin1Char('/'));
        QCOMPARE(v.Ini->FileName(), Program() + QStringLiteral(".ini"));
        QCOMPARE(v.ShortName, QStringLiteral("QDX-210WA"));
        QCOMPARE(v.MutexName, QStringLiteral("QDX-210WA_Mutex"));
        QCOMPARE(v.AppTitle, QStringLiteral("swp-wizard"));
        QCOMPARE(v.MsgTitle, QStringLiteral("swp-wizard"));
        QVERIFY(v.AcrobatReader.isEmpty());
        QCOMPARE(v.AcrobatReaderTitle, QStringLiteral("Adobe Reader 7.0.5 - Setup"));
        QCOMPARE(v.Password, QStringLiteral("kolma"));
        QVERIFY(!v.NonWorking);
        QCOMPARE(v.DisplayNames.CipherAuto, QStringLiteral("TKIP and AES"));
        QCOMPARE(v.Message("ER_LOGIN", "Unable to log in to the device."),
                 QStringLiteral("Unable to log in to the device."));
    }

    void productSettings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("appTitle");
        QTest::addColumn<QString>("msgTitle");
        QTest::newRow("AppTitle also titles messages") << QByteArray("[Product]\nAppTitle=Setup\n") << "Setup" << "Setup";
        QTest::newRow("MsgTitle only") << QByteArray("[Product]\nMsgTitle=Note\n") << "swp-wizard" << "Note";
        QTest::newRow("both") << QByteArray("[Product]\nMsgTitle=Note\nAppTitle=Setup\n") << "Setup" << "Note";
    }
    void productSettings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, appTitle);
        QFETCH(QString, msgTitle);
        WriteIni(ini);
        TGlobalVar v;
        v.LoadConfiguration(Program());
        QCOMPARE(v.AppTitle, appTitle);
        QCOMPARE(v.MsgTitle, msgTitle);
    }

    void configuredProduct()
    {
        WriteIni("[Product]\nShortName=Other\nAcrobatReader=setup/reader.bin\n"
                 "[Setting]\nNonWorking=1\n[String]\nSecurityNone=Keine\n"
                 "[Message]\nER_LOGIN=Anmeldung fehlgeschlagen\n");
        TGlobalVar v;
        v.LoadConfiguration(Program());
        QCOMPARE(v.MutexName, QStringLiteral("Other_Mutex"));
        QCOMPARE(v.AcrobatReader, v.AppPath + QStringLiteral("setup/reader.bin"));
        QVERIFY(v.NonWorking);
        QCOMPARE(v.DisplayNames.SecurityNone, QStringLiteral("Keine"));
        QCOMPARE(v.DisplayNames.SecurityWEP, QStringLiteral("WEP"));
        QCOMPARE(v.Message("ER_LOGIN", "x"), QStringLiteral("Anmeldung fehlgeschlagen"));
    }

    void resetWlConfigCutsLongSsid_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QByteArray>("ssid");
        QTest::newRow("default") << QByteArray() << QByteArray("wireless");
        QTest::newRow("40 characters") << QByteArray("[Setting]\nSSID=" + QByteArray(32, 'a') + "bbbbbbbb\n") << QByteArray(32, 'a');
        QTest::newRow("32 multibyte characters") << QByteArray("[Setting]\nSSID=" + QByteArray("\xC3\xA9").repeated(40) + "\n")
                                                 << QByteArray("\xC3\xA9").repeated(16);
    }
    void resetWlConfigCutsLongSsid()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QByteArray, ssid);
        WriteIni(ini);
        TGlobalVar v;
        v.LoadConfiguration(Program());
        WlConfig c;
        std::memset(&c, 0x5A, sizeof c);
        v.ResetWlConfig(c);
        QCOMPARE(FieldText(c.WL_SSID), ssid);
        QCOMPARE(c.WL_SSID[32], '\0');
        QCOMPARE(c.WL_AUTH_MODE, 2);
        QCOMPARE(c.WL_WEPKEY_INDEX, 1);
        QCOMPARE(c.WL_WPA_MODE, 2);
        QCOMPARE(c.WL_WPA_CIPHER, 2);
        QCOMPARE(c.WL_SECURITY_MODE, 0);
        QCOMPARE(c.WL_CH_LIST[255], 0);
        QCOMPARE(c.WL_WPA_PSK[127], '\0');
        QCOMPARE(c.WL_WIRELESS_MODE, 0x5A5A5A5A); // left as it was
    }

    void resetIPSettings()
    {
        TGlobalVar v;
        IpConfig c{0, 1, 2, 3, 4, 5};
        v.ResetIPSettings(c);
        const IpConfig expected{1, 0, 0, 0, 0, 0};
        QVERIFY(c == expected);
        IpConfig other = expected;
        other.LAN_DNS2 = 9;
        QVERIFY(!(other == expected)); // compared whole, DNS included
    }

    void fieldsAreCutAndTerminated()
    {
        DeviceInfo d;
        std::memset(&d, 0x7F, sizeof d);
        SetField(d.Name, QByteArray(40, 'n'));
        QCOMPARE(FieldText(d.Name), QByteArray(33, 'n'));
        SetField(d.Name, "short");
        QCOMPARE(FieldText(d.Name), QByteArray("short"));
        QCOMPARE(d.Name[33], '\0');
        char pin[12];
        SetField(pin, QByteArray("123456789012345"));
        QCOMPARE(FieldText(pin), QByteArray("12345678901"));
    }

    void openUserGuide_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QString>("association");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("result");
        const QByteArray configured("[Product]\nUserGuide=guide.pdf\n");
        QTest::newRow("not configured") << QByteArray() << true << "viewer.desktop" << true << 2;
        QTest::newRow("file missing") << configured << false << "viewer.desktop" << true << 2;
        QTest::newRow("no association") << configured << true << "" << true << 3;
        QTest::newRow("opened") << configured << true << "viewer.desktop" << true << 0;
        QTest::newRow("open failed") << configured << true << "viewer.desktop" << false << 2;
    }
    void openUserGuide()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, fileExists);
        QFETCH(QString, association);
        QFETCH(bool, opens);
        QFETCH(int, result);
        WriteIni(ini);
        const QString guide = m_dir.filePath(QStringLiteral("guide.pdf"));
        QFile::remove(guide);
        if (fileExists) {
            QFile f(guide);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        auto fake = std::make_unique<FakeShell>();
        fake->association = association;
        fake->openResult = opens;
        FakeShell *shell = fake.get();
        CShell::Install(std::move(fake));
        TGlobalVar v;
        v.LoadConfiguration(Program());
        QCOMPARE(v.OpenUserGuide(), result);
        if (result == 0)
            QCOMPARE(shell->opened, QStringList{guide});
        CShell::Install(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestGlobalVar)
#include "tst_uglobalvar.moc"
