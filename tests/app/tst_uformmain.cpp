#include "app/uformmain.h"
#include "app/uglobalvar.h"
#include "pages/uframebase.h"

#include "../guitest.h"

#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>

namespace {

using P = TFormMain;
constexpr int None = -1;   // no page
constexpr int Stay = -2;   // the current page stays
constexpr int Closed = -3; // the wizard ends with result 2

QStringList g_calls; // every page operation, in order

class TFakePage : public TFrameBase
{
public:
    TFakePage(QString name) : m_name(std::move(name)) { setObjectName(m_name); }

    void Init() override { g_calls << m_name + ".Init"; }
    void Done() override { g_calls << m_name + ".Done"; }
    bool CanEnter(TFrameBase *from, int direction, LPARAM param) override
    {
        g_calls << QStringLiteral("%1.CanEnter(%2)").arg(m_name).arg(direction);
        EnteredDirection = direction;
        return TFrameBase::CanEnter(from, direction, param) && AllowEnter;
    }
    void AfterEnter(TFrameBase *, int, LPARAM) override { g_calls << m_name + ".AfterEnter" + (isHidden() ? "!hidden" : ""); }
    bool CanLeave(TFrameBase *to, int direction, LPARAM param) override
    {
        g_calls << QStringLiteral("%1.CanLeave(%2)").arg(m_name).arg(direction);
        return TFrameBase::CanLeave(to, direction, param) && AllowLeave;
    }
    void AfterLeave(TFrameBase *, int, LPARAM) override { g_calls << m_name + ".AfterLeave" + (isHidden() ? "" : "!shown"); }

    bool event(QEvent *e) override
    {
        if (e->type() == TMessageEvent::EventType()) {
            auto *m = static_cast<TMessageEvent *>(e);
            Received << QStringLiteral("%1:%2:%3").arg(m->Msg, 0, 16).arg(m->WParam).arg(m->LParam);
            m->Result = 77;
            return true;
        }
        return TFrameBase::event(e);
    }

    bool AllowEnter = true;
    bool AllowLeave = true;
    int EnteredDirection = -1;
    QStringList Received;

private:
    QString m_name;
};

// The wizard window with every slot holding a fake page, and the two page
// states the tables read that belong to later pages.
class TTestFormMain : public TFormMain
{
public:
    TTestFormMain()
    {
        QCoreApplication::sendPostedEvents(this); // the first Next of creation
        for (int i = 0; i < PageCount; ++i) {
            Fakes[i] = new TFakePage(QStringLiteral("page%1").arg(i));
            SetPage(static_cast<TPage>(i), Fakes[i]);
        }
        g_calls.clear();
    }

    bool SetIPSelected() const override { return SetIP; }
    bool ProfileStep(bool forward) override
    {
        g_calls << QStringLiteral("Step(%1)").arg(forward);
        return StepResult;
    }

    void StandOn(int slot)
    {
        if (slot != None)
            QVERIFY(SwitchPage(Fakes[slot], DIR_FORWARD, 0));
        g_calls.clear();
    }

    int CurrentSlot() const
    {
        for (int i = 0; i < PageCount; ++i)
            if (CurrentPage() == Fakes[i])
                return i;
        return None;
    }

    TFakePage *Fakes[PageCount];
    bool SetIP = false;
    bool StepResult = true;
};

void SetState(int ipStep, int mode, int method)
{
    g_Var.IPSetupStep = ipStep;
    g_Var.DeviceMode = mode;
    g_Var.WlSetupMethod = method;
}

} // namespace

class TestFormMain : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    void NavigationRows()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("ipStep");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("setIP");
        QTest::addColumn<bool>("step");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("direction");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        g_Var.LoadConfiguration(m_dir.filePath(QStringLiteral("swp-wizard")));
    }

    void cleanup()
    {
        SetMainWindow(nullptr);
        SetState(0, 0, 0);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void next_data()
    {
        NavigationRows();
        const int F = DIR_FORWARD;
        auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        row("none") << None << 0 << 0 << 0 << false << true << int(P::pgLicense) << F;
        row("welcome") << int(P::pgWelcome) << 0 << 0 << 0 << false << true << int(P::pgLicense) << F;
        row("licence") << int(P::pgLicense) << 0 << 0 << 0 << false << true << int(P::pgTutorial) << F;
        row("tutorial") << int(P::pgTutorial) << 0 << 0 << 0 << false << true << int(P::pgTutorial2) << F;
        row("tutorial 2") << int(P::pgTutorial2) << 0 << 0 << 0 << false << true << int(P::pgDevList) << F;
        row("device list") << int(P::pgDevList) << 0 << 0 << 0 << false << true << int(P::pgPassword) << F;
        row("password") << int(P::pgPassword) << 0 << 0 << 0 << false << true << int(P::pgSetupMethod) << F;
        row("mode selection, AP") << int(P::pgWlModeSel) << 0 << 1 << 0 << false << true << int(P::pgSetupMethod) << F;
        row("mode selection, bridge") << int(P::pgWlModeSel) << 0 << 2 << 0 << false << true << int(P::pgSiteSurvey) << F;
        row("setup method, IP, static") << int(P::pgSetupMethod) << 0 << 1 << 0 << true << true << int(P::pgDevIPCfg) << F;
        row("setup method, IP, DHCP, AP") << int(P::pgSetupMethod) << 0 << 1 << 0 << false << true << int(P::pgSetWlMethod) << F;
        row("setup method, IP, DHCP, bridge") << int(P::pgSetupMethod) << 0 << 2 << 0 << false << true << int(P::pgWlProfile) << F;
        row("setup method, wireless, AP") << int(P::pgSetupMethod) << 1 << 1 << 0 << false << true << int(P::pgSetWlMethod) << F;
        row("setup method, wireless, bridge") << int(P::pgSetupMethod) << 1 << 2 << 0 << false << true << int(P::pgWlProfile) << F;
        row("setup method, advanced") << int(P::pgSetupMethod) << 2 << 1 << 0 << false << true << Stay << F;
        row("IP configuration, AP") << int(P::pgDevIPCfg) << 0 << 1 << 0 << true << true << int(P::pgSetWlMethod) << F;
        row("IP configuration, bridge") << int(P::pgDevIPCfg) << 0 << 2 << 0 << true << true << int(P::pgWlProfile) << F;
        row("wireless method, WPS") << int(P::pgSetWlMethod) << 1 << 1 << 0 << false << true << int(P::pgWPSMethod) << F;
        row("wireless method, manual, AP") << int(P::pgSetWlMethod) << 1 << 1 << 1 << false << true << int(P::pgWlProfile) << F;
        row("wireless method, manual, bridge") << int(P::pgSetWlMethod) << 1 << 2 << 1 << false << true << int(P::pgSiteSurvey) << F;
        row("wireless method, other") << int(P::pgSetWlMethod) << 1 << 1 << 2 << false << true << Stay << F;
        row("site survey, picked") << int(P::pgSiteSurvey) << 1 << 2 << 1 << false << true << int(P::pgWlProfile) << F;
        row("site survey, WPS") << int(P::pgSiteSurvey) << 1 << 2 << 0 << false << true << int(P::pgWPSMethod) << F;
        row("site survey, by hand") << int(P::pgSiteSurvey) << 1 << 2 << 2 << false << true << int(P::pgSetupMethod) << F;
        row("site survey, other") << int(P::pgSiteSurvey) << 1 << 2 << 3 << false << true << Stay << F;
        row("profile, last sub-page") << int(P::pgWlProfile) << 1 << 1 << 1 << false << true << int(P::pgSuccess) << F;
        row("profile, inner sub-page") << int(P::pgWlProfile) << 1 << 1 << 1 << false << false << Stay << F;
        row("WPS") << int(P::pgWPSMethod) << 1 << 1 << 0 << false << true << int(P::pgSuccess) << F;
        row("final") << int(P::pgSuccess) << 1 << 1 << 0 << false << true << int(P::pgSetupMethod) << F;
        row("page without a row") << int(P::pgAdhocMode) << 0 << 1 << 0 << false << true << Stay << F;
    }

    void next()
    {
        Navigate(NAV_NEXT);
    }

    void back_data()
    {
        NavigationRows();
        const int B = DIR_BACKWARD;
        const int F = DIR_FORWARD;
        auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        row("welcome") << int(P::pgWelcome) << 0 << 0 << 0 << false << true << Stay << B;
        row("licence") << int(P::pgLicense) << 0 << 0 << 0 << false << true << Closed << B;
        row("tutorial") << int(P::pgTutorial) << 0 << 0 << 0 << false << true << Closed << B;
        row("tutorial 2") << int(P::pgTutorial2) << 0 << 0 << 0 << false << true << int(P::pgTutorial) << B;
        row("device list") << int(P::pgDevList) << 0 << 0 << 0 << false << true << int(P::pgTutorial2) << B;
        row("password") << int(P::pgPassword) << 0 << 0 << 0 << false << true << int(P::pgDevList) << B;
        row("mode selection") << int(P::pgWlModeSel) << 0 << 1 << 0 << false << true << int(P::pgDevList) << B;
        row("setup method, AP") << int(P::pgSetupMethod) << 0 << 1 << 0 << false << true << int(P::pgWlModeSel) << B;
        row("setup method, bridge") << int(P::pgSetupMethod) << 0 << 2 << 0 << false << true << int(P::pgSiteSurvey) << B;
        row("IP configuration") << int(P::pgDevIPCfg) << 0 << 1 << 0 << true << true << int(P::pgSetupMethod) << B;
        row("wireless method, static") << int(P::pgSetWlMethod) << 1 << 1 << 0 << true << true << int(P::pgDevIPCfg) << B;
        row("wireless method, DHCP") << int(P::pgSetWlMethod) << 1 << 1 << 0 << false << true << int(P::pgSetupMethod) << B;
        row("site survey") << int(P::pgSiteSurvey) << 1 << 2 << 1 << false << true << int(P::pgWlModeSel) << B;
        row("profile, inner sub-page") << int(P::pgWlProfile) << 1 << 1 << 1 << false << false << Stay << B;
        row("profile, AP") << int(P::pgWlProfile) << 1 << 1 << 1 << false << true << int(P::pgSetWlMethod) << B;
        row("profile, bridge, picked") << int(P::pgWlProfile) << 1 << 2 << 1 << false << true << int(P::pgSiteSurvey) << B;
        row("profile, bridge, by hand, static") << int(P::pgWlProfile) << 1 << 2 << 2 << true << true << int(P::pgDevIPCfg) << B;
        row("profile, bridge, by hand, DHCP") << int(P::pgWlProfile) << 1 << 2 << 2 << false << true << int(P::pgSetupMethod) << B;
        // No method set (the unit was a bridge from the start): the profile was
        // typed by hand, and Back goes the way it came.
        row("profile, bridge, no method, DHCP") << int(P::pgWlProfile) << 1 << 2 << 0 << false << true << int(P::pgSetupMethod) << B;
        row("profile, bridge, no method, static") << int(P::pgWlProfile) << 1 << 2 << 0 << true << true << int(P::pgDevIPCfg) << B;
        row("WPS, AP: forward entry") << int(P::pgWPSMethod) << 1 << 1 << 0 << false << true << int(P::pgSetWlMethod) << F;
        row("WPS, bridge") << int(P::pgWPSMethod) << 1 << 2 << 0 << false << true << int(P::pgSiteSurvey) << B;
        row("final") << int(P::pgSuccess) << 1 << 1 << 0 << false << true << int(P::pgWlModeSel) << B;
        row("page without a row") << int(P::pgWlConfig) << 0 << 1 << 0 << false << true << Stay << B;
        row("no page") << None << 0 << 1 << 0 << false << true << None << B;
    }

    void back()
    {
        Navigate(NAV_BACK);
    }

    // Entering the wireless part copies the device's settings into the
    // records being edited before the switch, also when it is refused.
    void wirelessPartCopiesSettings_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("switch done") << false;
        QTest::newRow("switch refused") << true;
    }

    void wirelessPartCopiesSettings()
    {
        QFETCH(bool, refused);
        TTestFormMain form;
        form.StandOn(P::pgSetupMethod);
        SetState(0, 1, 0);
        g_Var.CurIPSettings.LAN_IP = 0x0A000001;
        g_Var.NewIPSettings.LAN_IP = 0;
        SetField(g_Var.CurWlConfig.WL_SSID, "unit-net");
        SetField(g_Var.Profile.WL_SSID, "old");
        form.Fakes[P::pgSetWlMethod]->AllowEnter = !refused;
        form.NavigateNext(0);
        QCOMPARE(g_Var.IPSetupStep, 1);
        QCOMPARE(g_Var.NewIPSettings.LAN_IP, 0x0A000001u);
        QCOMPARE(FieldText(g_Var.Profile.WL_SSID), QStringLiteral("unit-net"));
        QCOMPARE(form.CurrentSlot(), refused ? int(P::pgSetupMethod) : int(P::pgSetWlMethod));
    }

    // A bridge that comes to the profile from the setup method or IP page
    // has no network picked from the survey: the profile is one typed by
    // hand, whatever method an earlier run left, and Back leads back out.
    void bridgeProfileByHand_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("ipStep");
        QTest::addColumn<bool>("setIP");
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("backTo");
        QTest::newRow("DHCP, no method yet") << int(P::pgSetupMethod) << 0 << false << 0 << int(P::pgSetupMethod);
        QTest::newRow("DHCP, after a picked network") << int(P::pgSetupMethod) << 0 << false << 1 << int(P::pgSetupMethod);
        QTest::newRow("static address") << int(P::pgDevIPCfg) << 0 << true << 0 << int(P::pgDevIPCfg);
        QTest::newRow("wireless only, after a picked network") << int(P::pgSetupMethod) << 1 << false << 1 << int(P::pgSetupMethod);
    }

    void bridgeProfileByHand()
    {
        QFETCH(int, from);
        QFETCH(int, ipStep);
        QFETCH(bool, setIP);
        QFETCH(int, method);
        QFETCH(int, backTo);
        TTestFormMain form;
        SetMainWindow(&form);
        form.StandOn(from);
        SetState(ipStep, DEVICE_WBRIDGE, method);
        form.SetIP = setIP;
        PostMessage(MainWindow(), UM_NAVIGATE, NAV_NEXT, 0);
        QCoreApplication::sendPostedEvents(&form);
        QCOMPARE(form.CurrentSlot(), int(P::pgWlProfile));
        QCOMPARE(g_Var.WlSetupMethod, 2);
        PostMessage(MainWindow(), UM_NAVIGATE, NAV_BACK, 0);
        QCoreApplication::sendPostedEvents(&form);
        QCOMPARE(form.CurrentSlot(), backTo);
    }

    // The questions come first, then hide / notify, then show / notify;
    // either refusal changes nothing.
    void switchPageOrderAndRefusal_data()
    {
        QTest::addColumn<bool>("leave");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("both agree") << true << true
                                    << QStringList{"page1.CanLeave(0)", "page2.CanEnter(0)", "page1.AfterLeave",
                                                   "page2.AfterEnter"};
        QTest::newRow("leave refused") << false << true << QStringList{"page1.CanLeave(0)"};
        QTest::newRow("enter refused") << true << false << QStringList{"page1.CanLeave(0)", "page2.CanEnter(0)"};
    }

    void switchPageOrderAndRefusal()
    {
        QFETCH(bool, leave);
        QFETCH(bool, enter);
        QFETCH(QStringList, calls);
        TTestFormMain form;
        form.StandOn(P::pgLicense);
        form.Fakes[P::pgLicense]->AllowLeave = leave;
        form.Fakes[P::pgTutorial]->AllowEnter = enter;
        QCOMPARE(form.SwitchPage(form.Fakes[P::pgTutorial], DIR_FORWARD, 0), leave && enter);
        QCOMPARE(g_calls, calls);
        const int expected = leave && enter ? int(P::pgTutorial) : int(P::pgLicense);
        QCOMPARE(form.CurrentSlot(), expected);
        for (int i = 0; i < P::PageCount; ++i)
            QCOMPARE(form.Fakes[i]->isVisibleTo(&form), i == expected);
        if (leave && enter)
            QCOMPARE(form.Fakes[P::pgTutorial]->PrevPage.data(), form.Fakes[P::pgLicense]);

        g_calls.clear();
        QVERIFY(form.SwitchPage(form.CurrentPage(), DIR_FORWARD, 0));
        QVERIFY(g_calls.isEmpty());
    }

    void prevPageForgottenGoingBack()
    {
        TTestFormMain form;
        form.StandOn(P::pgTutorial);
        QVERIFY(form.SwitchPage(form.Fakes[P::pgTutorial2], DIR_FORWARD, 0));
        QCOMPARE(form.Fakes[P::pgTutorial2]->PrevPage.data(), form.Fakes[P::pgTutorial]);
        QVERIFY(form.SwitchPage(form.Fakes[P::pgTutorial], DIR_BACKWARD, 0));
        QVERIFY(form.Fakes[P::pgTutorial2]->PrevPage.isNull());
    }

    // Protocol messages reach the page on screen synchronously, with their
    // parameters; without a page they are dropped.
    void relayToCurrentPage()
    {
        TTestFormMain form;
        QCOMPARE(SendMessage(&form, UM_UDP_REPLY, 2, 1), LPARAM(0));
        form.StandOn(P::pgPassword);
        QCOMPARE(SendMessage(&form, UM_UDP_REPLY, 2, 1), LPARAM(77));
        SendMessage(&form, UM_UDP_TIMEOUT, 5, 0);
        SendMessage(&form, UM_UDP_EVENT, 150, 3);
        SendMessage(&form, UM_SOCKET_READ, 1, 1); // not for pages
        QCOMPARE(form.Fakes[P::pgPassword]->Received, (QStringList{"8066:2:1", "8067:5:0", "8068:150:3"}));
        for (int i = 0; i < P::PageCount; ++i)
            if (i != P::pgPassword)
                QVERIFY(form.Fakes[i]->Received.isEmpty());
    }

    void exitQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("ends");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
    }

    void exitQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, ends);
        TTestFormMain form;
        form.StandOn(P::pgTutorial);
        form.setResult(0);
        TMessageBoxAnswerer answerer(static_cast<QMessageBox::StandardButton>(answer));
        SendMessage(&form, UM_NAVIGATE, NAV_EXIT, 0);
        QCOMPARE(answerer.Texts, QStringList{QStringLiteral("Do you want to exit the Setup Wizard?")});
        QCOMPARE(answerer.Captions, QStringList{g_Var.MsgTitle});
        QCOMPARE(form.result(), ends ? 1 : 0);
        QCOMPARE(form.CurrentSlot(), int(P::pgTutorial));
    }

    void unknownNavigationKindIgnored()
    {
        TTestFormMain form;
        form.StandOn(P::pgTutorial);
        SendMessage(&form, UM_NAVIGATE, 9, 0);
        QCOMPARE(form.CurrentSlot(), int(P::pgTutorial));
        QVERIFY(g_calls.isEmpty());
    }

    void windowAndPagePlaces()
    {
        TTestFormMain form;
        QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(form.size(), QSize(600, 450));
        QCOMPARE(form.geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
        QCOMPARE(form.windowTitle(), g_Var.AppTitle);
        QCOMPARE(form.ImgBG->geometry(), QRect(0, 0, 600, 450));
        for (int i = 0; i < P::PageCount; ++i)
            QCOMPARE(form.Fakes[i]->geometry(), QRect(0, 105, 600, i == P::pgPassword ? 323 : 324));
    }

    // The window's layout section reaches every hosted page, the wireless
    // ones and the profile's sub-pages included: "<page>/<control>" placed
    // and shown or hidden as the INI file says.
    void layoutReachesEveryPage_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QPoint>("pos");
        const QByteArray success = "[FormMain_FrameSuccess1_Visible]\nBtnNext=1\n"
                                   "[FormMain_FrameSuccess1_CtrlPos]\nBtnExit=24\n";
        QTest::newRow("final page's Next shown") << success << "FrameSuccess1/BtnNext" << true << QPoint(492, 288);
        QTest::newRow("final page's Exit moved") << success << "FrameSuccess1/BtnExit" << true << QPoint(24, 288);
        QTest::newRow("survey page") << QByteArray("[FormMain_FrameSiteSurvey1_CtrlPos]\nBtnBack=100,280\n")
                                     << "FrameSiteSurvey1/BtnBack" << true << QPoint(100, 280);
        QTest::newRow("profile sub-page")
            << QByteArray("[FormMain_FrameWlProfile1_FrameWlProfConfirm1_Visible]\nBtnPrint=0\n")
            << "FrameWlProfile1/FrameWlProfConfirm1/BtnPrint" << false << QPoint(468, 223);
        QTest::newRow("device page") << QByteArray("[FormMain_FrameDevList1_Visible]\nBtnBack=0\n")
                                     << "FrameDevList1/BtnBack" << false << QPoint(389, 288);
    }
    void layoutReachesEveryPage()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, control);
        QFETCH(bool, shown);
        QFETCH(QPoint, pos);
        QFile file(m_dir.filePath(QStringLiteral("layout.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ini);
        file.close();
        g_Var.LoadConfiguration(m_dir.filePath(QStringLiteral("layout")));
        TFormMain form;
        g_Var.LoadConfiguration(m_dir.filePath(QStringLiteral("swp-wizard")));
        QWidget *w = &form;
        for (const QString &name : control.split(QLatin1Char('/'))) {
            w = w->findChild<QWidget *>(name);
            QVERIFY2(w, qPrintable(name));
        }
        QCOMPARE(!w->isHidden(), shown);
        QCOMPARE(w->pos(), pos);
    }

    void pagesInitialisedAndDoneInComponentOrder()
    {
        QStringList expected;
        {
            TTestFormMain form;
            for (int i = 0; i < P::PageCount; ++i)
                expected << QStringLiteral("page%1.Done").arg(i);
        }
        QCOMPARE(g_calls, expected);
    }

    // Dragging the background moves the window; a drag that starts on a
    // page does not.
    void dragByBackgroundOnly()
    {
        TTestFormMain form;
        form.StandOn(P::pgLicense);
        form.move(100, 100);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto drag = [&](QWidget *w, QPoint at) {
            const QPoint start = form.pos();
            QTest::mousePress(w, Qt::LeftButton, {}, at);
            QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(30, 20)), QPointF(w->mapToGlobal(at + QPoint(30, 20))),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w, &move);
            QTest::mouseRelease(w, Qt::LeftButton, {}, at + QPoint(30, 20));
            return form.pos() - start;
        };
        QCOMPARE(drag(form.ImgBG, QPoint(50, 50)), QPoint(30, 20));
        QCOMPARE(drag(form.Fakes[P::pgLicense], QPoint(50, 50)), QPoint(0, 0));
        form.hide();
    }

private:
    void Navigate(WPARAM kind)
    {
        QFETCH(int, from);
        QFETCH(int, ipStep);
        QFETCH(int, mode);
        QFETCH(int, method);
        QFETCH(bool, setIP);
        QFETCH(bool, step);
        QFETCH(int, to);
        QFETCH(int, direction);
        TTestFormMain form;
        SetMainWindow(&form);
        form.StandOn(from);
        SetState(ipStep, mode, method);
        form.SetIP = setIP;
        form.StepResult = step;
        form.setResult(0);
        // Posted like a page's button does, and handled by the event loop.
        PostMessage(MainWindow(), UM_NAVIGATE, kind, 0);
        QCoreApplication::sendPostedEvents(&form);

        if (to == Closed) {
            QCOMPARE(form.result(), 2);
            QCOMPARE(form.CurrentSlot(), from);
        } else if (to == Stay) {
            QCOMPARE(form.CurrentSlot(), from);
            QCOMPARE(form.result(), 0);
            QVERIFY(!g_calls.join(' ').contains(QLatin1String("Can")));
        } else {
            QCOMPARE(form.CurrentSlot(), to);
            if (to != None)
                QCOMPARE(form.Fakes[to]->EnteredDirection, direction);
            QCOMPARE(form.result(), 0);
        }
        if (from == P::pgWlProfile)
            QCOMPARE(g_calls.value(0), QStringLiteral("Step(%1)").arg(kind == NAV_NEXT));
    }
};

QTEST_MAIN(TestFormMain)
#include "tst_uformmain.moc"
