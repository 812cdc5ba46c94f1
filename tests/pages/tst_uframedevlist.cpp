#include "app/uglobalvar.h"
#include "app/uutility.h"
#include "app/uwaitscale.h"
#include "controls/sortlistview.h"
#include "controls/utrifacebtn.h"
#include "pages/uframedevlist.h"
#include "protocol/uformudpinstance.h"

#include "../guitest.h"
#include "../support/fakeudp.h"

#include <QHeaderView>
#include <QLabel>
#include <array>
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

    // A LAN of a thousand units, answering in no particular order: the
    // search ends with every unit listed, the list sorts by either column,
    // typing a name jumps to it, and Configure and the login take the unit
    // of the row chosen, wherever sorting has put it.
    void thousandUnits()
    {
        MessageSink sink;
        FakeWire wire;
        auto udp = MakeFakeEngine(wire, {MakeAdapter(QStringLiteral("eth0"), 1, {{"192.168.1.10", "255.255.255.0"}})});
        SetFormUDP(udp.get());
        g_Var.Password = QStringLiteral("kolma");
        TFrameDevList page;
        page.Init();
        page.show();
        QVERIFY(page.CanEnter(nullptr, DIR_FORWARD, 0));
        constexpr int Units = 1000;
        const auto mac = [](int i) {
            return std::array<std::uint8_t, 6>{0x02, 0x50, 0x43, 0x00, static_cast<std::uint8_t>(i >> 8),
                                               static_cast<std::uint8_t>(i)};
        };
        const auto name = [](int i) { return QStringLiteral("unit-%1").arg(i, 4, 10, QLatin1Char('0')); };
        FakeSocket *socket = FakeInterface(*udp, 0);
        for (int k = 0; k < Units; ++k) {
            const int i = k * 7919 % Units; // neither by name nor by MAC
            socket->Queue(UnitDatagram(mac(i).data(), OP_DISCOVER, TlvText(Tlv::DEV_NAME, name(i).toUtf8()), {}));
        }
        socket->OnUMSocket(socket->Socket(), FD_READ);
        QVERIFY(QTest::qWaitFor([&] { return !page.TimerSearch->isActive(); }, 10000));
        QCOMPARE(page.LvDevList->topLevelItemCount(), Units);
        QVERIFY(page.PlSearch->isHidden());

        // Sorted by MAC, both ways.
        QHeaderView *header = page.LvDevList->header();
        const auto clickHeader = [&](int column) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 20, header->height() / 2));
        };
        QCOMPARE(page.LvDevList->topLevelItem(1)->text(0), QStringLiteral("unit-0919")); // as found
        clickHeader(1);
        QCOMPARE(page.LvDevList->topLevelItem(0)->text(1), QStringLiteral("02:50:43:00:00:00"));
        QCOMPARE(page.LvDevList->topLevelItem(1)->text(1), QStringLiteral("02:50:43:00:00:01"));
        clickHeader(1);
        QCOMPARE(page.LvDevList->topLevelItem(0)->text(1), QStringLiteral("02:50:43:00:03:E7"));
        QCOMPARE(page.LvDevList->topLevelItem(Units - 1)->text(1), QStringLiteral("02:50:43:00:00:00"));

        // A row far down, reached by typing its name.
        page.LvDevList->setFocus();
        QTest::keyClicks(page.LvDevList, QStringLiteral("unit-0917"));
        QTreeWidgetItem *current = page.LvDevList->currentItem();
        QVERIFY(current);
        QCOMPARE(current->text(0), QStringLiteral("unit-0917"));
        QVERIFY(current->isSelected());
        QVERIFY(page.BtnCfg->isEnabled());
        QTest::mouseClick(page.BtnCfg, Qt::LeftButton);
        QCOMPARE(FormatMAC(g_Var.SelectedDevice.Mac), QStringLiteral("02:50:43:00:03:95"));
        QCOMPARE(FieldText(g_Var.SelectedDevice.Name), QByteArray("unit-0917"));

        // The login names that unit.
        wire.Sent.clear();
        QVERIFY(udp->SendLogin(5000));
        QVERIFY(!wire.Sent.isEmpty());
        QByteArray login = wire.Sent.last().Bytes;
        const QByteArray key = g_Var.Password.toUtf8();
        rc4_crypt(reinterpret_cast<const std::uint8_t *>(key.constData()), static_cast<int>(key.size()),
                  reinterpret_cast<std::uint8_t *>(login.data()) + HEADER_SIZE,
                  static_cast<int>(login.size() - static_cast<qsizetype>(HEADER_SIZE)));
        QCOMPARE(login.mid(static_cast<qsizetype>(HEADER_SIZE), 8),
                 QByteArray::fromHex("0206") + QByteArray(reinterpret_cast<const char *>(mac(917).data()), 6));
        udp->AbandonRequest();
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
