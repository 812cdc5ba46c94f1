#include "app/uglobalvar.h"
#include "app/uwaitscale.h"
#include "controls/sortlistview.h"
#include "controls/utrifacebtn.h"
#include "pages/uframedevlist.h"
#include "protocol/uformudpinstance.h"

#include "../guitest.h"
#include "../support/fakeudp.h"

#include <QHeaderView>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

// The device list on a stand-in transport whose time-out messages never
// reach the page (the sink keeps them): the page's own fallback timer ends
// the search.
class TestDevList : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        g_Var.LoadConfiguration(m_dir->filePath(QStringLiteral("swp-wizard")));
        SetWaitScale(0.01);
    }

    void cleanup()
    {
        SetWaitScale(1.0);
        SetFormUDP(nullptr);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // The header ends where the list does: no empty column title beside the
    // address.
    void noEmptyColumnHeader()
    {
        TFrameDevList page;
        page.resize(600, 324);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QHeaderView *h = page.LvDevList->header();
        QCOMPARE(h->count(), 2);
        QCOMPARE(h->sectionViewportPosition(1) + h->sectionSize(1), page.LvDevList->viewport()->width());
        QVERIFY(h->sectionSize(1) >= 168);
    }

    void fallbackTimerCollects()
    {
        MessageSink sink;
        FakeWire wire;
        auto udp = MakeFakeEngine(wire, {MakeAdapter(QStringLiteral("eth0"), 1, {{"192.168.1.10", "255.255.255.0"}})});
        SetFormUDP(udp.get());
        TFrameDevList page;
        page.Init();
        page.show();
        QVERIFY(page.CanEnter(nullptr, DIR_FORWARD, 0));
        QVERIFY(page.TimerSearch->isActive());
        QCOMPARE(page.TimerSearch->interval(), ScaledWait(TFrameDevList::SearchFallbackMs));
        QVERIFY(!page.BtnRefresh->isEnabled());
        QVERIFY(page.PlSearch->isVisible());

        const std::uint8_t lettered[6] = {0x00, 0x0A, 0x1B, 0xFF, 0x20, 0x03};
        FakeSocket *socket = FakeInterface(*udp, 0);
        socket->Deliver(UnitDatagram(lettered, OP_DISCOVER, TlvText(Tlv::DEV_NAME, "Twin"), {}));
        socket->Deliver(UnitDatagram(kUnitA, OP_DISCOVER, TlvText(Tlv::DEV_NAME, "Twin"), {}));
        QVERIFY(QTest::qWaitFor([&] { return !page.TimerSearch->isActive(); }, 5000));
        QVERIFY(page.BtnRefresh->isEnabled());
        QVERIFY(!page.PlSearch->isVisible());
        QCOMPARE(page.LvDevList->topLevelItemCount(), 2);
        QCOMPARE(page.LvDevList->topLevelItem(0)->text(0), QStringLiteral("Twin"));
        QCOMPARE(page.LvDevList->topLevelItem(0)->text(1), QStringLiteral("00:0A:1B:FF:20:03"));
        QCOMPARE(page.LvDevList->topLevelItem(1)->text(0), QStringLiteral("Twin"));
        QVERIFY(!page.BtnCfg->isEnabled());

        // An answer after the collection does not appear.
        socket->Deliver(UnitDatagram(kUnitB, OP_DISCOVER, TlvText(Tlv::DEV_NAME, "Late"), {}));
        QCOMPARE(page.LvDevList->topLevelItemCount(), 2);
    }

    // Without a usable interface the search cannot start: the engine's one
    // message, and the page stays idle; test mode still lets Configure on.
    void noInterfaceStaysIdle_data()
    {
        QTest::addColumn<bool>("testMode");
        QTest::newRow("normal") << false;
        QTest::newRow("test mode") << true;
    }
    void noInterfaceStaysIdle()
    {
        QFETCH(bool, testMode);
        g_Var.NonWorking = testMode;
        MessageSink sink;
        FakeWire wire;
        auto udp = MakeFakeEngine(wire, {});
        QStringList shown;
        udp->SetUserMessageHook([&](const QString &text) { shown << text; });
        SetFormUDP(udp.get());
        TFrameDevList page;
        page.Init();
        QTest::mouseClick(page.BtnRefresh, Qt::LeftButton);
        QCOMPARE(shown, QStringList{QStringLiteral("Unable to initialize adapter interface.")});
        QVERIFY(page.BtnRefresh->isEnabled());
        QVERIFY(!page.TimerSearch->isActive());
        QVERIFY(page.PlSearch->isHidden());
        QCOMPARE(page.LvDevList->topLevelItemCount(), 0);
        QCOMPARE(page.BtnCfg->isEnabled(), testMode);
    }
};

QTEST_MAIN(TestDevList)
#include "tst_uframedevlist.moc"
