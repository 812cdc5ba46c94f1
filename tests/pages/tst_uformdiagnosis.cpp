// "Why is no unit listed?" from the device list page: offered after a search
// that found nothing or could not start, opened with its button, showing what
// the search heard besides units.

#include "app/uglobalvar.h"
#include "app/uwaitscale.h"
#include "controls/sortlistview.h"
#include "controls/utrifacebtn.h"
#include "pages/uformdiagnosis.h"
#include "pages/uframedevlist.h"
#include "protocol/uformudpinstance.h"

#include "../guitest.h"
#include "../support/dialogdriver.h"
#include "../support/fakeudp.h"
#include "../support/logcapture.h"

#include <QFile>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace {

// The device list page over a stand-in transport with one interface, its
// first search started.
struct TSearchingPage
{
    explicit TSearchingPage(bool canStart)
    {
        if (!canStart)
            Wire.Unbindable.insert(QStringLiteral("192.168.1.10"));
        Udp = MakeFakeEngine(Wire, {MakeAdapter(QStringLiteral("eth0"), 1, {{"192.168.1.10", "255.255.255.0"}})});
        Udp->SetUserMessageHook([](const QString &) {});
        SetFormUDP(Udp.get());
        Page.Init();
        Page.show();
        Page.CanEnter(nullptr, DIR_FORWARD, 0);
    }
    ~TSearchingPage() { SetFormUDP(nullptr); }

    void Hear(const QByteArray &datagram) { FakeInterface(*Udp, 0)->Deliver(datagram); }
    bool Ended() { return QTest::qWaitFor([&] { return Page.BtnRefresh->isEnabled(); }, 5000); }

    MessageSink Sink;
    FakeWire Wire;
    std::unique_ptr<TFormUDP> Udp;
    TFrameDevList Page;
};

} // namespace

class TestFormDiagnosis : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    void LoadIni(const QByteArray &text)
    {
        QFile ini(m_dir->filePath(QStringLiteral("swp-wizard.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(text);
        ini.close();
        g_Var.LoadConfiguration(m_dir->filePath(QStringLiteral("swp-wizard")));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        SetWaitScale(0.01);
    }

    void cleanup()
    {
        SetWaitScale(1.0);
        SetFormUDP(nullptr);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void offeredAfterAnEmptySearch_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("unitAnswers");
        QTest::addColumn<bool>("canStart");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("caption");
        const QString builtIn = QStringLiteral("Why is no unit listed?");
        QTest::newRow("nothing found") << QByteArray() << false << true << true << builtIn;
        QTest::newRow("a unit found") << QByteArray() << true << true << false << builtIn;
        QTest::newRow("the search cannot start") << QByteArray() << false << false << true << builtIn;
        QTest::newRow("a product without it") << QByteArray("[Setting]\nDiagnosis=0\n") << false << true << false
                                              << builtIn;
        QTest::newRow("caption from the INI") << QByteArray("[TFrameDevList]\nBtnDiagnose=Keine Einheit?\n") << false
                                              << true << true << QStringLiteral("Keine Einheit?");
    }

    void offeredAfterAnEmptySearch()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, unitAnswers);
        QFETCH(bool, canStart);
        QFETCH(bool, offered);
        QFETCH(QString, caption);
        LoadIni(ini);
        TSearchingPage bench(canStart);
        TFrameDevList &page = bench.Page;
        QCOMPARE(page.BtnDiagnose->isVisible(), !canStart && offered);
        if (canStart && unitAnswers)
            bench.Hear(UnitDatagram(kUnitA, OP_DISCOVER, TlvText(Tlv::DEV_NAME, "a"), {}));
        QVERIFY(bench.Ended());
        QCOMPARE(page.BtnDiagnose->isVisible(), offered);
        QCOMPARE(page.BtnDiagnose->text(), caption);
        // A new search takes the offer back until it has ended.
        if (canStart) {
            page.BtnRefresh->click();
            QVERIFY(!page.BtnDiagnose->isVisible());
            QVERIFY(bench.Ended());
        }
    }

    void buttonOpensTheDiagnosis()
    {
        LoadIni(QByteArray());
        LogCapture log;
        TSearchingPage bench(true);
        TFrameDevList &page = bench.Page;
        // What the search heard: a unit of the old protocol and a stranger.
        QByteArray old = UnitDatagram(kUnitA, OP_DISCOVER, TlvText(Tlv::DEV_NAME, "old"), {});
        old[HDR_VERSION] = 1;
        bench.Hear(old);
        bench.Hear(QByteArray("not a unit at all"));
        QVERIFY(bench.Ended());
        QVERIFY(page.BtnDiagnose->isVisible());
        QCOMPARE(page.LvDevList->topLevelItemCount(), 0);

        QString shown;
        QString title;
        DialogDriver<TFormDiagnosis> driver([&](TFormDiagnosis *d) {
            title = d->windowTitle();
            QVERIFY(QTest::qWaitFor([d] { return d->Ready(); }, 30000));
            shown = d->MemoReport->toPlainText();
            QTest::mouseClick(d->BtnClose, Qt::LeftButton);
        });
        QTest::mouseClick(page.BtnDiagnose, Qt::LeftButton);
        QCOMPARE(driver.Seen, 1);
        QCOMPARE(title, QStringLiteral("Why is no unit listed?"));
        QVERIFY2(shown.contains(QLatin1String("1 reply came from a unit of another protocol version")),
                 qPrintable(shown));
        QVERIFY2(shown.contains(QLatin1String("1 datagram reached port 5433 that is not a reply of a unit")),
                 qPrintable(shown));
        QVERIFY(shown.contains(QLatin1String("UDP port 5433: ")));
        // The log gets the same findings.
        const QByteArrayList lines = log.Lines();
        const qsizetype start = lines.indexOf("DiagnoseThisPc()");
        QVERIFY(start >= 0);
        QVERIFY(lines.mid(start).contains("  found: 1 reply came from a unit of another protocol version, which this "
                                          "wizard cannot set up."));
        QVERIFY(lines.mid(start).contains("  checked: Datagrams that reached the wizard but were not valid replies: 2"));
    }

    // The checks run beside the window: while they are under way it says
    // so, and Close works at once; a report that comes after the window
    // closed goes nowhere.
    void windowAnswersWhileChecking()
    {
        LoadIni(QByteArray());
        TSearchingPage bench(false);
        QVERIFY(bench.Ended());
        auto release = std::make_shared<QSemaphore>();
        auto done = std::make_shared<QSemaphore>();
        TFormDiagnosis::SetDiagnoseHook([release, done](const TRejectCounts &, bool) {
            release->acquire();
            done->release();
            TDiagReport r;
            r.Findings.append({TDiagCause::NoSocket, QString(), QStringLiteral("late finding"), QString(), QString()});
            return r;
        });
        QString shown;
        bool ready = true;
        DialogDriver<TFormDiagnosis> driver([&](TFormDiagnosis *d) {
            shown = d->MemoReport->toPlainText();
            ready = d->Ready();
            QTest::mouseClick(d->BtnClose, Qt::LeftButton);
        });
        QTest::mouseClick(bench.Page.BtnDiagnose, Qt::LeftButton);
        QCOMPARE(driver.Seen, 1);
        QVERIFY(!ready);
        QVERIFY2(shown.startsWith(QLatin1String("Checking this PC")), qPrintable(shown));
        release->release();
        QVERIFY(QTest::qWaitFor([done] { return done->available() > 0; }, 30000));
        QTest::qWait(0);
        TFormDiagnosis::SetDiagnoseHook({});
        // The page is still usable afterwards.
        QVERIFY(bench.Page.BtnDiagnose->isVisible());
    }

    // What the search saw reaches the checks: whether it opened a socket
    // (a search that could not is a finding of its own) and what it heard.
    void searchOutcomeReachesTheChecks_data()
    {
        QTest::addColumn<bool>("canStart");
        QTest::newRow("the search could not start") << false;
        QTest::newRow("the search ran") << true;
    }

    void searchOutcomeReachesTheChecks()
    {
        QFETCH(bool, canStart);
        LoadIni(QByteArray());
        TSearchingPage bench(canStart);
        if (canStart)
            bench.Hear(QByteArray("not a unit at all"));
        QVERIFY(bench.Ended());
        std::optional<bool> opened;
        int foreign = -1;
        TFormDiagnosis::SetDiagnoseHook([&](const TRejectCounts &rejected, bool socketsOpened) {
            TDiagInput in;
            in.SocketsOpened = socketsOpened;
            in.Rejected = rejected;
            in.ProcNetUdp6 = QStringLiteral("head\n 1: 00000000000000000000000000000000:1539 00000000000000000000000000000000:0000 07 "
                                            "00000000:00000000 00:00000000 00000000 0 0 77 2 0 0\n");
            in.SocketOwners = {{77, {4242, QStringLiteral("other-tool")}}};
            opened = socketsOpened;
            foreign = rejected.Foreign;
            return RunDiagnosis(in);
        });
        QString shown;
        DialogDriver<TFormDiagnosis> driver([&](TFormDiagnosis *d) {
            QVERIFY(QTest::qWaitFor([d] { return d->Ready(); }, 30000));
            shown = d->MemoReport->toPlainText();
            QTest::mouseClick(d->BtnClose, Qt::LeftButton);
        });
        QTest::mouseClick(bench.Page.BtnDiagnose, Qt::LeftButton);
        TFormDiagnosis::SetDiagnoseHook({});
        QCOMPARE(driver.Seen, 1);
        QCOMPARE(opened, std::optional<bool>(canStart));
        QCOMPARE(foreign, canStart ? 1 : 0);
        QCOMPARE(shown.contains(QLatin1String("The search could not open UDP port 5433 on any network interface: "
                                              "other-tool (4242) holds it.")),
                 !canStart);
    }

    // The window closed and the program quit while the check still runs:
    // the program waits for it rather than tear down what it reads. Last,
    // since it ends an event loop of the application's own.
    void quitWaitsForTheCheck()
    {
        LoadIni(QByteArray());
        auto finished = std::make_shared<std::atomic<bool>>(false);
        {
            TFormDiagnosis window([finished] {
                QThread::msleep(300);
                finished->store(true);
                return TDiagReport{};
            });
        }
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        QVERIFY(finished->load());
    }
};

QTEST_MAIN(TestFormDiagnosis)
#include "tst_uformdiagnosis.moc"
