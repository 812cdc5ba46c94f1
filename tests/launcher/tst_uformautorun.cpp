#include "app/uformmain.h"
#include "app/uglobalvar.h"
#include "controls/gwimage.h"
#include "controls/utrifacebtn.h"
#include "launcher/uformautorun.h"
#include "launcher/uframelicense.h"
#include "launcher/uframetutorial2.h"
#include "launcher/uuserguideflow.h"
#include "platform/ushell.h"

#include "../guitest.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

namespace {

// The desktop as the tests want it: which files have a viewer, and what was
// opened.
class TFakeShell : public CShell
{
public:
    QString DefaultApplication(const QString &) override { return Viewer; }
    bool Open(const QString &target) override
    {
        Opened << target;
        return true;
    }
    QString Viewer;
    QStringList Opened;
};

class TRecordingPage : public TFrameBase
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() == TMessageEvent::EventType()) {
            auto *m = static_cast<TMessageEvent *>(e);
            Received << QStringLiteral("%1:%2:%3").arg(m->Msg, 0, 16).arg(m->WParam).arg(m->LParam);
            return true;
        }
        return TFrameBase::event(e);
    }
    QStringList Received;
};

} // namespace

class TestFormAutorun : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    TFakeShell *m_shell = nullptr;

    void WriteFile(const QString &name, const QByteArray &bytes, bool executable = false)
    {
        QFile f(m_dir->filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFile::ExeOwner);
    }

    void Configure(const QByteArray &ini)
    {
        WriteFile(QStringLiteral("swp-wizard.ini"), ini);
        g_Var.LoadConfiguration(m_dir->filePath(QStringLiteral("swp-wizard")));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        auto shell = std::make_unique<TFakeShell>();
        m_shell = shell.get();
        CShell::Install(std::move(shell));
        Configure("");
    }

    void cleanup()
    {
        CShell::Install(nullptr);
        SetMainWindow(nullptr);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void windowAndFaces()
    {
        TFormAutorun launcher;
        QVERIFY(launcher.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(launcher.size(), QSize(600, 450));
        QCOMPARE(launcher.geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
        QCOMPARE(launcher.windowTitle(), g_Var.AppTitle);
        QCOMPARE(launcher.BtnSetupWizard->geometry(), QRect(356, 94, 197, 32));
        QCOMPARE(launcher.BtnExit->geometry(), QRect(356, 284, 197, 31));
        QVERIFY(!launcher.BtnSetupWizard->Face().isNull());
        QCOMPARE(launcher.BtnUG->FaceOver(), launcher.BtnUG->FaceDown());
        QVERIFY(!launcher.BtnUG_UG->isVisibleTo(&launcher));
        QVERIFY(!launcher.TimerInstAcrobat->isActive());
    }

    // Two clicks on the user guide button put everything back.
    void foldAndUnfold()
    {
        TFormAutorun launcher;
        launcher.show();
        QTest::mouseClick(launcher.BtnUG, Qt::LeftButton);
        QVERIFY(launcher.guideMenuOpen);
        QCOMPARE(launcher.BtnProductReg->y(), 237 + 48);
        QCOMPARE(launcher.BtnExit->y(), 284 + 48);
        QVERIFY(launcher.BtnUG_UG->isVisible());
        QVERIFY(launcher.BtnUG_QIG->isVisible());
        QTest::mouseClick(launcher.BtnUG, Qt::LeftButton);
        QVERIFY(!launcher.guideMenuOpen);
        QCOMPARE(launcher.BtnProductReg->y(), 237);
        QCOMPARE(launcher.BtnExit->y(), 284);
        QVERIFY(!launcher.BtnUG_UG->isVisible());
        QVERIFY(!launcher.BtnUG_QIG->isVisible());
        launcher.hide();
    }

    // Messages posted to the main window reach the wizard window and its
    // current page before the relay returns.
    void relayToTheWizardsPage()
    {
        TFormAutorun launcher;
        SetMainWindow(&launcher);
        QCOMPARE(SendMessage(&launcher, UM_UDP_REPLY, 2, 1), LPARAM(0)); // no wizard yet
        TFormMain wizard;
        auto *page = new TRecordingPage;
        wizard.SetPage(TFormMain::pgDevList, page);
        // The first pages pass themselves on (no licence configured) until
        // the device list; let them, so the requests below start from there.
        QCoreApplication::sendPostedEvents(&wizard);
        QCoreApplication::sendPostedEvents(&launcher);
        QVERIFY(wizard.SwitchPage(page, DIR_BACKWARD, 0));
        SendMessage(&launcher, UM_UDP_REPLY, 2, 1);
        SendMessage(&launcher, UM_UDP_TIMEOUT, 7, 0);
        SendMessage(&launcher, UM_UDP_EVENT, 150, 4);
        SendMessage(&launcher, UM_SOCKET_READ, 1, 0);
        QCOMPARE(page->Received, (QStringList{"8066:2:1", "8067:7:0", "8068:150:4"}));
        // A navigation request goes the same way.
        PostMessage(MainWindow(), UM_NAVIGATE, NAV_BACK, 0);
        QCoreApplication::sendPostedEvents(&launcher);
        QCOMPARE(wizard.CurrentPage(), wizard.FrameTutorial21);
    }

    // The wizard runs modally with the launcher hidden; result 1 ends the
    // program, anything else brings the launcher back.
    void setupWizardButton_data()
    {
        QTest::addColumn<bool>("exit");
        QTest::newRow("back from the licence") << false;
        QTest::newRow("yes to the exit question") << true;
    }

    void setupWizardButton()
    {
        QFETCH(bool, exit);
        TFormAutorun launcher;
        SetMainWindow(&launcher);
        TFormMain wizard;
        launcher.show();
        bool launcherHidden = false;
        bool onLicence = false;
        TMessageBoxAnswerer yes(QMessageBox::Yes);
        QTimer::singleShot(50, &wizard, [&] {
            launcherHidden = !launcher.isVisible();
            onLicence = wizard.isVisible() && wizard.CurrentPage() == wizard.FrameLicense1;
            QTest::mouseClick(exit ? wizard.FrameLicense1->BtnExit : wizard.FrameLicense1->BtnBack, Qt::LeftButton);
        });
        QTest::mouseClick(launcher.BtnSetupWizard, Qt::LeftButton);
        QVERIFY(launcherHidden);
        QVERIFY(onLicence);
        QVERIFY(!wizard.isVisible());
        QCOMPARE(launcher.isVisible(), !exit);
        QCOMPARE(yes.Texts.size(), exit ? 1 : 0);
        launcher.hide();
    }

    // The wizard window is built once: just after the launcher's first
    // paint, or at once when its button is pressed before that.
    void wizardBuiltOnce_data()
    {
        QTest::addColumn<bool>("pressFirst");
        QTest::newRow("after the first paint") << false;
        QTest::newRow("button pressed before it") << true;
    }

    void wizardBuiltOnce()
    {
        QFETCH(bool, pressFirst);
        TFormAutorun launcher;
        SetMainWindow(&launcher);
        std::unique_ptr<TFormMain> wizard;
        int built = 0;
        launcher.SetWizardBuilder([&] {
            ++built;
            wizard = std::make_unique<TFormMain>();
        });
        QCoreApplication::processEvents();
        QCOMPARE(built, 0);
        if (pressFirst) {
            bool ran = false;
            QTimer::singleShot(50, &launcher, [&] {
                ran = wizard && wizard->isVisible();
                if (wizard)
                    QTest::mouseClick(wizard->FrameLicense1->BtnBack, Qt::LeftButton);
            });
            launcher.BtnSetupWizard->click();
            QVERIFY(ran);
            QCOMPARE(built, 1);
        } else {
            launcher.show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(&launcher));
        QTRY_COMPARE(built, 1);
        QCoreApplication::processEvents();
        QCOMPARE(built, 1);
        QCOMPARE(FormMain(), wizard.get());
        launcher.hide();
    }

    void userGuide_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("watching");
        const QString unable = QStringLiteral("Unable to open the user guide.");
        const QString offer = QStringLiteral("Acrobat Reader is not installed. Would you like to install it now?");
        const QString noSetup = QStringLiteral("Unable to find Acrobat Reader setup file.");
        QTest::newRow("not configured") << QByteArray() << "viewer" << int(QMessageBox::Ok) << QStringList{unable} << false << false;
        QTest::newRow("file missing") << QByteArray("[Product]\nUserGuide=none.pdf\n") << "viewer" << int(QMessageBox::Ok)
                                      << QStringList{unable} << false << false;
        QTest::newRow("opened") << QByteArray("[Product]\nUserGuide=guide.pdf\n") << "viewer" << int(QMessageBox::Ok)
                                << QStringList{} << true << false;
        QTest::newRow("no reader, declined") << QByteArray("[Product]\nUserGuide=guide.pdf\nAcrobatReader=setup.sh\n") << ""
                                             << int(QMessageBox::No) << QStringList{offer} << false << false;
        QTest::newRow("no reader, no setup") << QByteArray("[Product]\nUserGuide=guide.pdf\nAcrobatReader=gone.sh\n") << ""
                                             << int(QMessageBox::Yes) << QStringList{offer, noSetup} << false << false;
        QTest::newRow("no reader, setup started") << QByteArray("[Product]\nUserGuide=guide.pdf\nAcrobatReader=setup.sh\n")
                                                  << "" << int(QMessageBox::Yes) << QStringList{offer} << false << true;
    }

    void userGuide()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, viewer);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(bool, opened);
        QFETCH(bool, watching);
        WriteFile(QStringLiteral("guide.pdf"), "%PDF-1.4\n");
        WriteFile(QStringLiteral("setup.sh"), "#!/bin/sh\nsleep 1\n", true);
        Configure(ini);
        m_shell->Viewer = viewer;
        TFormAutorun launcher;
        launcher.show();
        QTest::mouseClick(launcher.BtnUG, Qt::LeftButton);
        TMessageBoxAnswerer answerer(static_cast<QMessageBox::StandardButton>(answer));
        QTest::mouseClick(launcher.BtnUG_UG, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(answerer.Texts, messages);
        QCOMPARE(m_shell->Opened, opened ? QStringList{m_dir->filePath(QStringLiteral("guide.pdf"))} : QStringList{});
        QCOMPARE(launcher.TimerInstAcrobat->isActive(), watching);
        if (watching) {
            QCOMPARE(launcher.TimerInstAcrobat->interval(), 10000);
            // Off X11 the setup's window counts as there while it runs.
            QVERIFY(launcher.UserGuide->SetupWindowShown());
            QTRY_VERIFY_WITH_TIMEOUT(!launcher.UserGuide->SetupWindowShown(), 10000);
            // A second click while the setup is watched offers nothing.
            QTest::mouseClick(launcher.BtnUG_UG, Qt::LeftButton, {}, QPoint(10, 10));
            QCOMPARE(answerer.Texts, messages);
        }
        launcher.hide();
    }

    // The setup watch: checks every second while the setup's window is
    // seen; the fourth check without it opens the guide.
    void setupWatch_data()
    {
        QTest::addColumn<QString>("seen");     // window seen at each tick: 1 / 0
        QTest::addColumn<int>("openedAtTick"); // 1-based; 0 never
        QTest::addColumn<int>("interval");     // after the last tick
        QTest::newRow("never seen") << "0000" << 4 << 10000;
        QTest::newRow("seen, then gone") << "1100000" << 6 << 1000;
        QTest::newRow("gone, seen, gone: ticks without add up") << "0010000" << 5 << 1000;
        QTest::newRow("still there") << "111111" << 0 << 1000;
        QTest::newRow("three ticks without") << "000" << 0 << 10000;
    }

    void setupWatch()
    {
        QFETCH(QString, seen);
        QFETCH(int, openedAtTick);
        QFETCH(int, interval);
        WriteFile(QStringLiteral("guide.pdf"), "%PDF-1.4\n");
        Configure("[Product]\nUserGuide=guide.pdf\n");
        m_shell->Viewer = QStringLiteral("viewer");
        QWidget owner;
        TUserGuideFlow flow(&owner);
        int tick = 0;
        flow.SetupWindowShown = [&] { return seen.at(tick - 1) == QLatin1Char('1'); };
        flow.TimerInstAcrobat->setInterval(TUserGuideFlow::FirstCheckMs);
        flow.TimerInstAcrobat->start();
        int openedAt = 0;
        for (tick = 1; tick <= seen.size() && flow.TimerInstAcrobat->isActive(); ++tick) {
            flow.TimerInstAcrobatTimer();
            if (!m_shell->Opened.isEmpty() && !openedAt)
                openedAt = tick;
        }
        QCOMPARE(openedAt, openedAtTick);
        QCOMPARE(m_shell->Opened.size(), openedAtTick ? 1 : 0);
        QCOMPARE(flow.TimerInstAcrobat->isActive(), openedAtTick == 0);
        if (openedAtTick)
            QCOMPARE(flow.setupWaitTicks, 0);
        else
            QCOMPARE(flow.TimerInstAcrobat->interval(), interval);
    }

    // The INI file names the quick guide and the registration page relative
    // to the program's folder, whatever folder the program was started in; a
    // missing one is reported.
    void registrationAndQuickGuide_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("present"); // beside the program; a trailing "/" makes a folder
        QTest::addColumn<QStringList>("registration"); // opened; "@" is the program's folder
        QTest::addColumn<QStringList>("quickGuide");
        QTest::addColumn<QStringList>("messages");
        const QString noReg = QStringLiteral("Unable to open the product registration page.");
        const QString noQig = QStringLiteral("Unable to open the quick installation guide.");
        QTest::newRow("defaults") << QByteArray() << QStringList{"QIG/"} << QStringList{} << QStringList{"@QIG"}
                                  << QStringList{};
        QTest::newRow("shipped names") << QByteArray("[Product]\nProductReg=Register.html\nQIG=QIG\n")
                                       << QStringList{"QIG/", "Register.html"} << QStringList{"@Register.html"}
                                       << QStringList{"@QIG"} << QStringList{};
        QTest::newRow("an address, a folder below")
            << QByteArray("[Product]\nProductReg=https://reg.example/\nQIG=Guides/Quick\n")
            << QStringList{"Guides/Quick/"} << QStringList{"https://reg.example/"} << QStringList{"@Guides/Quick"}
            << QStringList{};
        QTest::newRow("missing") << QByteArray("[Product]\nProductReg=Register.html\n") << QStringList{}
                                 << QStringList{} << QStringList{} << QStringList{noReg, noQig};
    }

    void registrationAndQuickGuide()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, present);
        QFETCH(QStringList, registration);
        QFETCH(QStringList, quickGuide);
        QFETCH(QStringList, messages);
        Configure(ini);
        for (const QString &name : present) {
            if (name.endsWith(QLatin1Char('/')))
                QVERIFY(QDir(m_dir->path()).mkpath(name));
            else
                WriteFile(name, "<html></html>");
        }
        // Started from another folder, where the same names exist as well.
        QTemporaryDir elsewhere;
        QVERIFY(QDir(elsewhere.path()).mkpath(QStringLiteral("QIG")));
        QFile(elsewhere.filePath(QStringLiteral("Register.html"))).open(QIODevice::WriteOnly);
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        const auto beside = [this](QStringList list) {
            for (QString &t : list)
                t.replace(QLatin1Char('@'), m_dir->path() + QLatin1Char('/'));
            return list;
        };
        TMessageBoxAnswerer answerer(QMessageBox::Ok);
        TFormAutorun launcher;
        launcher.show();
        QTest::mouseClick(launcher.BtnProductReg, Qt::LeftButton);
        QCOMPARE(m_shell->Opened, beside(registration));
        m_shell->Opened.clear();
        QTest::mouseClick(launcher.BtnUG, Qt::LeftButton);
        QTest::mouseClick(launcher.BtnUG_QIG, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(m_shell->Opened, beside(quickGuide));
        QCOMPARE(answerer.Texts, messages);
        launcher.hide();
    }

    // The arrow keys and Tab go round the buttons in screen order (the
    // guide's links too, once unfolded), Enter and Space press, and the
    // focused button shows the focus.
    void keyboardAlone()
    {
        Configure("[Product]\nProductReg=https://reg.example/\n");
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("QIG")));
        const QString qig = m_dir->filePath(QStringLiteral("QIG"));
        TFormAutorun launcher;
        launcher.show();
        launcher.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&launcher));
        const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QTest::keyClick(launcher.windowHandle(), k, m);
        };
        const auto focus = [] {
            QWidget *w = QApplication::focusWidget();
            return w ? w->objectName() : QString();
        };
        const auto picture = [&](QWidget *w) { return launcher.grab().toImage().copy(w->geometry()); };
        QCOMPARE(focus(), QStringLiteral("BtnSetupWizard"));
        const QImage guideUnfocused = picture(launcher.BtnUG);
        key(Qt::Key_Down);
        QCOMPARE(focus(), QStringLiteral("BtnUG"));
        QVERIFY(picture(launcher.BtnUG) != guideUnfocused);
        key(Qt::Key_Return);
        QVERIFY(launcher.BtnUG_UG->isVisible());
        key(Qt::Key_Down);
        QCOMPARE(focus(), QStringLiteral("BtnUG_UG"));
        key(Qt::Key_Right);
        QCOMPARE(focus(), QStringLiteral("BtnUG_QIG"));
        const QImage linkFocused = picture(launcher.BtnUG_QIG);
        key(Qt::Key_Space);
        QCOMPARE(m_shell->Opened, QStringList{qig});
        key(Qt::Key_Down);
        QCOMPARE(focus(), QStringLiteral("BtnProductReg"));
        QVERIFY(picture(launcher.BtnUG_QIG) != linkFocused);
        key(Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(m_shell->Opened, (QStringList{qig, "https://reg.example/"}));
        key(Qt::Key_Tab);
        QCOMPARE(focus(), QStringLiteral("BtnExit"));
        key(Qt::Key_Down);
        QCOMPARE(focus(), QStringLiteral("BtnSetupWizard"));
        key(Qt::Key_Up);
        QCOMPARE(focus(), QStringLiteral("BtnExit"));
        key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focus(), QStringLiteral("BtnProductReg"));
        key(Qt::Key_Up);
        key(Qt::Key_Up);
        key(Qt::Key_Up);
        QCOMPARE(focus(), QStringLiteral("BtnUG"));
        key(Qt::Key_Space);
        QVERIFY(!launcher.BtnUG_UG->isVisible());
        key(Qt::Key_Down);
        QCOMPARE(focus(), QStringLiteral("BtnProductReg"));
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        QVERIFY(!launcher.isVisible());
    }

    void exitButtonCloses()
    {
        TFormAutorun launcher;
        launcher.show();
        QTest::mouseClick(launcher.BtnExit, Qt::LeftButton);
        QVERIFY(!launcher.isVisible());
    }
};

QTEST_MAIN(TestFormAutorun)
#include "tst_uformautorun.moc"
