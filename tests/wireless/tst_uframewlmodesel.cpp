#include "wltestbench.h"

#include "controls/utrifacebtn.h"
#include "wireless/uframesetwlmethod.h"
#include "wireless/uframesuccess.h"
#include "wireless/uframewlmodesel.h"

#include <QLabel>
#include <QRadioButton>

// The operating mode page, the wireless setup method page and the final page
// in the wizard window, against the stand-in unit.
class TestModeAndMethod : public QObject
{
    Q_OBJECT

    std::unique_ptr<WizardBench> b;
    TFrameBase *devList = nullptr;
    TFrameBase *setupMethod = nullptr;
    TFrameBase *siteSurvey = nullptr;

    TFrameWlModeSel *ModeSel(int direction = DIR_BACKWARD)
    {
        return b->Show<TFrameWlModeSel>(TFormMain::pgWlModeSel, direction);
    }

private slots:
    void init()
    {
        b = std::make_unique<WizardBench>();
        devList = b->Placeholder(TFormMain::pgDevList, "FakeDevList");
        setupMethod = b->Placeholder(TFormMain::pgSetupMethod, "FakeSetupMethod");
        siteSurvey = b->Placeholder(TFormMain::pgSiteSurvey, "FakeSiteSurvey");
        auto *modeSel = qobject_cast<TFrameWlModeSel *>(b->Form->Page(TFormMain::pgWlModeSel));
        modeSel->ReadBackPauseMs = 5;
    }

    void cleanup()
    {
        b.reset();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void productTexts_data()
    {
        QTest::addColumn<bool>("iniFile");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("apText");
        QTest::addColumn<QString>("bridgeText");
        const auto ap = [](const char *name) {
            return QStringLiteral("Select this option to use the %1 as an Access Point. This will allow you to add or "
                                  "upgrade your wireless connection to wireless N and share wireless access with "
                                  "others.")
                .arg(QLatin1String(name));
        };
        const auto bridge = [](const char *name) {
            return QStringLiteral("Select this option to allow the %1 to work as a wireless network adapter. Use this "
                                  "mode to add wireless connectivity to your gaming console or Ethernet-enabled "
                                  "device.")
                .arg(QLatin1String(name));
        };
        QTest::newRow("no INI file") << false << QByteArray() << ap("QDX-210WA") << bridge("QDX-210WA");
        QTest::newRow("INI without a name") << true << QByteArray("[Setting]\nSSID=x\n") << ap("QDX-210WA")
                                            << bridge("QDX-210WA");
        QTest::newRow("INI names the product") << true << QByteArray("[Product]\nShortName=ABC-9\n") << ap("ABC-9")
                                               << bridge("ABC-9");
        QTest::newRow("INI caption wins")
            << true << QByteArray("[Product]\nShortName=ABC-9\n[TFrameWlModeSel]\nLbAPModeInfo=Own words\n")
            << QStringLiteral("Own words") << bridge("ABC-9");
    }

    // The mode texts name the product as the configuration does, so a
    // product without an INI file shows one model name throughout.
    void productTexts()
    {
        QFETCH(bool, iniFile);
        QFETCH(QByteArray, ini);
        QFETCH(QString, apText);
        QFETCH(QString, bridgeText);
        if (iniFile)
            b->Configure(ini);
        else
            g_Var.LoadConfiguration(b->Dir.filePath(QStringLiteral("swp-wizard")));
        b->Form->SetPage(TFormMain::pgWlModeSel, new TFrameWlModeSel);
        TFrameWlModeSel *page = ModeSel();
        QVERIFY(page->LbAPModeInfo->isVisible());
        QCOMPARE(page->LbAPModeInfo->text(), apText);
        QCOMPARE(page->LbWirelessBridgeInfo->text(), bridgeText);
    }

    // Entered forward, the page reads the mode without a progress window and
    // shows it; entered backward it only shows the stored mode.
    void modeReadOnEntry()
    {
        QCOMPARE(g_Var.DeviceMode, DEVICE_AP); // the page's Init
        b->Unit->Mode = DEVICE_WBRIDGE;
        TFrameWlModeSel *page = ModeSel(DIR_FORWARD);
        QVERIFY(page->RBtnAPMode->isChecked());
        QTRY_VERIFY(page->RBtnWirelessBridge->isChecked());
        QCOMPARE(b->Unit->Opcodes(), QList<std::uint8_t>{OP_GET_CONFIG});
        QCOMPARE(b->Unit->Requests.at(0).Payload, QByteArray::fromHex("000100"));
        QVERIFY(b->Log.Lines().contains("g_Var.DeviceMode DEVICE_WBRIDGE"));

        // A lost answer leaves the radio buttons on the stored mode.
        b->Form->SwitchPage(devList, DIR_BACKWARD, 0);
        b->Unit->Answers[OP_GET_CONFIG] = FakeUnit::Lose;
        b->Unit->Requests.clear();
        ModeSel(DIR_FORWARD);
        QTRY_COMPARE(b->Unit->Requests.size(), 1);
        QTRY_VERIFY(!b->Engine->TimerWait.isActive());
        b->Settle();
        QVERIFY(page->RBtnWirelessBridge->isChecked());

        b->Unit->Requests.clear();
        b->Form->SwitchPage(devList, DIR_BACKWARD, 0);
        ModeSel(DIR_BACKWARD);
        QTest::qWait(20);
        QVERIFY(b->Unit->Requests.isEmpty());
    }

    // Entering the page puts the focus on the mode the unit has, as Tab into
    // the group does, also when the read on entry checks the other one.
    void focusOnTheCheckedMode()
    {
        b->Form->show();
        QVERIFY(QTest::qWaitForWindowActive(b->Form.get()));
        g_Var.DeviceMode = DEVICE_WBRIDGE;
        TFrameWlModeSel *page = ModeSel(DIR_BACKWARD);
        QCOMPARE(b->Form->focusWidget(), page->RBtnWirelessBridge);
        b->Form->SwitchPage(devList, DIR_BACKWARD, 0);
        b->Unit->Mode = DEVICE_AP;
        ModeSel(DIR_FORWARD);
        QTRY_VERIFY(page->RBtnAPMode->isChecked());
        QCOMPARE(b->Form->focusWidget(), page->RBtnAPMode);
        b->Form->hide();
    }

    // Next with the mode the unit already has sends nothing, also after the
    // user changed the choice back and forth.
    void sameModeSendsNothing()
    {
        b->LogIn();
        TFrameWlModeSel *page = ModeSel();
        QTest::mouseClick(page->RBtnWirelessBridge, Qt::LeftButton, {}, QPoint(5, 9));
        QTest::mouseClick(page->RBtnAPMode, Qt::LeftButton, {}, QPoint(5, 9));
        QVERIFY(page->RBtnAPMode->isChecked());
        QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        b->Settle();
        QCOMPARE(b->Form->CurrentPage(), setupMethod);
        QVERIFY(b->Unit->Requests.isEmpty());
    }

    void modeChange_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QList<int>>("setMode"); // answers, in turn
        QTest::addColumn<bool>("loginRefused");
        QTest::addColumn<bool>("nonWorking");
        QTest::addColumn<QList<std::uint8_t>>("opcodes");
        QTest::addColumn<bool>("success");
        QTest::addColumn<int>("readBack"); // the mode the unit reads back
        const std::uint8_t L = OP_LOGIN, S = OP_SET_CONFIG, G = OP_GET_CONFIG;
        const int bridge = DEVICE_WBRIDGE;
        using Q = QList<std::uint8_t>;
        const int ok = FakeUnit::AnswerOk, refuse = FakeUnit::AnswerRefuse, lose = FakeUnit::AnswerLose;

        QTest::newRow("accepted") << true << QList<int>{ok} << false << false << Q{S, G} << true << bridge;
        QTest::newRow("logged out first") << false << QList<int>{ok} << false << false << Q{L, S, G}
                                          << true << bridge;
        QTest::newRow("refused") << true << QList<int>{refuse} << false << false << Q{S} << false << bridge;
        QTest::newRow("lost once, retried after a login")
            << true << QList<int>{lose, ok} << false << false << Q{S, L, S, G} << true << bridge;
        QTest::newRow("lost twice") << true << QList<int>{lose, lose} << false << false << Q{S, L, S}
                                    << false << bridge;
        QTest::newRow("login refused") << false << QList<int>{ok} << true << false << Q{L} << false << bridge;
        // Taken, but the unit still is an access point: not changed.
        QTest::newRow("read back in the old mode") << true << QList<int>{ok} << false << false << Q{S, G} << false
                                                   << int(DEVICE_AP);
        QTest::newRow("test mode goes on") << true << QList<int>{refuse} << false << true << Q{S}
                                           << false << bridge;
    }

    // Changing to the bridge mode: set, read back, and on to the survey; a
    // failure says so and keeps the page and the unit's own mode, and Next on
    // the same choice asks the unit again.
    void modeChange()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QList<int>, setMode);
        QFETCH(bool, loginRefused);
        QFETCH(bool, nonWorking);
        QFETCH(QList<std::uint8_t>, opcodes);
        QFETCH(bool, success);
        QFETCH(int, readBack);

        if (loggedIn)
            b->LogIn();
        g_Var.NonWorking = nonWorking;
        b->Unit->Answers[OP_SET_CONFIG] = FakeUnit::InTurn(setMode);
        if (loginRefused)
            b->Unit->Answers[OP_LOGIN] = FakeUnit::Refuse;
        b->Unit->Mode = readBack;

        TFrameWlModeSel *page = ModeSel();
        QTest::mouseClick(page->RBtnWirelessBridge, Qt::LeftButton, {}, QPoint(5, 9));
        QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        b->Settle();
        QCOMPARE(b->Unit->Opcodes(), opcodes);
        if (opcodes.contains(OP_SET_CONFIG)) {
            const UnitRequest set = *std::find_if(b->Unit->Requests.begin(), b->Unit->Requests.end(),
                                                  [](const UnitRequest &r) { return r.Opcode == OP_SET_CONFIG; });
            QCOMPARE(set.Payload, QByteArray::fromHex("000102"));
        }
        QCOMPARE(g_Var.DeviceMode, success || nonWorking ? DEVICE_WBRIDGE : DEVICE_AP);
        if (success) {
            QVERIFY(b->Boxes.Texts.isEmpty());
            QCOMPARE(b->Form->CurrentPage(), siteSurvey);
            return;
        }
        QCOMPARE(b->Boxes.Texts, QStringList{"Unable to connect to the device."});
        QCOMPARE(b->Boxes.Captions, QStringList{"Wizard"});
        QCOMPARE(b->Form->CurrentPage(), nonWorking ? siteSurvey : static_cast<TFrameBase *>(page));
        if (nonWorking)
            return;
        QVERIFY(page->RBtnWirelessBridge->isChecked());
        // Next on the same choice tries the change again.
        b->Unit->Requests.clear();
        QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        b->Settle();
        QCOMPARE(b->Unit->Opcodes().value(0), opcodes.value(0));
    }

    // Next while the mode read of the entry is still out: its answer reaches
    // the page once the progress window is up, before the change was sent,
    // and must not end the change as a success.
    void nextWhileTheModeReadRuns()
    {
        b->LogIn();
        TFrameWlModeSel *page = ModeSel(DIR_FORWARD);
        QCOMPARE(b->Engine->State, REQ_GET_CONFIG);
        QTest::mouseClick(page->RBtnWirelessBridge, Qt::LeftButton, {}, QPoint(5, 9));
        QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        b->Settle();
        QCOMPARE(b->Unit->Opcodes(), (QList<std::uint8_t>{OP_GET_CONFIG, OP_SET_CONFIG, OP_GET_CONFIG}));
        QCOMPARE(b->Unit->Mode, DEVICE_WBRIDGE);
        QVERIFY(b->Boxes.Texts.isEmpty());
        QCOMPARE(b->Form->CurrentPage(), siteSurvey);
    }

    // A reply that comes after the window ended is dropped, and so are
    // answers nobody asked for.
    void strayMessagesDropped()
    {
        TFrameWlModeSel *page = ModeSel();
        SendMessage(b->Form.get(), UM_UDP_REPLY, REQ_SET_MODE, 1);
        SendMessage(b->Form.get(), UM_UDP_TIMEOUT, REQ_LOGIN, 0);
        b->Settle();
        QCOMPARE(b->Form->CurrentPage(), page);
        QVERIFY(b->Unit->Requests.isEmpty());
    }

    void backLogsOut()
    {
        b->LogIn();
        TFrameWlModeSel *page = ModeSel();
        QTest::mouseClick(page->BtnBack, Qt::LeftButton);
        b->Settle();
        QTRY_COMPARE(b->Unit->Opcodes(), QList<std::uint8_t>{OP_LOGOUT});
        QVERIFY(!b->Engine->LoggedIn);
        QCOMPARE(b->Form->CurrentPage(), devList);
    }

    void methodPage_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wps");
        QTest::addColumn<int>("method");
        QTest::newRow("ap, manual") << DEVICE_AP << "AP text" << false << 1;
        QTest::newRow("ap, wps") << DEVICE_AP << "AP text" << true << 0;
        QTest::newRow("bridge, manual") << DEVICE_WBRIDGE << "Bridge text" << false << 1;
    }

    // Forward entry preselects Manual and shows the mode's text; Next stores
    // the choice and goes on by it.
    void methodPage()
    {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(bool, wps);
        QFETCH(int, method);
        b->Configure("[String]\nSetWlMethod_AP_MODE_MSG=AP text\nSetWlMethod_BRIDGE_MODE_MSG=Bridge text\n");
        TFrameBase *wpsPage = b->Placeholder(TFormMain::pgWPSMethod, "FakeWPS");
        TFrameBase *profile = b->Placeholder(TFormMain::pgWlProfile, "FakeProfile");
        g_Var.DeviceMode = mode;
        auto *page = b->Show<TFrameSetWlMethod>(TFormMain::pgSetWlMethod);
        page->RBtnWPS->setChecked(true);
        b->Form->SwitchPage(devList, DIR_BACKWARD, 0);
        b->Show<TFrameSetWlMethod>(TFormMain::pgSetWlMethod);
        QVERIFY(page->RBtnManual->isChecked());
        QCOMPARE(page->LbSetWlMsg->text(), text);
        if (wps)
            QTest::mouseClick(page->RBtnWPS, Qt::LeftButton, {}, QPoint(5, 9));
        QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        b->Settle();
        QCOMPARE(g_Var.WlSetupMethod, method);
        QCOMPARE(b->Form->CurrentPage(),
                 wps ? wpsPage : mode == DEVICE_AP ? profile : siteSurvey);
    }

    // Without the INI entry the text is blank; a backward entry keeps the
    // choice and the text.
    void methodPageKeepsStateOnBack()
    {
        auto *page = b->Show<TFrameSetWlMethod>(TFormMain::pgSetWlMethod);
        QCOMPARE(page->LbSetWlMsg->text(), QString());
        page->LbSetWlMsg->setText(QStringLiteral("kept"));
        QTest::mouseClick(page->RBtnWPS, Qt::LeftButton, {}, QPoint(5, 9));
        b->Form->SwitchPage(devList, DIR_BACKWARD, 0);
        b->Show<TFrameSetWlMethod>(TFormMain::pgSetWlMethod, DIR_BACKWARD);
        QVERIFY(page->RBtnWPS->isChecked());
        QCOMPARE(page->LbSetWlMsg->text(), QStringLiteral("kept"));
        QTest::mouseClick(page->BtnBack, Qt::LeftButton);
        b->Settle();
        QCOMPARE(b->Form->CurrentPage(), setupMethod);
    }

    // The final page: Exit asks first (No keeps the page), Back leads to the
    // mode selection, Next is hidden.
    void successPage()
    {
        auto *page = b->Show<TFrameSuccess>(TFormMain::pgSuccess);
        QVERIFY(!page->BtnNext->isVisible());
        QCOMPARE(page->LbSuccess1->text(), QStringLiteral("Congratulations!"));
        QCOMPARE(page->BtnExit->x(), 492);
        b->Boxes.SetAnswer(QMessageBox::No);
        QTest::mouseClick(page->BtnExit, Qt::LeftButton);
        b->Settle();
        QTRY_COMPARE(b->Boxes.Texts, QStringList{"Do you want to exit the Setup Wizard?"});
        QCOMPARE(b->Form->CurrentPage(), page);
        QVERIFY(b->Form->isVisible());
        QTest::mouseClick(page->BtnBack, Qt::LeftButton);
        b->Settle();
        QCOMPARE(b->Form->CurrentPage(), b->Form->Page(TFormMain::pgWlModeSel));
        QVERIFY(b->Unit->Requests.isEmpty()); // entered backward: no mode read
    }

    // The pages never navigated to are hosted with their INI sections.
    void plainPagesHosted()
    {
        QCOMPARE(QString::fromLatin1(b->Form->Page(TFormMain::pgAdhocMode)->metaObject()->className()),
                 QStringLiteral("TFrameAdhocMode"));
        QCOMPARE(b->Form->Page(TFormMain::pgWlConfig)->Section(), QStringLiteral("TFrameWlConfig"));
        QVERIFY(b->Form->Page(TFormMain::pgWlConfig)->isHidden());
    }
};

QTEST_MAIN(TestModeAndMethod)
#include "tst_uframewlmodesel.moc"
