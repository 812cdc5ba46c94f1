#include "app/uformmain.h"
#include "app/uglobalvar.h"
#include "app/uwaitscale.h"
#include "controls/utrifacebtn.h"
#include "pages/uframedevipcfg.h"
#include "pages/uframedevlist.h"
#include "pages/uframepassword.h"
#include "pages/uframesetupmethod.h"
#include "platform/uipv4text.h"
#include "platform/ushell.h"
#include "protocol/udevicerecords.h"

#include "../guitest.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

std::uint32_t Ip(const char *text)
{
    return CIPv4Text::Parse(QString::fromLatin1(text)).value_or(0);
}

// On the button's circle, wherever its text ends.
void ClickRadio(QRadioButton *radio)
{
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
}

class TFakeShell : public CShell
{
public:
    QStringList Opened;
    bool Open(const QString &target) override
    {
        Opened << target;
        return true;
    }
};

} // namespace

// The device pages in the wizard window without a protocol engine: what
// they show, the choices and captions, and how they behave when every
// request fails (no engine at all).
class TestDevicePages : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    void Configure(const QByteArray &ini)
    {
        QFile f(m_dir->filePath(QStringLiteral("swp-wizard.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Setting]\nSkipLicense=1\nSkipTutorial=1\n" + ini);
        f.close();
        g_Var.LoadConfiguration(m_dir->filePath(QStringLiteral("swp-wizard")));
    }

    struct Wizard
    {
        TFormMain form;
        Wizard()
        {
            SetMainWindow(&form);
            form.show();
        }
        ~Wizard() { SetMainWindow(nullptr); }
        // Lets posted navigation requests (and those they post) run.
        void Settle()
        {
            for (int i = 0; i < 10; ++i)
                QCoreApplication::sendPostedEvents();
        }
        template <typename T> T *Page() { return qobject_cast<T *>(form.CurrentPage()); }
    };

    // The setup method page entered forward with these current settings.
    void ToSetupMethod(Wizard &w, const IpConfig &current)
    {
        w.Settle();
        g_Var.CurIPSettings = current;
        QVERIFY(w.form.SwitchPage(w.form.FrameSetupMethod1, DIR_FORWARD, 0));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        g_Var.IPSetupStep = 0;
        g_Var.DeviceMode = DEVICE_AP;
        Configure({});
    }

    void cleanup()
    {
        SetWaitScale(1.0);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void builtInTexts_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("password note")
            << int(TFormMain::pgPassword) << "LbInfo1"
            << "NOTE: For security purposes we recommend changing the default password after setup is complete.";
        QTest::newRow("dynamic address")
            << int(TFormMain::pgSetupMethod) << "LbDHCPInfo"
            << "With this setting the 300Mbps Wireless N PoE Access Point will attain an IP address automatically. "
               "This setting is recommended for most users.";
    }

    // What the pages say without INI captions.
    void builtInTexts()
    {
        QFETCH(int, slot);
        QFETCH(QString, label);
        QFETCH(QString, text);
        Wizard w;
        w.Settle();
        auto *page = w.form.Page(static_cast<TFormMain::TPage>(slot));
        QVERIFY(w.form.SwitchPage(page, DIR_BACKWARD, 0));
        auto *shown = page->findChild<QLabel *>(label);
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->text(), text);
    }

    void setupMethodShowsTheAddress_data()
    {
        QTest::addColumn<std::uint32_t>("gateway");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a gateway") << Ip("10.0.0.1") << "10.0.0.1";
        QTest::newRow("0.0.0.0 is empty") << 0u << "";
        QTest::newRow("255.255.255.255 is empty") << 0xFFFFFFFFu << "";
    }

    void setupMethodShowsTheAddress()
    {
        QFETCH(std::uint32_t, gateway);
        Wizard w;
        ToSetupMethod(w, {1, Ip("10.0.0.7"), Ip("255.0.0.0"), gateway, 0, 0});
        auto *page = w.form.FrameSetupMethod1;
        QCOMPARE(page->LblIP->text(), QStringLiteral("10.0.0.7"));
        QCOMPARE(page->LblMask->text(), QStringLiteral("255.0.0.0"));
        QTEST(page->LblGateway->text(), "shown");
    }

    void nextCaptionFollowsTheChoice_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("dhcp");
        QTest::addColumn<QString>("fixed");
        QTest::newRow("built-in") << QByteArray() << "Configure" << "Next";
        QTest::newRow("from the INI") << QByteArray("[TFrameSetupMethod]\nBtnNext_DHCP=Apply\nBtnNext_STATIC=Onward\n")
                                      << "Apply" << "Onward";
    }

    void nextCaptionFollowsTheChoice()
    {
        QFETCH(QByteArray, ini);
        Configure(ini);
        Wizard w;
        ToSetupMethod(w, {1, Ip("10.0.0.7"), Ip("255.0.0.0"), 0, 0, 0});
        auto *page = w.form.FrameSetupMethod1;
        QTEST(page->BtnNext->text(), "dhcp");
        ClickRadio(page->RBtnSetIP);
        QTEST(page->BtnNext->text(), "fixed");
        ClickRadio(page->RBtnSetIPDHCP);
        QTEST(page->BtnNext->text(), "dhcp");
    }

    // Back to the page keeps the choice; forward always offers DHCP again.
    void choiceKeptGoingBack()
    {
        Wizard w;
        ToSetupMethod(w, {0, Ip("10.0.0.7"), Ip("255.0.0.0"), 0, 0, 0});
        auto *page = w.form.FrameSetupMethod1;
        ClickRadio(page->RBtnSetIP);
        QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        w.Settle();
        QCOMPARE(w.form.CurrentPage(), w.form.FrameDevIPCfg1);
        QCOMPARE(g_Var.NewIPSettings, g_Var.CurIPSettings);
        QTest::mouseClick(w.form.FrameDevIPCfg1->BtnBack, Qt::LeftButton);
        w.Settle();
        QCOMPARE(w.form.CurrentPage(), w.form.FrameSetupMethod1);
        QVERIFY(page->RBtnSetIP->isChecked());
        QCOMPARE(page->BtnNext->text(), QStringLiteral("Next"));
        QVERIFY(w.form.SwitchPage(w.form.FramePassword1, DIR_BACKWARD, 0));
        QVERIFY(w.form.SwitchPage(page, DIR_FORWARD, 0));
        QVERIFY(page->RBtnSetIPDHCP->isChecked());
    }

    // The hidden choices work when a layout shows them.
    // A caption keyed by a picture's name leaves the picture as it is.
    void picturesTakeNoCaption_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("picture"); // "<page>/<picture>", or the window's own
        QTest::newRow("page background") << QByteArray("[TFrameDevList]\nImgBG=oops\n") << "FrameDevList1/ImgBG";
        QTest::newRow("address box") << QByteArray("[TFrameDevIPCfg]\nImgEnableBG=oops\nImgDisableBG=oops\n")
                                     << "FrameDevIPCfg1/ImgEnableBG";
        QTest::newRow("window background") << QByteArray("[FormMain]\nImgBG=oops\n") << "ImgBG";
    }
    void picturesTakeNoCaption()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, picture);
        Configure(ini);
        Wizard w;
        QWidget *at = &w.form;
        for (const QString &name : picture.split(QLatin1Char('/'))) {
            at = at->findChild<QWidget *>(name);
            QVERIFY2(at, qPrintable(name));
        }
        auto *label = qobject_cast<QLabel *>(at);
        QVERIFY(label);
        QCOMPARE(label->text(), QString());
        QVERIFY(!label->pixmap().isNull());
    }

    void hiddenChoicesShownByLayout()
    {
        Configure("[FormMain_FrameSetupMethod1_Visible]\nRBtnWebUI=1\nRBtnSetAdvance=1\nRBtnSetWireless=1\n");
        auto shell = std::make_unique<TFakeShell>();
        TFakeShell *fake = shell.get();
        CShell::Install(std::move(shell));
        {
            Wizard w;
            ToSetupMethod(w, {1, Ip("192.168.1.254"), Ip("255.255.255.0"), 0, 0, 0});
            auto *page = w.form.FrameSetupMethod1;
            QVERIFY(page->RBtnWebUI->isVisible());
            ClickRadio(page->RBtnWebUI);
            QTest::mouseClick(page->BtnNext, Qt::LeftButton);
            w.Settle();
            QCOMPARE(fake->Opened, QStringList{QStringLiteral("http://192.168.1.254/")});
            QCOMPARE(w.form.CurrentPage(), page);

            ClickRadio(page->RBtnSetAdvance);
            QTest::mouseClick(page->BtnNext, Qt::LeftButton);
            w.Settle();
            QCOMPARE(g_Var.IPSetupStep, 2);
            QCOMPARE(w.form.CurrentPage(), page); // no page for this step

            g_Var.CurWlConfig.WL_STD_CH = 11;
            ClickRadio(page->RBtnSetWireless);
            QTest::mouseClick(page->BtnNext, Qt::LeftButton);
            QCOMPARE(g_Var.IPSetupStep, 1);
            QCOMPARE(g_Var.Profile.WL_STD_CH, std::uint8_t(11));
            w.Settle();
        }
        CShell::Install(nullptr);
    }

    // Without an engine every request fails: the messages, and test mode
    // going on anyway.
    void failuresWithoutAUnit_data()
    {
        QTest::addColumn<bool>("testMode");
        QTest::newRow("normal") << false;
        QTest::newRow("test mode") << true;
    }

    void failuresWithoutAUnit()
    {
        QFETCH(bool, testMode);
        Configure(testMode ? "NonWorking=1\n" : "");
        Wizard w;
        w.Settle();
        auto *password = w.form.FramePassword1;
        QVERIFY(w.form.SwitchPage(password, DIR_FORWARD, 0));
        TMessageBoxAnswerer answerer(QMessageBox::Ok);
        QTest::mouseClick(password->BtnLogin, Qt::LeftButton);
        w.Settle();
        QCOMPARE(answerer.Texts, QStringList{QStringLiteral("Unable to log in to the device.")});
        QCOMPARE(w.form.CurrentPage(), testMode ? static_cast<TFrameBase *>(w.form.FrameSetupMethod1) : password);

        // A static unit and DHCP chosen: the apply fails.
        ToSetupMethod(w, {0, Ip("192.168.1.20"), Ip("255.255.255.0"), 0, 0, 0});
        QTest::mouseClick(w.form.FrameSetupMethod1->BtnNext, Qt::LeftButton);
        QCOMPARE(answerer.Texts.last(), QStringLiteral("Unable to connect to the device."));
        QCOMPARE(g_Var.NewIPSettings.IP_MODE, 1); // kept until the next Next copies again
        w.Settle();
        QCOMPARE(g_Var.IPSetupStep, testMode ? 1 : 0);
    }

    void passwordBox()
    {
        Configure("[TFramePassword]\nLbDefPswd=anything\n");
        Wizard w;
        w.Settle();
        g_Var.Password = QStringLiteral("secret");
        auto *page = w.form.FramePassword1;
        QVERIFY(w.form.SwitchPage(page, DIR_FORWARD, 0));
        QCOMPARE(page->EdtPassword->text(), QStringLiteral("secret"));
        QCOMPARE(page->LbDefPswd->text(), QStringLiteral("( default password : kolma )"));
        QCOMPARE(page->EdtPassword->echoMode(), QLineEdit::Password);
        page->EdtPassword->clear();
        QTest::keyClicks(page->EdtPassword, QStringLiteral("abcdefghijklmnopqrstu"));
        QCOMPARE(page->EdtPassword->text(), QStringLiteral("abcdefghijklmnop"));
        QCOMPARE(page->EdtPassword->displayText(), QString(16, QLatin1Char('*')));
        // Back and forward again: the last password typed (stored by Login).
        g_Var.Password = page->EdtPassword->text();
        QVERIFY(w.form.SwitchPage(w.form.FrameDevList1, DIR_BACKWARD, 0));
        QVERIFY(w.form.SwitchPage(page, DIR_FORWARD, 0));
        QCOMPARE(page->EdtPassword->text(), QStringLiteral("abcdefghijklmnop"));
    }

    // Test mode: Configure works with no unit and no choice, and resets the
    // records being edited.
    void deviceListConfigureInTestMode()
    {
        Configure("NonWorking=1\n");
        Wizard w;
        w.Settle();
        auto *list = w.form.FrameDevList1;
        g_Var.SelectedDevice.Mac[0] = 0x42;
        g_Var.CurIPSettings = {0, 1, 2, 3, 4, 5};
        list->BtnCfg->setEnabled(true);
        QVERIFY(w.form.SwitchPage(list, DIR_BACKWARD, 0));
        QTest::mouseClick(list->BtnCfg, Qt::LeftButton);
        w.Settle();
        QCOMPARE(w.form.CurrentPage(), w.form.FramePassword1);
        QCOMPARE(g_Var.SelectedDevice.Mac[0], std::uint8_t(0x42));
        QCOMPARE(g_Var.CurIPSettings.IP_MODE, 1);
        QCOMPARE(g_Var.CurIPSettings.LAN_IP, 0u);
        QCOMPARE(QByteArray(g_Var.Profile.WL_SSID), QByteArray("wireless"));
    }
};

QTEST_MAIN(TestDevicePages)
#include "tst_devicepages.moc"
