// The wizard window and the launcher driven by keys: Tab order, Enter,
// Escape, the focus mark, moving a borderless window and where the windows
// open. Runs on two offscreen screens (main below).

#include "app/uformmain.h"
#include "app/uglobalvar.h"
#include "controls/utrifacebtn.h"
#include "launcher/uformautorun.h"
#include "launcher/uframelicense.h"
#include "pages/uframesetupmethod.h"
#include "wireless/uframesuccess.h"
#include "wireless/uframewlprofile.h"
#include "wireless/uframewlprofconfirm.h"
#include "wireless/uframewlprofpsk.h"
#include "wireless/uframewlprofsecurity.h"
#include "wireless/uframewlprofssid.h"
#include "wireless/uframewlprofwep.h"
#include "wireless/uframewlprofwlmode.h"
#include "wireless/uframewpsmethod.h"

#include "../guitest.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QWindow>

namespace {

using P = TFormMain;

const QString ExitQuestion = QStringLiteral("Do you want to exit the Setup Wizard?");

// Reading order: b comes after a when it is further right on the same line
// (their heights overlap) or lower down.
bool Follows(const QRect &a, const QRect &b)
{
    const bool sameLine = a.top() <= b.bottom() && b.top() <= a.bottom();
    return sameLine ? b.left() > a.left() : b.top() > a.top();
}

QRect OnWindow(const QWidget *w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// A key as the keyboard gives it: to the window, which hands it to the
// control with the focus.
void Key(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

void Settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::sendPostedEvents();
}

QString Describe(const QList<QWidget *> &widgets)
{
    QStringList names;
    for (const QWidget *w : widgets)
        names << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    return names.join(QLatin1String(", "));
}

// The controls Tab visits from where the focus is, once round; unmarked,
// those that look the same with the focus as without.
QList<QWidget *> TabCycle(QWidget *window, QStringList *unmarked = nullptr)
{
    QList<QWidget *> seen;
    for (int i = 0; i < 60; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            break;
        if (const qsizetype at = seen.indexOf(focus); at >= 0)
            return seen.mid(at);
        seen << focus;
        const QRect around = OnWindow(focus).adjusted(-3, -3, 3, 3);
        const QImage focused = window->grab().toImage().copy(around);
        Key(window, Qt::Key_Tab);
        if (unmarked && window->grab().toImage().copy(around) == focused)
            *unmarked << focus->objectName();
    }
    return seen;
}

// What a user acts on. The fields of an IP address box are one control,
// its first field.
bool IsControl(QWidget *w)
{
    if (qobject_cast<QLineEdit *>(w) && w->parentWidget()->focusProxy())
        return w->parentWidget()->focusProxy() == w;
    return qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
        || qobject_cast<QAbstractItemView *>(w) || qobject_cast<QTextEdit *>(w);
}

// Whether Tab reaches the control: itself, or for a radio button the
// checked one of its group, from which the arrow keys go on. A combo box's
// own line edit or list is reached with the box.
bool Reached(QWidget *control, const QList<QWidget *> &cycle)
{
    for (QWidget *outer = control->parentWidget(); outer; outer = outer->parentWidget())
        if (qobject_cast<QComboBox *>(outer) || qobject_cast<QAbstractItemView *>(outer))
            return true;
    if (cycle.contains(control))
        return true;
    auto *radio = qobject_cast<QRadioButton *>(control);
    if (!radio || radio->isChecked())
        return false;
    for (QWidget *stop : cycle)
        if (auto *r = qobject_cast<QRadioButton *>(stop); r && r->parentWidget() == radio->parentWidget())
            return true;
    return false;
}

// How many of the steps round the cycle (the last back to the first
// included) go against the reading order: one for a cycle in order.
int StepsBack(const QList<QWidget *> &cycle)
{
    int back = 0;
    for (qsizetype i = 0; i < cycle.size(); ++i)
        if (!Follows(OnWindow(cycle[i]), OnWindow(cycle[(i + 1) % cycle.size()])))
            ++back;
    return back;
}

// What a picture of the window shows of the widget.
QImage Picture(QWidget *w)
{
    return w->window()->grab().toImage().copy(OnWindow(w));
}

// The wizard window with its pages, shown and active, standing on the licence.
struct TWizard
{
    TFormMain form;
    TWizard()
    {
        SetMainWindow(&form);
        Settle();
        form.show();
        form.activateWindow();
        (void)QTest::qWaitForWindowActive(&form);
    }
    ~TWizard()
    {
        form.hide();
        SetMainWindow(nullptr);
    }

    TFrameWlProfile *Profile() const { return qobject_cast<TFrameWlProfile *>(form.Page(P::pgWlProfile)); }

    // Stands on a page (and a sub-page of the profile) as entered going on.
    void StandOn(int slot, int mode, const QString &subPage = QString())
    {
        g_Var.DeviceMode = mode;
        // The licence page lets go once its box is ticked.
        if (slot != P::pgLicense)
            form.FrameLicense1->ChkAccept->setChecked(true);
        QVERIFY(form.SwitchPage(form.Page(static_cast<P::TPage>(slot)), DIR_FORWARD, 0));
        Settle();
        if (!subPage.isEmpty()) {
            TFrameWlProfile *profile = Profile();
            profile->ShowSubPage(profile->findChild<TFrameBase *>(subPage), DIR_FORWARD);
        }
        QTest::qWait(20);
    }

    // The page on screen by name, with the profile's sub-page.
    QString Where() const
    {
        QString where = form.CurrentPage() ? form.CurrentPage()->objectName() : QStringLiteral("none");
        if (form.CurrentPage() == Profile() && Profile()->CurrentSubPage())
            where += QLatin1Char('/') + Profile()->CurrentSubPage()->objectName();
        return where;
    }
};

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    static void PageRows()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("subPage");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile licence(m_dir.filePath(QStringLiteral("Licence.txt")));
        QVERIFY(licence.open(QIODevice::WriteOnly));
        licence.write("The terms.\n");
        licence.close();
        QFile ini(m_dir.filePath(QStringLiteral("swp-wizard.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Product]\nLicense=Licence.txt\n");
        ini.close();
        g_Var.LoadConfiguration(m_dir.filePath(QStringLiteral("swp-wizard")));
        QCOMPARE(QGuiApplication::screens().size(), 2);
    }

    void init()
    {
        g_Var.LicenseAccepted = false;
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center());
    }

    void cleanup()
    {
        g_Var.DeviceMode = DEVICE_AP;
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void tabOrderFollowsTheScreen_data()
    {
        PageRows();
        QTest::newRow("welcome") << int(P::pgWelcome) << DEVICE_AP << "";
        QTest::newRow("licence") << int(P::pgLicense) << DEVICE_AP << "";
        QTest::newRow("tutorial") << int(P::pgTutorial) << DEVICE_AP << "";
        QTest::newRow("second tutorial") << int(P::pgTutorial2) << DEVICE_AP << "";
        QTest::newRow("device list") << int(P::pgDevList) << DEVICE_AP << "";
        QTest::newRow("password") << int(P::pgPassword) << DEVICE_AP << "";
        QTest::newRow("setup method") << int(P::pgSetupMethod) << DEVICE_AP << "";
        QTest::newRow("IP configuration") << int(P::pgDevIPCfg) << DEVICE_AP << "";
        QTest::newRow("wireless method") << int(P::pgSetWlMethod) << DEVICE_AP << "";
        QTest::newRow("WPS, access point") << int(P::pgWPSMethod) << DEVICE_AP << "";
        QTest::newRow("WPS, bridge") << int(P::pgWPSMethod) << DEVICE_WBRIDGE << "";
        QTest::newRow("mode selection") << int(P::pgWlModeSel) << DEVICE_AP << "";
        QTest::newRow("site survey") << int(P::pgSiteSurvey) << DEVICE_WBRIDGE << "";
        QTest::newRow("final") << int(P::pgSuccess) << DEVICE_AP << "";
        for (const char *sub : {"FrameWlProfSSID1", "FrameWlProfWlMode1", "FrameWlProfSecurity1", "FrameWlProfWEP1",
                                "FrameWlProfPSK1", "FrameWlProfConfirm1"})
            QTest::newRow(sub) << int(P::pgWlProfile) << DEVICE_AP << sub;
    }

    // Tab from the control that has the focus on entry goes round the
    // page's controls in reading order, reaches every control, and never
    // stops where nothing shows the focus: the page itself, or a control
    // that looks the same focused as not.
    void tabOrderFollowsTheScreen()
    {
        QFETCH(int, slot);
        QFETCH(int, mode);
        QFETCH(QString, subPage);
        TWizard w;
        w.StandOn(slot, mode, subPage);
        QCOMPARE(w.form.CurrentPage(), w.form.Page(static_cast<P::TPage>(slot)));
        QVERIFY(QApplication::focusWidget());
        QStringList unmarked;
        const QList<QWidget *> cycle = TabCycle(&w.form, &unmarked);
        const QString seen = Describe(cycle);
        QVERIFY2(unmarked.isEmpty(), qPrintable(QStringLiteral("no focus shown on ") + unmarked.join(' ')));
        if (qEnvironmentVariableIsSet("SWP_SHOW_CYCLES"))
            qDebug() << seen;
        QVERIFY2(cycle.size() >= 2, qPrintable(seen));
        for (QWidget *stop : cycle) {
            QVERIFY2(stop->isVisible() && !qobject_cast<TFrameBase *>(stop), qPrintable(seen));
            QVERIFY2(w.form.CurrentPage()->isAncestorOf(stop), qPrintable(seen));
        }
        QCOMPARE(StepsBack(cycle), 1);
        for (QWidget *control : w.form.CurrentPage()->findChildren<QWidget *>())
            if (IsControl(control) && control->isVisible() && control->isEnabled())
                QVERIFY2(Reached(control, cycle), qPrintable(control->objectName() + QStringLiteral(" not in ") + seen));
    }

    void enterPressesTheDefaultButton_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("subPage");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("after");
        QTest::newRow("licence not accepted: Next disabled")
            << int(P::pgLicense) << "" << "" << "FrameLicense1";
        QTest::newRow("licence accepted") << int(P::pgLicense) << "" << "accept" << "FrameTutorial1";
        QTest::newRow("tutorial") << int(P::pgTutorial) << "" << "" << "FrameTutorial21";
        QTest::newRow("no unit chosen: Configure disabled") << int(P::pgDevList) << "" << "" << "FrameDevList1";
        QTest::newRow("static address chosen") << int(P::pgSetupMethod) << "" << "static" << "FrameDevIPCfg1";
        QTest::newRow("WPS PIN not typed: Connect disabled") << int(P::pgWPSMethod) << "" << "pin" << "FrameWPSMethod1";
        QTest::newRow("network name typed") << int(P::pgWlProfile) << "FrameWlProfSSID1" << "ssid"
                                            << "FrameWlProfile1/FrameWlProfWlMode1";
    }

    // Enter presses the page's Next (Configure, Login...) where the focus
    // is on a control that leaves Enter alone, and nothing while it is
    // disabled.
    void enterPressesTheDefaultButton()
    {
        QFETCH(int, slot);
        QFETCH(QString, subPage);
        QFETCH(QString, setup);
        QFETCH(QString, after);
        TWizard w;
        TMessageBoxAnswerer answerer(QMessageBox::Ok);
        w.StandOn(slot, DEVICE_AP, subPage);
        if (setup == QLatin1String("accept")) {
            w.form.FrameLicense1->ChkAccept->setFocus();
            Key(&w.form, Qt::Key_Space);
            QVERIFY(w.form.FrameLicense1->ChkAccept->isChecked());
        } else if (setup == QLatin1String("static")) {
            w.form.FrameSetupMethod1->RBtnSetIP->setFocus();
            Key(&w.form, Qt::Key_Space);
            QVERIFY(w.form.FrameSetupMethod1->RBtnSetIP->isChecked());
        } else if (setup == QLatin1String("pin")) {
            auto *wps = qobject_cast<TFrameWPSMethod *>(w.form.CurrentPage());
            wps->RBtnPIN->setFocus();
            Key(&w.form, Qt::Key_Space);
            QVERIFY(wps->RBtnPIN->isChecked());
            wps->EdtPIN->setFocus();
        } else if (setup == QLatin1String("ssid")) {
            QLineEdit *ssid = w.Profile()->FrameWlProfSSID1->EdtSSID;
            QVERIFY(ssid->hasFocus());
            QTest::keyClicks(ssid, QStringLiteral("net"));
        }
        const QString before = w.Where();
        Key(&w.form, Qt::Key_Return);
        Settle();
        QCOMPARE(w.Where(), after);
        QVERIFY(answerer.Texts.isEmpty());
        if (after == before) {
            // A focused button takes Enter itself.
            QWidget *focus = QApplication::focusWidget();
            QVERIFY2(!qobject_cast<QAbstractButton *>(focus) || qobject_cast<QRadioButton *>(focus)
                         || qobject_cast<QCheckBox *>(focus),
                     qPrintable(focus->objectName()));
        }
    }

    // The last page's Exit stands where Next stands: Enter asks the exit
    // question there.
    void enterOnTheLastPageAsksToExit()
    {
        TWizard w;
        TMessageBoxAnswerer answerer(QMessageBox::No);
        w.StandOn(P::pgSuccess, DEVICE_AP);
        Key(&w.form, Qt::Key_Return);
        QCOMPARE(answerer.Texts, QStringList{ExitQuestion});
        QCOMPARE(w.Where(), QStringLiteral("FrameSuccess1"));
        QVERIFY(w.form.isVisible());
    }

    void escapeAsksTheExitQuestion_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("subPage");
        QTest::addColumn<bool>("yes");
        QTest::newRow("licence, no") << int(P::pgLicense) << "" << false;
        QTest::newRow("device list, yes") << int(P::pgDevList) << "" << true;
        QTest::newRow("password box, no") << int(P::pgPassword) << "" << false;
        QTest::newRow("password box, yes") << int(P::pgPassword) << "" << true;
        QTest::newRow("site survey, no") << int(P::pgSiteSurvey) << "" << false;
        QTest::newRow("network name box, no") << int(P::pgWlProfile) << "FrameWlProfSSID1" << false;
        QTest::newRow("security list, yes") << int(P::pgWlProfile) << "FrameWlProfSecurity1" << true;
        QTest::newRow("final, no") << int(P::pgSuccess) << "" << false;
    }

    // Escape asks what Exit asks, wherever the focus is; the window ends
    // only on yes.
    void escapeAsksTheExitQuestion()
    {
        QFETCH(int, slot);
        QFETCH(QString, subPage);
        QFETCH(bool, yes);
        TWizard w;
        TMessageBoxAnswerer answerer(yes ? QMessageBox::Yes : QMessageBox::No);
        w.StandOn(slot, slot == P::pgSiteSurvey ? DEVICE_WBRIDGE : DEVICE_AP, subPage);
        const QString page = w.Where();
        w.form.setResult(0);
        Key(&w.form, Qt::Key_Escape);
        QCOMPARE(answerer.Texts, QStringList{ExitQuestion});
        QCOMPARE(w.form.isVisible(), !yes);
        QCOMPARE(w.form.result(), yes ? 1 : 0);
        QCOMPARE(w.Where(), page);
    }

    void escapeOnTheLauncher_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }

    void escapeOnTheLauncher()
    {
        QFETCH(bool, yes);
        TFormAutorun launcher;
        launcher.show();
        launcher.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&launcher));
        TMessageBoxAnswerer answerer(yes ? QMessageBox::Yes : QMessageBox::No);
        Key(&launcher, Qt::Key_Escape);
        QCOMPARE(answerer.Texts, QStringList{ExitQuestion});
        QCOMPARE(launcher.isVisible(), !yes);
        launcher.hide();
    }

    // The focused skinned button shows a mark in a picture of the window;
    // the others look as they always did.
    void focusMarkShows()
    {
        TWizard w;
        w.StandOn(P::pgTutorial, DEVICE_AP);
        auto *page = w.form.CurrentPage();
        auto *next = page->findChild<TTrifaceBtn *>(QStringLiteral("BtnNext"));
        auto *back = page->findChild<TTrifaceBtn *>(QStringLiteral("BtnBack"));
        auto *exit = page->findChild<TTrifaceBtn *>(QStringLiteral("BtnExit"));
        QCOMPARE(QApplication::focusWidget(), next);
        const QImage nextFocused = Picture(next), backBefore = Picture(back), exitBefore = Picture(exit);
        Key(&w.form, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), exit);
        QVERIFY(Picture(next) != nextFocused);
        QVERIFY(Picture(exit) != exitBefore);
        QCOMPARE(Picture(back), backBefore);
    }

    void movedByKeys_data()
    {
        QTest::addColumn<bool>("launcher");
        QTest::newRow("wizard") << false;
        QTest::newRow("launcher") << true;
    }

    // Alt+F7 lets the arrow keys move the borderless window; Enter keeps
    // the place, Escape puts it back and asks nothing.
    void movedByKeys()
    {
        QFETCH(bool, launcher);
        std::unique_ptr<TWizard> wizard;
        std::unique_ptr<TFormAutorun> autorun;
        QWidget *window;
        if (launcher) {
            autorun = std::make_unique<TFormAutorun>();
            window = autorun.get();
            window->show();
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
        } else {
            wizard = std::make_unique<TWizard>();
            window = &wizard->form;
        }
        TMessageBoxAnswerer answerer(QMessageBox::No);
        const QPoint start = window->pos();
        Key(window, Qt::Key_F7, Qt::AltModifier);
        Key(window, Qt::Key_Right);
        Key(window, Qt::Key_Right);
        Key(window, Qt::Key_Down);
        Key(window, Qt::Key_Return);
        QCOMPARE(window->pos(), start + QPoint(20, 10));
        Key(window, Qt::Key_Down); // moves nothing once the move ended
        QCOMPARE(window->pos(), start + QPoint(20, 10));
        Key(window, Qt::Key_F7, Qt::AltModifier);
        Key(window, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(window->pos(), start + QPoint(19, 10));
        Key(window, Qt::Key_Escape);
        QCOMPARE(window->pos(), start + QPoint(20, 10));
        QTest::qWait(50);
        QVERIFY(answerer.Texts.isEmpty());
        QVERIFY(window->isVisible());
        window->hide();
    }

    void placedOnTheScreenWithTheMouse_data()
    {
        QTest::addColumn<bool>("launcher");
        QTest::newRow("wizard") << false;
        QTest::newRow("launcher") << true;
    }

    // A window opens in the middle of the screen the mouse is on, not of
    // the primary screen.
    void placedOnTheScreenWithTheMouse()
    {
        QFETCH(bool, launcher);
        QScreen *second = QGuiApplication::screens().at(1);
        QVERIFY(second != QGuiApplication::primaryScreen());
        QCursor::setPos(second->geometry().topLeft() + QPoint(50, 50));
        std::unique_ptr<QWidget> window;
        if (launcher)
            window = std::make_unique<TFormAutorun>();
        else
            window = std::make_unique<TFormMain>();
        QCOMPARE(window->geometry().center(), second->availableGeometry().center());
    }
};

// Two screens side by side, unless the environment asks for another
// platform.
int main(int argc, char **argv)
{
    QTemporaryDir config;
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen")) {
        const QString path = config.filePath(QStringLiteral("screens.json"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(R"({"screens": [
                {"name": "left", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "dpr": 1},
                {"name": "right", "x": 1024, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "dpr": 1}]})");
            file.close();
            qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toUtf8());
        }
    }
    QApplication app(argc, argv);
    TestKeyboard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyboard.moc"
