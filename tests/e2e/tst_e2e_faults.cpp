// The fault matrix: every exchange of the device pages against swp-unit with
// each injected fault, on real sockets in the namespace bench, under the
// shrunken waits. Each row names the outcome the pages define for it: success
// (possibly after the one logout and login), the page's message, or, in test
// mode, the message and going on. Every wait in here is bounded; a row that
// hangs fails on its bound, and cleanup() checks that no window stayed open.

#include "e2eharness.h"

#include "../support/testshard.h"

#include "app/uformmain.h"
#include "app/uglobalvar.h"
#include "controls/utrifacebtn.h"
#include "pages/uframesetupmethod.h"
#include "platform/unetinterfaces.h"
#include "protocol/uformudp.h"
#include "protocol/upacket.h"

#include <QFile>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString UnitMac = QStringLiteral("02:50:43:00:00:01");
const QString OtherMac = QStringLiteral("02:50:43:00:00:09");
const QString LoginFailed = QStringLiteral("Unable to log in to the device.");
const QString ConnectFailed = QStringLiteral("Unable to connect to the device.");

enum class Exchange { Login, ConfigRead, IpSetting };

// How a row ends.
enum class Outcome {
    Success,     // the next page, no message
    Message,     // the page's message; the page stays
    MessageOn,   // test mode: the message, then the wizard goes on
};

QString MacColons(const std::uint8_t mac[6])
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(mac), 6).toHex(':'));
}

constexpr double FaultWaitScale = 0.05;

} // namespace

Q_DECLARE_METATYPE(Exchange)
Q_DECLARE_METATYPE(Outcome)

class TestE2EFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { REQUIRE_BENCH(); }
    void init() { SKIP_OTHER_SHARDS(); }

    void cleanup()
    {
        g_Var.IPSetupStep = 0;
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void matrix_data()
    {
        QTest::addColumn<Exchange>("exchange");
        QTest::addColumn<QStringList>("unitArgs"); // {own} and {client}: the wizard's MACs
        QTest::addColumn<bool>("testMode");
        QTest::addColumn<bool>("idleEnd"); // wait on the setup method page until the unit ends the session
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<int>("logins"); // sessions the unit opened; -1: not counted

        const auto fault = [](const char *text) { return QStringList{QStringLiteral("--fault"), QString::fromLatin1(text)}; };
        const Exchange L = Exchange::Login, C = Exchange::ConfigRead, I = Exchange::IpSetting;
        const Outcome ok = Outcome::Success, msg = Outcome::Message, on = Outcome::MessageOn;

        // Login: no retry of its own; anything but an accepting reply is the message.
        QTest::newRow("login: first reply lost") << L << fault("drop-first:1@login") << false << false << msg << -1;
        QTest::newRow("login: every reply lost") << L << fault("drop-all@login") << false << false << msg << -1;
        QTest::newRow("login: every reply lost, test mode") << L << fault("drop-all@login") << true << false << on << -1;
        QTest::newRow("login: reply past the time-out") << L << fault("delay:600@login") << false << false << msg << -1;
        QTest::newRow("login: reply twice") << L << fault("twice@login") << false << false << ok << 1;
        QTest::newRow("login: refused") << L << fault("refuse@login") << false << false << msg << 0;
        QTest::newRow("login: refused, test mode") << L << fault("refuse@login") << true << false << on << 0;
        // Accepted from the other MAC, whose filter then drops the real unit's configuration.
        QTest::newRow("login: reply from another unit") << L << fault("second-mac:02:50:43:00:00:09@login") << false << false << msg << 1;
        QTest::newRow("login: check 1, short") << L << fault("malformed:short@login") << false << false << msg << -1;
        QTest::newRow("login: check 2, magic") << L << fault("malformed:magic@login") << false << false << msg << -1;
        QTest::newRow("login: check 3, version") << L << fault("malformed:version@login") << false << false << msg << -1;
        QTest::newRow("login: check 4, own interface's MAC") << L << QStringList{"--fault", "second-mac:{own}@login"} << false << false << msg << -1;
        QTest::newRow("login: check 5, client id") << L << QStringList{"--fault", "second-mac:{client}@login"} << false << false << msg << -1;
        QTest::newRow("login: check 7, total length") << L << fault("malformed:length@login") << false << false << msg << -1;
        // The walk stops before RESULT: a result of 0, a refusal.
        QTest::newRow("login: TLV past the payload") << L << fault("malformed:tlv@login") << false << false << msg << -1;
        QTest::newRow("login: session port changed") << L << QStringList{"--session-port", "6000"} << false << false << ok << 1;

        // The configuration read after the login: its failure fails the login.
        QTest::newRow("config read: first reply lost") << C << fault("drop-first:1@get-config") << false << false << msg << 1;
        QTest::newRow("config read: every reply lost, test mode") << C << fault("drop-all@get-config") << true << false << on << 1;
        QTest::newRow("config read: reply past the time-out") << C << fault("delay:1200@get-config") << false << false << msg << 1;
        QTest::newRow("config read: reply twice") << C << fault("twice@get-config") << false << false << ok << 1;
        QTest::newRow("config read: check 6, another unit after login") << C << fault("second-mac:02:50:43:00:00:09@get-config") << false << false << msg << 1;
        QTest::newRow("config read: check 7, total length") << C << fault("malformed:length@get-config") << false << false << msg << 1;
        // Cut short, the reply is still the reply: what was read counts.
        QTest::newRow("config read: TLV past the payload") << C << fault("malformed:tlv@get-config") << false << false << ok << 1;
        QTest::newRow("config read: session end announced first") << C << fault("stray-event:end@get-config") << false << false << ok << 1;

        // The IP apply (DHCP on a static unit): one logout and login after a
        // first time-out, then the message.
        QTest::newRow("ip: first reply lost") << I << fault("drop-first:1@set-config") << false << false << ok << 2;
        QTest::newRow("ip: every reply lost") << I << fault("drop-all@set-config") << false << false << msg << 2;
        QTest::newRow("ip: every reply lost, test mode") << I << fault("drop-all@set-config") << true << false << on << 2;
        // A late reply is taken by the rules of what is pending then: late
        // beyond the first time-out it answers the retry's request.
        QTest::newRow("ip: reply past one time-out") << I << fault("delay:2200@set-config") << false << false << ok << 2;
        QTest::newRow("ip: reply past both time-outs") << I << fault("delay:3500@set-config") << false << false << msg << 2;
        QTest::newRow("ip: reply twice") << I << fault("twice@set-config") << false << false << ok << 1;
        QTest::newRow("ip: refused") << I << fault("refuse@set-config") << false << false << msg << 1;
        QTest::newRow("ip: reply from another unit") << I << fault("second-mac:02:50:43:00:00:09@set-config") << false << false << msg << 2;
        QTest::newRow("ip: check 1, short") << I << fault("malformed:short@set-config") << false << false << msg << 2;
        QTest::newRow("ip: check 7, total length") << I << fault("malformed:length@set-config") << false << false << msg << 2;
        QTest::newRow("ip: TLV past the payload") << I << fault("malformed:tlv@set-config") << false << false << msg << 1;
        QTest::newRow("ip: session end announced with the reply") << I << fault("stray-event:end@set-config") << false << false << ok << 1;
        // The unit ends the idle session and says so: the page logs in again first.
        QTest::newRow("ip: session ended while the user waits") << I << QStringList{"--idle-timeout", "400"} << false << true << ok << 2;
        // The same without the event: the request goes unanswered, then the retry.
        QTest::newRow("ip: session ended, event lost") << I << QStringList{"--idle-timeout", "400", "--fault", "drop-all@6"} << false << true << ok << 2;
        QTest::newRow("ip: session port changed") << I << QStringList{"--session-port", "6000"} << false << false << ok << 1;
    }

    void matrix()
    {
        QFETCH(Exchange, exchange);
        QFETCH(QStringList, unitArgs);
        QFETCH(bool, testMode);
        QFETCH(bool, idleEnd);
        QFETCH(Outcome, outcome);
        QFETCH(int, logins);

        // The delays of the table are chosen against waits at a twentieth of
        // their real length (login 250 ms, configuration read 750 ms, ...).
        CE2EWizard w(testMode ? QByteArray("NonWorking=1\n") : QByteArray(), FaultWaitScale);
        const std::optional<TNetInterface> eth0 = CNetInterfaces::Find(QStringLiteral("eth0"));
        const QString own = eth0 ? QString::fromLatin1(eth0->HardwareAddress.toHex(':')) : QString();
        const QString client = MacColons(w.Udp().ClientId);
        for (QString &a : unitArgs)
            a.replace(QStringLiteral("{own}"), own).replace(QStringLiteral("{client}"), client);

        QTemporaryDir dir;
        QStringList args{QStringLiteral("--apply-delay"), QStringLiteral("100"), QStringLiteral("--refuse-delay"),
                         QStringLiteral("0")};
        if (exchange == Exchange::IpSetting) {
            const QString path = dir.filePath(QStringLiteral("unit.json"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(R"({"units": [{"ip": {"dhcp": false, "address": "192.168.1.20", "netmask": "255.255.255.0",
                                           "gateway": "192.168.1.1"}}]})");
            f.close();
            args << QStringLiteral("--config") << path;
        }
        CE2EUnit unit(args + unitArgs);
        QString error;
        QVERIFY2(unit.Start(&error), qPrintable(error));

        // The wizard came first: the faults name its MACs.
        QString why;
        QVERIFY2(w.OpenOnlyUnit(&why), qPrintable(why));
        w.LogIn();

        if (exchange != Exchange::IpSetting) {
            switch (outcome) {
            case Outcome::Success:
                QVERIFY(w.WaitForPage("TFrameSetupMethod"));
                QVERIFY(w.Messages().isEmpty());
                break;
            case Outcome::Message:
                QVERIFY(w.WaitForMessage(LoginFailed));
                QVERIFY(w.WaitForPage("TFramePassword"));
                QCOMPARE(w.Messages(), QStringList{LoginFailed});
                break;
            case Outcome::MessageOn:
                QVERIFY(w.WaitForMessage(LoginFailed));
                QVERIFY(w.WaitForPage("TFrameSetupMethod"));
                QCOMPARE(w.Messages(), QStringList{LoginFailed});
                break;
            }
        } else {
            QVERIFY(w.WaitForPage("TFrameSetupMethod"));
            QVERIFY(w.Messages().isEmpty());
            if (idleEnd)
                QVERIFY(unit.WaitForOutput(QStringLiteral("ended (idle)"), 10000));
            auto *method = w.Page<TFrameSetupMethod>();
            QVERIFY(method->RBtnSetIPDHCP->isChecked());
            QTest::mouseClick(method->BtnNext, Qt::LeftButton);
            switch (outcome) {
            case Outcome::Success:
                QVERIFY(E2E::WaitFor([] { return g_Var.IPSetupStep == 1; }, 20000));
                QVERIFY(w.Messages().isEmpty());
                QCOMPARE(g_Var.CurIPSettings.IP_MODE, 1);
                QCOMPARE(unit.State(UnitMac).value("ip").toObject().value("dhcp").toBool(), true);
                break;
            case Outcome::Message:
                QVERIFY(w.WaitForMessage(ConnectFailed, 20000));
                QVERIFY(w.WaitForPage("TFrameSetupMethod"));
                QCOMPARE(g_Var.IPSetupStep, 0);
                QCOMPARE(w.Messages(), QStringList{ConnectFailed});
                break;
            case Outcome::MessageOn:
                QVERIFY(w.WaitForMessage(ConnectFailed, 20000));
                QVERIFY(E2E::WaitFor([] { return g_Var.IPSetupStep == 1; }, 20000));
                QCOMPARE(w.Messages(), QStringList{ConnectFailed});
                break;
            }
        }
        // Late and doubled replies have arrived by now; none may start anything.
        E2E::WaitFor([] { return false; }, 300);
        QCOMPARE(w.Udp().State, 0);
        QCOMPARE(w.Messages().size(), outcome == Outcome::Success ? 0 : 1);
        if (logins >= 0)
            QCOMPARE(unit.Output().count(QStringLiteral("session opened")), logins);
    }
};

QTEST_MAIN(TestE2EFaults)
#include "tst_e2e_faults.moc"
