#include "app/uformprogress.h"
#include "app/uglobalvar.h"
#include "app/uwaitscale.h"
#include "controls/centeredit.h"
#include "controls/utrifacebtn.h"
#include "pages/uframedevipcfg.h"
#include "pages/uframeipeditrect.h"
#include "platform/uipv4text.h"
#include "platform/umessages.h"
#include "protocol/uformudp.h"
#include "protocol/uformudpinstance.h"

#include "../guitest.h"
#include "../support/ipentry.h"

#include <QRadioButton>
#include <QTemporaryDir>

namespace {

std::uint32_t Ip(const char *text)
{
    return CIPv4Text::Parse(QString::fromLatin1(text)).value_or(0);
}

// Stands in for the main window: notes navigation requests and passes the
// protocol messages on to the page, as the wizard window does.
class TRelay : public QObject
{
public:
    QObject *Page = nullptr;
    QList<WPARAM> Navigations;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != TMessageEvent::EventType())
            return QObject::event(e);
        auto *m = static_cast<TMessageEvent *>(e);
        if (m->Msg == UM_NAVIGATE)
            Navigations << m->WParam;
        else if (Page)
            m->Result = SendMessage(Page, m->Msg, m->WParam, m->LParam);
        return true;
    }
};

} // namespace

// The IP configuration page on its own: entry, mask suggestion, the
// validation table, the unchanged-settings shortcut and the apply exchange
// against an engine without interfaces (nothing ever answers it).
class TestDevIPCfg : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TRelay> m_relay;
    std::unique_ptr<TFormUDP> m_udp;
    std::unique_ptr<TFrameDevIPCfg> m_page;

    void Enter(const IpConfig &settings)
    {
        g_Var.NewIPSettings = settings;
        g_Var.CurIPSettings = settings;
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        QVERIFY(m_page->CanEnter(nullptr, DIR_FORWARD, 0));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        g_Var.LoadConfiguration(m_dir->filePath(QStringLiteral("swp-wizard")));
        SetWaitScale(0.01);
        m_relay = std::make_unique<TRelay>();
        SetMainWindow(m_relay.get());
        m_udp = std::make_unique<TFormUDP>([] { return QList<TAdapterInfo>{}; }, nullptr);
        m_udp->LocalIP = QStringLiteral("192.168.0.10");
        SetFormUDP(m_udp.get());
        m_page = std::make_unique<TFrameDevIPCfg>();
        m_page->resize(600, 324);
        m_page->Init();
        m_relay->Page = m_page.get();
    }

    void cleanup()
    {
        m_page.reset();
        SetFormUDP(nullptr);
        m_udp.reset();
        SetMainWindow(nullptr);
        m_relay.reset();
        SetWaitScale(1.0);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void entryFillsTheBoxes()
    {
        Enter({0, Ip("192.168.1.20"), Ip("255.255.255.0"), 0xFFFFFFFFu, 0, Ip("8.8.8.8")});
        QVERIFY(m_page->RBtnStatic->isChecked());
        QCOMPARE(m_page->IPEditIP->Text(), QStringLiteral("192.168.1.20"));
        QCOMPARE(m_page->IPEditMask->Text(), QStringLiteral("255.255.255.0"));
        QCOMPARE(m_page->IPEditGateway->Text(), QString()); // 255.255.255.255 shows empty
        QCOMPARE(m_page->IPEditDNS1->Text(), QString());
        QCOMPARE(m_page->IPEditDNS2->Text(), QStringLiteral("8.8.8.8"));
        QVERIFY(m_page->IPEditIP->isEnabled());
        // The hidden DHCP choice, when a layout shows it, disables the boxes.
        m_page->RBtnDHCP->show();
        QTest::mouseClick(m_page->RBtnDHCP, Qt::LeftButton);
        QVERIFY(!m_page->IPEditIP->isEnabled() && !m_page->IPEditDNS2->isEnabled());
    }

    void maskSuggestion_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("shown");
        QTest::newRow("class A") << "10.0.0.1" << "" << "255.0.0.0";
        QTest::newRow("class B") << "172.16.0.1" << "" << "255.255.0.0";
        QTest::newRow("class C") << "192.168.0.1" << "" << "255.255.255.0";
        QTest::newRow("a typed mask stays") << "10.0.0.1" << "255.255.255.128" << "255.255.255.128";
        QTest::newRow("no address, no mask") << "" << "" << "";
    }

    void maskSuggestion()
    {
        QFETCH(QString, address);
        QFETCH(QString, mask);
        Enter({0, 0, 0, 0, 0, 0});
        m_page->IPEditIP->SetText(address);
        m_page->IPEditMask->SetText(mask);
        QTest::mouseClick(m_page->IPEditMask->Fields[2], Qt::LeftButton);
        QTEST(m_page->IPEditMask->Text(), "shown");
    }

    void validation_data() { AddIPValidationRows(); }

    void validation()
    {
        QFETCH(QString, address);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        QFETCH(QString, message);
        // Valid input goes to the apply, which fails without a unit.
        if (message.isEmpty())
            message = QStringLiteral("Unable to connect to the device.");
        Enter({1, Ip("192.168.1.254"), Ip("255.255.255.0"), Ip("192.168.1.1"), 0, 0});
        TypeAddress(m_page->IPEditIP, address);
        TypeAddress(m_page->IPEditMask, mask);
        TypeAddress(m_page->IPEditGateway, gateway);
        const IpConfig before = g_Var.NewIPSettings;
        TMessageBoxAnswerer answerer(QMessageBox::Ok);
        QTest::mouseClick(m_page->BtnNext, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !answerer.Texts.isEmpty(); }, 5000));
        QCOMPARE(answerer.Texts, QStringList{message});
        QCOMPARE(answerer.Captions, QStringList{g_Var.MsgTitle});
        QTEST(m_page->IPEditIP->Text(), "shownAddress");
        QVERIFY(m_relay->Navigations.isEmpty());
        if (message == QLatin1String("Unable to connect to the device.")) {
            QCOMPARE(g_Var.NewIPSettings.IP_MODE, 0);
            QCOMPARE(g_Var.NewIPSettings.LAN_IP, CIPv4Text::Parse(m_page->IPEditIP->Text()).value_or(0));
        } else {
            QCOMPARE(g_Var.NewIPSettings.LAN_IP, before.LAN_IP); // nothing stored
        }
    }

    void unchangedSettingsSendNothing()
    {
        Enter({0, Ip("192.168.0.20"), Ip("255.255.255.0"), Ip("192.168.0.1"), 0, 0});
        TMessageBoxAnswerer answerer(QMessageBox::Ok);
        QTest::mouseClick(m_page->BtnNext, Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(m_relay->Navigations, QList<WPARAM>{NAV_NEXT});
        QVERIFY(answerer.Texts.isEmpty());
        QCOMPARE(m_udp->State, REQ_NONE);
    }

    void testModeGoesOnAfterTheMessage()
    {
        g_Var.NonWorking = true;
        Enter({1, Ip("192.168.1.254"), Ip("255.255.255.0"), 0, 0, 0});
        TMessageBoxAnswerer answerer(QMessageBox::Ok);
        QTest::mouseClick(m_page->BtnNext, Qt::LeftButton);
        g_Var.NonWorking = false;
        QCoreApplication::sendPostedEvents();
        QCOMPARE(answerer.Texts, QStringList{QStringLiteral("Unable to connect to the device.")});
        QCOMPARE(m_relay->Navigations, QList<WPARAM>{NAV_NEXT});
    }

    // The accepted setting is followed by the restart pause; a time-out that
    // arrives during the pause closes the window, and the handler must not
    // use it (or send the read-back) afterwards.
    void windowClosedDuringThePause()
    {
        Enter({1, Ip("192.168.1.254"), Ip("255.255.255.0"), 0, 0, 0});
        m_udp->LoggedIn = true;
        TMessageBoxAnswerer answerer(QMessageBox::Ok);
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (m_udp->State != REQ_IP_SETTING)
                return;
            poll.stop();
            PostMessage(m_relay.get(), UM_UDP_REPLY, REQ_IP_SETTING, 1);
            // Posted once the pause has begun.
            QTimer::singleShot(1, m_relay.get(), [this] { PostMessage(m_relay.get(), UM_UDP_TIMEOUT, REQ_LOGIN, 0); });
        });
        poll.start(5);
        QTest::mouseClick(m_page->BtnNext, Qt::LeftButton);
        QCOMPARE(answerer.Texts, QStringList{QStringLiteral("Unable to connect to the device.")});
        QCOMPARE(m_udp->State, REQ_IP_SETTING); // no read-back was sent
        // Late messages with no window open are dropped.
        SendMessage(m_page.get(), UM_UDP_REPLY, REQ_IP_SETTING, 1);
        QCOMPARE(m_udp->State, REQ_IP_SETTING);
        QVERIFY(m_relay->Navigations.isEmpty());
    }

    // A lost reply to the settings is retried once, through a fresh login;
    // a second loss fails.
    void retryTable()
    {
        Enter({1, Ip("192.168.1.254"), Ip("255.255.255.0"), 0, 0, 0});
        m_udp->LoggedIn = true;
        TMessageBoxAnswerer answerer(QMessageBox::Ok);
        QStringList seen;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (seen.isEmpty() || seen.last() != QString::number(m_udp->State))
                seen << QString::number(m_udp->State);
        });
        poll.start(1);
        QTest::mouseClick(m_page->BtnNext, Qt::LeftButton);
        poll.stop();
        // IP setting (4) times out, logout leaves nothing pending, login (2)
        // times out: failure.
        seen.removeAll(QStringLiteral("0"));
        QCOMPARE(seen, (QStringList{"4", "2"}));
        QCOMPARE(answerer.Texts, QStringList{QStringLiteral("Unable to connect to the device.")});
        QVERIFY(!m_udp->LoggedIn);
    }
};

QTEST_MAIN(TestDevIPCfg)
#include "tst_uframedevipcfg.moc"
