#include "e2eharness.h"
#include "wlwalk.h"
#include "../support/dialogdriver.h"

#include "app/uformmain.h"
#include "app/udebug.h"
#include "app/uglobalvar.h"
#include "controls/utrifacebtn.h"
#include "pages/uframedevlist.h"
#include "pages/uframepassword.h"
#include "pages/uframesetupmethod.h"
#include "wireless/uframesetwlmethod.h"
#include "wireless/uframesitesurvey.h"
#include "wireless/uframewlmodesel.h"
#include "wireless/uframewlprofconfirm.h"
#include "wireless/uframewlprofile.h"
#include "wireless/uframewlprofpsk.h"
#include "wireless/uframewlprofsecurity.h"
#include "wireless/uframewlprofssid.h"
#include "wireless/uframewlprofwep.h"
#include "wireless/uframewlprofwlmode.h"
#include "wireless/uframewpsmethod.h"
#include "wireless/usurveylist.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>

namespace {

const QString ConnectFailed = QStringLiteral("Unable to connect to the device.");

using WlWalk::Click;

// A unit config file with a survey list (and more settings for the unit).
QStringList UnitConfig(QTemporaryDir &dir, const QByteArray &unitJson)
{
    const QString path = dir.filePath(QStringLiteral("unit.json"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(R"({"units": [)" + unitJson + "]}");
    return {QStringLiteral("--config"), path, QStringLiteral("--apply-delay"), QStringLiteral("100")};
}

using WlWalk::Survey;

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The debug log switched on for one test, in a folder of its own, and back
// off (the test program has no switch file) when it ends.
struct TDebugLogOn
{
    QTemporaryDir Dir;
    TDebugLogOn()
    {
        QFile(Dir.filePath(QStringLiteral("swp-wizard.Log"))).open(QIODevice::WriteOnly);
        g_Debug.Open(Dir.filePath(QStringLiteral("swp-wizard")));
    }
    ~TDebugLogOn() { g_Debug.Open(QCoreApplication::applicationFilePath()); }
    QByteArray Text() const { return ReadFile(Dir.filePath(QStringLiteral("swp-wizard.Log"))); }
};

// Where a secret could stand in a log: as text in either case, or as the
// hex lines of a datagram (joined, so a value split over two lines counts).
QString SecretInLog(const QByteArray &log, const QByteArray &secret)
{
    QByteArray dump;
    for (const QByteArray &line : log.split('\n')) {
        // Past the time stamp and thread id: "(12:00:00:000 0x1F) ".
        const qsizetype text = line.startsWith('(') ? line.indexOf(") ") + 2 : 0;
        const QByteArray l = line.mid(text).trimmed() + ' ';
        if (QRegularExpression(QStringLiteral("^([0-9A-F*]{2} )+$")).match(QString::fromLatin1(l)).hasMatch())
            dump += l;
    }
    for (const QByteArray &form : {secret, secret.toUpper(), secret.toLower()}) {
        if (log.contains(form))
            return QStringLiteral("as text: ") + QString::fromUtf8(form);
        if (dump.contains(form.toHex(' ').toUpper() + ' '))
            return QStringLiteral("as hex: ") + QString::fromUtf8(form);
    }
    // A key typed as hex digits may travel as the bytes they spell.
    if (QRegularExpression(QStringLiteral("^([0-9A-Fa-f]{2})+$")).match(QString::fromLatin1(secret)).hasMatch()
        && dump.contains(QByteArray::fromHex(secret).toHex(' ').toUpper() + ' '))
        return QStringLiteral("as the bytes it spells: ") + QString::fromUtf8(secret);
    return {};
}

} // namespace

// The wireless pages in the wizard against swp-unit on real sockets.
class TestE2EWireless : public QObject
{
    Q_OBJECT

    // Device list, first unit, password: the setup method page.
    void LogIn(CE2EWizard &w)
    {
        QVERIFY(w.Start());
        QVERIFY(E2E::WaitFor(
            [&] {
                auto *p = w.Page<TFrameDevList>();
                return p && p->LvDevList->topLevelItemCount() > 0 && p->BtnRefresh->isEnabled();
            },
            15000));
        auto *list = w.Page<TFrameDevList>();
        QTest::mouseClick(list->LvDevList->viewport(), Qt::LeftButton, {},
                          list->LvDevList->visualItemRect(list->LvDevList->topLevelItem(0)).center());
        QTest::mouseClick(list->BtnCfg, Qt::LeftButton);
        QVERIFY(w.WaitForPage("TFramePassword"));
        auto *password = w.Page<TFramePassword>();
        password->EdtPassword->setText(QStringLiteral("kolma"));
        QTest::mouseClick(password->BtnLogin, Qt::LeftButton);
        QVERIFY(w.WaitForPage("TFrameSetupMethod"));
    }

    // Logs in to the bridge and goes back to the site survey page until it
    // lists `rows` networks.
    void ToSurvey(CE2EWizard &w, int rows)
    {
        LogIn(w);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(w.Page<TFrameSetupMethod>()->BtnBack, Qt::LeftButton);
        QVERIFY(w.WaitForPage("TFrameSiteSurvey"));
        auto *survey = w.Page<TFrameSiteSurvey>();
        QVERIFY(E2E::WaitFor([&] { return survey->SurveyList->topLevelItemCount() == rows; }, 10000));
    }

    // From the setup method page (DHCP kept) to the profile's SSID sub-page
    // of an access point.
    TFrameWlProfile *ToApProfile(CE2EWizard &w)
    {
        QTest::mouseClick(w.Page<TFrameSetupMethod>()->BtnNext, Qt::LeftButton);
        if (!w.WaitForPage("TFrameSetWlMethod"))
            return nullptr;
        QTest::mouseClick(w.Page<TFrameSetWlMethod>()->BtnNext, Qt::LeftButton);
        if (!w.WaitForPage("TFrameWlProfile"))
            return nullptr;
        return w.Page<TFrameWlProfile>();
    }

    static void FillProfile(TFrameWlProfile *p, const QString &ssid, int security, const QString &key)
    {
        QVERIFY(WlWalk::FillProfile(p, ssid, security, key));
    }

private slots:
    void initTestCase() { REQUIRE_BENCH(); }

    void cleanup()
    {
        g_Var.IPSetupStep = 0;
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void apProfile_data()
    {
        QTest::addColumn<int>("security");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("summary");
        const QByteArray head = "Network Settings\r\n\tIP Address: 192.168.1.254\r\n\tSubnet: 255.255.255.0\r\n"
                                "\tGateway: 192.168.1.1\r\nWireless Settings\r\n\tSSID e2e-net\r\n"
                                "\tWireless Mode: 2.4GHz 802.11 b/g/n mixed mode\r\n";
        QTest::newRow("none") << 0 << "" << head + "\tSecurity Mode: None\r\n";
        QTest::newRow("wep") << 1 << "0a1b2c3d4e"
                             << head + "\tSecurity Mode: WEP\r\n\tWEP Key Length: 64 bit\r\n"
                                       "\tAuthentication: Auto\r\n\tKey: 0A1B2C3D4E\r\n";
        QTest::newRow("wpa-psk") << 2 << "e2e pass phrase"
                                 << head + "\tSecurity Mode: WPA-PSK\r\n\tWPA Mode: WPA or WPA2\r\n"
                                           "\tCipher Type: TKIP and AES\r\n\tKey: e2e pass phrase\r\n";
    }

    // An access point profile typed by hand, saved, printed, applied and
    // read back: the unit keeps the network name and key.
    void apProfile()
    {
        QFETCH(int, security);
        QFETCH(QString, key);
        QFETCH(QByteArray, summary);
        CE2EUnit unit({QStringLiteral("--apply-delay"), QStringLiteral("100")});
        QString error;
        QVERIFY2(unit.Start(&error), qPrintable(error));
        // With the debug log on, the key goes to the unit and is read back,
        // but never reaches the log.
        TDebugLogOn log;
        CE2EWizard w;
        LogIn(w);
        TFrameWlProfile *profile = ToApProfile(w);
        QVERIFY(profile);
        FillProfile(profile, QStringLiteral("e2e-net"), security, key);
        TFrameWlProfConfirm *confirm = profile->FrameWlProfConfirm1;

        QTemporaryDir folder;
        const QString saved = folder.filePath(QStringLiteral("summary"));
        confirm->SaveFolder = folder.path();
        DialogDriver<QFileDialog> saveDialog([saved](QFileDialog *d) { ChooseFile(d, saved); });
        QTest::mouseClick(confirm->BtnSave, Qt::LeftButton);
        QCOMPARE(saveDialog.Seen, 1);
        QCOMPARE(ReadFile(saved + QStringLiteral(".txt")), summary);

        if (security == 2) {
            const QString pdf = folder.filePath(QStringLiteral("summary.pdf"));
            confirm->Printer().setOutputFormat(QPrinter::PdfFormat);
            confirm->Printer().setOutputFileName(pdf);
            DialogDriver<QPrintDialog> printDialog([](QPrintDialog *d) { d->accept(); });
            QTest::mouseClick(confirm->BtnPrint, Qt::LeftButton);
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            QVERIFY(text.waitForFinished(20000));
            const QString out = QString::fromUtf8(text.readAllStandardOutput());
            QVERIFY2(out.contains(QStringLiteral("Key: e2e pass phrase")), qPrintable(out));
            QVERIFY(out.contains(QStringLiteral("IP Address: 192.168.1.254")));
        }

        QTest::mouseClick(confirm->BtnNext, Qt::LeftButton);
        QVERIFY(w.WaitForPage("TFrameSuccess"));
        QVERIFY(w.Messages().isEmpty());
        const QJsonObject wireless = unit.State().value(QLatin1String("wireless")).toObject();
        QCOMPARE(wireless.value(QLatin1String("ssid")).toString(), QStringLiteral("e2e-net"));
        QCOMPARE(wireless.value(QLatin1String("security")).toInt(), security);
        if (security == 1)
            QCOMPARE(wireless.value(QLatin1String("wepKey")).toString(), QStringLiteral("0A1B2C3D4E"));
        if (security == 2)
            QCOMPARE(wireless.value(QLatin1String("wpaPassphrase")).toString(), key);
        QCOMPARE(FieldText(g_Var.CurWlConfig.WL_SSID), QByteArray("e2e-net")); // read back

        const QByteArray text = log.Text();
        QVERIFY(text.contains("TFormUDP::SendWlSetting()"));
        QVERIFY(text.contains("[Tx] size="));
        if (!key.isEmpty())
            QVERIFY2(SecretInLog(text, key.toUtf8()).isEmpty(), qPrintable(SecretInLog(text, key.toUtf8())));
    }

    // The mode changes to bridge (on to the survey) and back to access
    // point, each applied and read back.
    void modeChange()
    {
        QTemporaryDir dir;
        CE2EUnit unit(UnitConfig(dir, "{" + Survey + "}"));
        QString error;
        QVERIFY2(unit.Start(&error), qPrintable(error));
        CE2EWizard w;
        LogIn(w);
        QTest::mouseClick(w.Page<TFrameSetupMethod>()->BtnBack, Qt::LeftButton);
        QVERIFY(w.WaitForPage("TFrameWlModeSel"));
        auto *mode = w.Page<TFrameWlModeSel>();
        QVERIFY(mode->RBtnAPMode->isChecked());
        Click(mode->RBtnWirelessBridge);
        QTest::mouseClick(mode->BtnNext, Qt::LeftButton);
        QVERIFY(w.WaitForPage("TFrameSiteSurvey"));
        QCOMPARE(g_Var.DeviceMode, DEVICE_WBRIDGE);
        QCOMPARE(unit.State().value(QLatin1String("mode")).toString(), QStringLiteral("bridge"));

        QTest::mouseClick(w.Page<TFrameSiteSurvey>()->BtnBack, Qt::LeftButton);
        QVERIFY(w.WaitForPage("TFrameWlModeSel"));
        QVERIFY(mode->RBtnWirelessBridge->isChecked());
        Click(mode->RBtnAPMode);
        QTest::mouseClick(mode->BtnNext, Qt::LeftButton);
        QVERIFY(w.WaitForPage("TFrameSetupMethod"));
        QCOMPARE(g_Var.DeviceMode, DEVICE_AP);
        QCOMPARE(unit.State().value(QLatin1String("mode")).toString(), QStringLiteral("ap"));
        QVERIFY(w.Messages().isEmpty());
    }

    // A bridge surveys, lists by signal, connects to the picked network with
    // its key: the station profile reaches the unit.
    // A unit already in bridge mode, configured by DHCP: the profile comes
    // straight after the setup method page. Back leads out of it, and one
    // more Back reaches the survey, where the network can be picked.
    void bridgeProfileWayBack()
    {
        QTemporaryDir dir;
        CE2EUnit unit(UnitConfig(dir, R"({"mode": "bridge", )" + Survey + "}"));
        QString error;
        QVERIFY2(unit.Start(&error), qPrintable(error));
        CE2EWizard w;
        LogIn(w);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(w.Page<TFrameSetupMethod>()->BtnNext, Qt::LeftButton);
        QVERIFY(w.WaitForPage("TFrameWlProfile"));
        auto *profile = w.Page<TFrameWlProfile>();
        QCOMPARE(profile->CurrentSubPage(), profile->FrameWlProfSSID1);
        QTest::mouseClick(profile->FrameWlProfSSID1->BtnBack, Qt::LeftButton);
        QVERIFY(w.WaitForPage("TFrameSetupMethod"));
        QTest::mouseClick(w.Page<TFrameSetupMethod>()->BtnBack, Qt::LeftButton);
        QVERIFY(w.WaitForPage("TFrameSiteSurvey"));
        auto *survey = w.Page<TFrameSiteSurvey>();
        QVERIFY(E2E::WaitFor([&] { return survey->SurveyList->topLevelItemCount() == 3; }, 10000));
        TSurveyListView *list = survey->SurveyList;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
        QTest::mouseClick(survey->BtnNext, Qt::LeftButton);
        QVERIFY(w.WaitForPage("TFrameWlProfile"));
        QCOMPARE(profile->FrameWlProfSSID1->EdtSSID->text(), QStringLiteral("home"));
        QVERIFY(w.Messages().isEmpty());
    }

    void bridgeSurveyConnect()
    {
        QTemporaryDir dir;
        CE2EUnit unit(UnitConfig(dir, R"({"mode": "bridge", )" + Survey + "}"));
        QString error;
        QVERIFY2(unit.Start(&error), qPrintable(error));
        CE2EWizard w; // after the unit listens: the wizard searches at once
        ToSurvey(w, 3);
        if (QTest::currentTestFailed())
            return;
        auto *survey = w.Page<TFrameSiteSurvey>();
        TSurveyListView *list = survey->SurveyList;
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("home"));
        QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("office"));
        QCOMPARE(list->topLevelItem(2)->text(1), QStringLiteral("cafe"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
        QTest::mouseClick(survey->BtnNext, Qt::LeftButton);
        QVERIFY(w.WaitForPage("TFrameWlProfile"));
        auto *profile = w.Page<TFrameWlProfile>();
        QCOMPARE(profile->FrameWlProfSSID1->EdtSSID->text(), QStringLiteral("home"));
        FillProfile(profile, QStringLiteral("home"), -1, QStringLiteral("station secret"));
        TFrameWlProfConfirm *confirm = profile->FrameWlProfConfirm1;
        QCOMPARE(confirm->BtnNext->text(), QStringLiteral("Connect"));
        QCOMPARE(confirm->LbWirelessInfo->text(), QStringLiteral("Wireless Profile"));
        QVERIFY(!confirm->LbNetworkInfo->isVisible());
        QCOMPARE(confirm->LblInfo1->text(), QStringLiteral("WPA2 Only"));
        QTest::mouseClick(confirm->BtnNext, Qt::LeftButton);
        QVERIFY(w.WaitForPage("TFrameSuccess"));
        QVERIFY(w.Messages().isEmpty());
        const QJsonObject station = unit.State().value(QLatin1String("station")).toObject();
        QCOMPARE(station.value(QLatin1String("ssid")).toString(), QStringLiteral("home"));
        QCOMPARE(station.value(QLatin1String("wpaPassphrase")).toString(), QStringLiteral("station secret"));
        QCOMPARE(station.value(QLatin1String("wpaMode")).toInt(), 1);
    }

    void bridgeNameBytes_data()
    {
        QTest::addColumn<bool>("wps");
        QTest::newRow("profile") << false;
        QTest::newRow("wps pin") << true;
    }

    // A surveyed network whose name is not UTF-8 (and one with no name):
    // the list, the name boxes and the summary show it as text, and the unit
    // is sent the very bytes it announced.
    void bridgeNameBytes()
    {
        QFETCH(bool, wps);
        QTemporaryDir dir;
        CE2EUnit unit(UnitConfig(dir, R"({"mode": "bridge", "wpsScript": "success", "wpsPin": 1234, "survey": [
            {"ssidHex": "636166E9", "bssid": "00:1A:2B:00:00:04", "signal": 70, "channel": 3, "encryption": 0,
             "authentication": 0, "wps": true},
            {"ssid": "", "bssid": "00:1A:2B:00:00:05", "signal": 20, "channel": 9, "encryption": 0,
             "authentication": 0}]})"));
        QString error;
        QVERIFY2(unit.Start(&error), qPrintable(error));
        CE2EWizard w;
        ToSurvey(w, 2);
        if (QTest::currentTestFailed())
            return;
        auto *survey = w.Page<TFrameSiteSurvey>();
        TSurveyListView *list = survey->SurveyList;
        const QString cafe = QStringLiteral("caf\u00E9");
        QCOMPARE(list->topLevelItem(0)->text(1), cafe);
        QCOMPARE(list->topLevelItem(1)->text(1), QString());
        QCOMPARE(list->topLevelItem(1)->text(6), QStringLiteral("00:1A:2B:00:00:05"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
        if (wps) {
            QTest::mouseClick(survey->BtnWPS, Qt::LeftButton);
            QVERIFY(w.WaitForPage("TFrameWPSMethod"));
            auto *page = w.Page<TFrameWPSMethod>();
            page->TimeLimitMs = 100000;
            QVERIFY(E2E::WaitFor([&] { return page->LbDevPINCode->text() == QLatin1String("00001234"); }, 5000));
            QCOMPARE(page->EdtSSID->text(), cafe);
            Click(page->RBtnPIN);
            QVERIFY(page->BtnNext->isEnabled());
            QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        } else {
            QTest::mouseClick(survey->BtnNext, Qt::LeftButton);
            QVERIFY(w.WaitForPage("TFrameWlProfile"));
            auto *profile = w.Page<TFrameWlProfile>();
            QCOMPARE(profile->FrameWlProfSSID1->EdtSSID->text(), cafe);
            FillProfile(profile, cafe, -1, QString());
            TFrameWlProfConfirm *confirm = profile->FrameWlProfConfirm1;
            QCOMPARE(confirm->LblSSID->text(), cafe);
            QCOMPARE(confirm->LblSecurity->text(), QStringLiteral("None"));
            QTest::mouseClick(confirm->BtnNext, Qt::LeftButton);
        }
        QVERIFY(w.WaitForPage("TFrameSuccess", 30000));
        QVERIFY(w.Messages().isEmpty());
        const auto station = [&] { return unit.State().value(QLatin1String("station")).toObject(); };
        QVERIFY2(E2E::WaitFor([&] { return station().value(QLatin1String("ssidHex")) == QLatin1String("636166e9"); },
                              5000),
                 QJsonDocument(station()).toJson().constData());
        QVERIFY(!station().contains(QLatin1String("ssid")));
    }

    void wps_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("pin");
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("ap push button") << "ap" << false << "success" << true;
        QTest::newRow("ap pin") << "ap" << true << "success" << true;
        QTest::newRow("bridge push button") << "bridge" << false << "success" << true;
        QTest::newRow("bridge pin") << "bridge" << true << "success" << true;
        QTest::newRow("failure status") << "ap" << false << "fail" << false;
        QTest::newRow("idle soon after start") << "bridge" << true << "idle" << true;
        QTest::newRow("no end status: time limit") << "ap" << false << "timeout" << false;
    }

    // WPS by push button and PIN in both modes with the unit's event
    // scripts; the time limit is cut short for the test.
    void wps()
    {
        QFETCH(QString, mode);
        QFETCH(bool, pin);
        QFETCH(QString, script);
        QFETCH(bool, succeeds);
        QTemporaryDir dir;
        CE2EUnit unit(UnitConfig(dir, QStringLiteral(R"({"mode": "%1", "wpsScript": "%2", "wpsPin": 1234, )")
                                              .arg(mode, script)
                                              .toUtf8()
                                          + Survey + "}"));
        QString error;
        QVERIFY2(unit.Start(&error), qPrintable(error));
        CE2EWizard w;
        LogIn(w);
        const bool ap = mode == QLatin1String("ap");
        if (ap) {
            QTest::mouseClick(w.Page<TFrameSetupMethod>()->BtnNext, Qt::LeftButton);
            QVERIFY(w.WaitForPage("TFrameSetWlMethod"));
            Click(w.Page<TFrameSetWlMethod>()->RBtnWPS);
            QTest::mouseClick(w.Page<TFrameSetWlMethod>()->BtnNext, Qt::LeftButton);
        } else {
            QTest::mouseClick(w.Page<TFrameSetupMethod>()->BtnBack, Qt::LeftButton);
            QVERIFY(w.WaitForPage("TFrameSiteSurvey"));
            auto *survey = w.Page<TFrameSiteSurvey>();
            QVERIFY(E2E::WaitFor([&] { return survey->BtnWPS->isEnabled(); }, 10000));
            TSurveyListView *list = survey->SurveyList;
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->topLevelItem(0)).center());
            QTest::mouseClick(survey->BtnWPS, Qt::LeftButton);
        }
        QVERIFY(w.WaitForPage("TFrameWPSMethod"));
        auto *page = w.Page<TFrameWPSMethod>();
        page->TimeLimitMs = 100000; // 5 s at the test's wait scale, past the success script
        if (!ap) {
            QVERIFY(E2E::WaitFor([&] { return page->LbDevPINCode->text() == QLatin1String("00001234"); }, 5000));
            QCOMPARE(page->EdtSSID->text(), QStringLiteral("home"));
        }
        if (pin) {
            Click(page->RBtnPIN);
            if (ap)
                QTest::keyClicks(page->EdtPIN, QStringLiteral("00004321"));
        }
        QVERIFY(page->BtnNext->isEnabled());
        QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        if (succeeds) {
            QVERIFY(w.WaitForPage("TFrameSuccess", 30000));
            QVERIFY(w.Messages().isEmpty());
        } else {
            QVERIFY(w.WaitForMessage(ConnectFailed, 30000));
            QCOMPARE(w.Current(), page);
        }
        QVERIFY(unit.Output().contains(pin ? QStringLiteral("WPS PIN started") : QStringLiteral("WPS push button started")));
    }
};

QTEST_MAIN(TestE2EWireless)
#include "tst_e2e_wireless.moc"
