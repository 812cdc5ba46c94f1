#include "app/uformprogress.h"
#include "platform/umessages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <stdexcept>

class TestFormProgress : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        SetMainWindow(nullptr);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // The operation starts on the first tick, with the window already up
    // and modal; what it decides is the window's result.
    void operationOnFirstTick_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("result");
        QTest::newRow("succeeds") << 1 << 1;
        QTest::newRow("fails") << 2 << 2;
        QTest::newRow("throws") << 3 << 0;
    }

    void operationOnFirstTick()
    {
        QFETCH(int, action);
        QFETCH(int, result);
        TFormProgress form;
        QCOMPARE(form.LbWait->text(), QStringLiteral("Please wait..."));
        bool wasUp = false;
        int calls = 0;
        form.OnProcess = [&] {
            ++calls;
            wasUp = form.isVisible() && QApplication::activeModalWidget() == &form && form.TimerTag == 1;
            if (action == 3)
                throw std::runtime_error("boom");
            form.done(action);
        };
        QCOMPARE(form.ShowCentered(nullptr), result);
        QVERIFY(wasUp);
        QCOMPARE(calls, 1);
        QVERIFY(!form.isVisible());
        QVERIFY(!form.TimerProc->isActive());
    }

    // Nobody ends the wait: the window gives up by itself with 2 after 1500
    // ticks beyond the first. The tick is made immediate to keep this fast.
    void givesUpAfter1500Ticks()
    {
        TFormProgress form;
        form.TimerProc->setInterval(0);
        int ticksAtStart = -1;
        form.OnProcess = [&] { ticksAtStart = form.TimerTag; };
        QCOMPARE(form.ShowCentered(nullptr), 2);
        QCOMPARE(ticksAtStart, 1);
        QCOMPARE(form.TimerTag, TFormProgress::GiveUpTicks + 1);
        // One step per tick, starting again after the end of the bar.
        QCOMPARE(form.ProgressBar1->value(), (TFormProgress::GiveUpTicks + 1) % 101);

        TFormProgress idle; // no operation at all
        idle.TimerProc->setInterval(0);
        QCOMPARE(idle.ShowCentered(nullptr), 2);
    }

    void altF4EscapeAndCloseDoNotEndTheWait()
    {
        TFormProgress form;
        bool stillUp = false;
        form.OnProcess = [&] {
            QTest::keyClick(&form, Qt::Key_F4, Qt::AltModifier);
            QTest::keyClick(&form, Qt::Key_Escape);
            QCloseEvent close;
            QApplication::sendEvent(&form, &close);
            stillUp = form.isVisible();
            form.done(1);
        };
        QCOMPARE(form.ShowCentered(nullptr), 1);
        QVERIFY(stillUp);
    }

    void centredOverThePagesWindow_data()
    {
        QTest::addColumn<bool>("pageInWindow");
        QTest::newRow("page's window") << true;
        QTest::newRow("main window when the page has none") << false;
    }

    void centredOverThePagesWindow()
    {
        QFETCH(bool, pageInWindow);
        QWidget wizard;
        wizard.setGeometry(100, 80, 600, 450);
        QWidget main;
        main.setGeometry(300, 200, 401, 301);
        SetMainWindow(&main);
        auto *page = new QWidget(pageInWindow ? &wizard : nullptr);
        page->setGeometry(0, 105, 600, 324);

        TFormProgress form;
        QPoint at;
        form.OnProcess = [&] {
            at = form.pos();
            form.done(1);
        };
        form.ShowCentered(page);
        if (pageInWindow)
            QCOMPARE(at, QPoint(100 + (600 - 190) / 2, 80 + (450 - 50) / 2));
        else
            QCOMPARE(at, QPoint(300 + (401 - 190) / 2, 200 + (301 - 50) / 2));
        if (!pageInWindow)
            delete page;
    }
};

QTEST_MAIN(TestFormProgress)
#include "tst_uformprogress.moc"
