// The fault matrix of the wireless pages: the profile apply of an access
// point, the station profile of a bridge, the mode change, the site survey
// and WPS, each against swp-unit with an injected fault, on real sockets in
// the namespace bench, under the shrunken waits. Each row names the outcome
// the pages define for it; every wait here is bounded, and cleanup() checks
// that no window stayed open.

#include "e2eharness.h"
#include "wlwalk.h"

#include "../support/testshard.h"

#include "app/uglobalvar.h"
#include "pages/uframesetupmethod.h"
#include "protocol/uformudp.h"
#include "wireless/uframesetwlmethod.h"
#include "wireless/uframesitesurvey.h"
#include "wireless/uframewlmodesel.h"
#include "wireless/uframewpsmethod.h"
#include "wireless/usurveylist.h"

#include <QFile>
#include <QJsonObject>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>

namespace {

const QString ConnectFailed = QStringLiteral("Unable to connect to the device.");
const QString OtherMac = QStringLiteral("second-mac:02:50:43:00:00:09");

enum class Exchange {
    WlSetting, // an access point's profile applied from the confirmation page
    Station,   // a bridge's station profile for a surveyed network
    Mode,      // access point to bridge on the operating mode page
    Survey,    // a bridge's site survey
    Wps,       // WPS by push button on an access point
};

enum class Outcome {
    Success,   // the next page, no message (survey: the list as given)
    Message,   // "Unable to connect to the device."; the page stays
    MessageOn, // test mode: the message, then the next page
};

// The program's waits and the unit's delays of the table shrink together,
// so every row keeps its order of events; Stretch sets how far. At a
// twentieth of the real waits a busy machine (the sanitizer build beside
// other builds) could miss a 250 ms login or a 350 ms survey that has no
// retry, and a row failed by timing alone; at a tenth the shortest wait is
// half a second.
constexpr int Stretch = 2;
constexpr double FaultWaitScale = 0.05 * Stretch;

// A fault of the unit, with its delay (delay:MS) stretched as the waits are.
QStringList Fault(const QString &text)
{
    static const QRegularExpression delay(QStringLiteral("^delay:(\\d+)"));
    QString stretched = text;
    if (const auto m = delay.match(text); m.hasMatch())
        stretched.replace(0, m.capturedLength(), QStringLiteral("delay:%1").arg(m.captured(1).toInt() * Stretch));
    return QStringList{QStringLiteral("--fault"), stretched};
}

using WlWalk::Survey;

bool Bridge(Exchange e)
{
    return e == Exchange::Station || e == Exchange::Survey;
}

// The page a row ends on when it succeeds.
const char *NextPage(Exchange e)
{
    return e == Exchange::Mode ? "TFrameSiteSurvey" : "TFrameSuccess";
}

// The page that runs the exchange.
const char *OwnPage(Exchange e)
{
    switch (e) {
    case Exchange::WlSetting:
    case Exchange::Station:
        return "TFrameWlProfile";
    case Exchange::Mode:
        return "TFrameWlModeSel";
    case Exchange::Survey:
        return "TFrameSiteSurvey";
    case Exchange::Wps:
        return "TFrameWPSMethod";
    }
    return "";
}

int SurveyRows(CE2EWizard &w)
{
    auto *page = w.Page<TFrameSiteSurvey>();
    return page ? page->SurveyList->topLevelItemCount() : -1;
}

bool SurveyDone(CE2EWizard &w)
{
    auto *page = w.Page<TFrameSiteSurvey>();
    return page && page->BtnRefresh->isEnabled() && page->BtnWPS->isEnabled();
}

} // namespace

Q_DECLARE_METATYPE(Exchange)
Q_DECLARE_METATYPE(Outcome)

class TestE2EWlFaults : public QObject
{
    Q_OBJECT

    // From the setup method page to the page that runs the exchange, up to
    // the click that starts it.
    static bool WalkTo(CE2EWizard &w, Exchange exchange)
    {
        auto *method = w.Page<TFrameSetupMethod>();
        switch (exchange) {
        case Exchange::WlSetting: {
            QTest::mouseClick(method->BtnNext, Qt::LeftButton);
            if (!w.WaitForPage("TFrameSetWlMethod"))
                return false;
            QTest::mouseClick(w.Page<TFrameSetWlMethod>()->BtnNext, Qt::LeftButton);
            return w.WaitForPage("TFrameWlProfile")
                && WlWalk::FillProfile(w.Page<TFrameWlProfile>(), QStringLiteral("e2e-net"), 0, QString());
        }
        case Exchange::Station: {
            QTest::mouseClick(method->BtnBack, Qt::LeftButton);
            if (!w.WaitForPage("TFrameSiteSurvey") || !E2E::WaitFor([&] { return SurveyDone(w); }, 10000)
                || SurveyRows(w) == 0)
                return false;
            TSurveyListView *list = w.Page<TFrameSiteSurvey>()->SurveyList;
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
            QTest::mouseClick(w.Page<TFrameSiteSurvey>()->BtnNext, Qt::LeftButton);
            return w.WaitForPage("TFrameWlProfile")
                && WlWalk::FillProfile(w.Page<TFrameWlProfile>(), QStringLiteral("home"), -1,
                                       QStringLiteral("station secret"));
        }
        case Exchange::Mode:
            QTest::mouseClick(method->BtnBack, Qt::LeftButton);
            if (!w.WaitForPage("TFrameWlModeSel"))
                return false;
            WlWalk::Click(w.Page<TFrameWlModeSel>()->RBtnWirelessBridge);
            return true;
        case Exchange::Survey:
            return true;
        case Exchange::Wps: {
            QTest::mouseClick(method->BtnNext, Qt::LeftButton);
            if (!w.WaitForPage("TFrameSetWlMethod"))
                return false;
            auto *setMethod = w.Page<TFrameSetWlMethod>();
            WlWalk::Click(setMethod->RBtnWPS);
            QTest::mouseClick(setMethod->BtnNext, Qt::LeftButton);
            return w.WaitForPage("TFrameWPSMethod");
        }
        }
        return false;
    }

    // The click that starts the exchange.
    static void Run(CE2EWizard &w, Exchange exchange)
    {
        switch (exchange) {
        case Exchange::WlSetting:
        case Exchange::Station:
            QTest::mouseClick(w.Page<TFrameWlProfile>()->FrameWlProfConfirm1->BtnNext, Qt::LeftButton);
            break;
        case Exchange::Mode:
            QTest::mouseClick(w.Page<TFrameWlModeSel>()->BtnNext, Qt::LeftButton);
            break;
        case Exchange::Survey:
            QTest::mouseClick(w.Page<TFrameSetupMethod>()->BtnBack, Qt::LeftButton);
            break;
        case Exchange::Wps:
            QTest::mouseClick(w.Page<TFrameWPSMethod>()->BtnNext, Qt::LeftButton);
            break;
        }
    }

    // What the unit kept after a successful exchange.
    static void CheckUnit(CE2EUnit &unit, Exchange exchange)
    {
        const QJsonObject state = unit.State();
        switch (exchange) {
        case Exchange::WlSetting:
            QCOMPARE(state.value(QLatin1String("wireless")).toObject().value(QLatin1String("ssid")).toString(),
                     QStringLiteral("e2e-net"));
            break;
        case Exchange::Station:
            QCOMPARE(state.value(QLatin1String("station")).toObject().value(QLatin1String("ssid")).toString(),
                     QStringLiteral("home"));
            break;
        case Exchange::Mode:
            QCOMPARE(state.value(QLatin1String("mode")).toString(), QStringLiteral("bridge"));
            QCOMPARE(g_Var.DeviceMode, DEVICE_WBRIDGE);
            break;
        case Exchange::Survey:
            break;
        case Exchange::Wps:
            QVERIFY(unit.Output().contains(QStringLiteral("WPS push button started")));
            break;
        }
    }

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
        QTest::addColumn<QStringList>("unitArgs");
        QTest::addColumn<bool>("testMode");
        QTest::addColumn<bool>("idleEnd"); // wait before the last click until the unit ends the session
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<int>("logins"); // sessions the unit opened; -1: not counted
        // Survey rows: rows listed at first and after a click on Refresh.
        QTest::addColumn<QList<int>>("rows");

        const auto fault = [](const QString &text) { return Fault(text); };
        const auto idle = [](const QStringList &more = {}) {
            return QStringList{QStringLiteral("--idle-timeout"), QString::number(400 * Stretch)} + more;
        };
        const QStringList port{QStringLiteral("--session-port"), QStringLiteral("6000")};
        const Outcome ok = Outcome::Success, msg = Outcome::Message, on = Outcome::MessageOn;
        const QList<int> none;

        // A profile apply (and a station profile the same way): a time-out is
        // retried once through a fresh logout and login; the configuration
        // read back after the unit accepted it ends the apply.
        const struct
        {
            Exchange e;
            const char *name;
            const char *op;
            int readsBefore; // configuration reads before the read-back
        } applies[] = {{Exchange::WlSetting, "wireless setting", "set-config", 1},
                       {Exchange::Station, "station setting", "station-set-config", 1}};
        for (const auto &a : applies) {
            const QString op = QLatin1Char('@') + QLatin1String(a.op);
            const auto row = [&](const char *what) -> QTestData & {
                return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(a.name), QLatin1String(what))));
            };
            row("first reply lost") << a.e << fault("drop-first:1" + op) << false << false << ok << 2 << none;
            row("every reply lost") << a.e << fault("drop-all" + op) << false << false << msg << 2 << none;
            row("every reply lost, test mode") << a.e << fault("drop-all" + op) << true << false << on << 2 << none;
            // Late past the first time-out, the reply answers the retry's request.
            row("reply past one time-out") << a.e << fault("delay:2000" + op) << false << false << ok << 2 << none;
            row("reply past both time-outs") << a.e << fault("delay:3500" + op) << false << false << msg << 2 << none;
            row("reply twice") << a.e << fault("twice" + op) << false << false << ok << 1 << none;
            row("refused") << a.e << fault("refuse" + op) << false << false << msg << 1 << none;
            row("reply from another unit") << a.e << fault(OtherMac + op) << false << false << msg << 2 << none;
            row("check 1, short") << a.e << fault("malformed:short" + op) << false << false << msg << 2 << none;
            row("check 7, total length") << a.e << fault("malformed:length" + op) << false << false << msg << 2 << none;
            // The walk stops before RESULT: a result of 0, a refusal.
            row("TLV past the payload") << a.e << fault("malformed:tlv" + op) << false << false << msg << 1 << none;
            row("read-back lost")
                << a.e << fault(QStringLiteral("drop-after:%1@get-config").arg(a.readsBefore)) << false << false
                << msg << 1 << none;
            row("session ended while the user waits") << a.e << idle() << false << true << ok << 2 << none;
            row("session ended, event lost") << a.e << idle(fault("drop-all@6")) << false << true << ok << 2 << none;
            row("session port changed") << a.e << port << false << false << ok << 1 << none;
        }
        QTest::newRow("wireless setting: check 2, magic")
            << Exchange::WlSetting << fault("malformed:magic@set-config") << false << false << msg << 2 << none;
        QTest::newRow("wireless setting: check 3, version")
            << Exchange::WlSetting << fault("malformed:version@set-config") << false << false << msg << 2 << none;

        // The mode change: a time-out is retried once by a login without a
        // logout; the unit restarts before it answers.
        const Exchange M = Exchange::Mode;
        QTest::newRow("mode: first reply lost") << M << fault("drop-first:1@set-config") << false << false << ok << 2 << none;
        QTest::newRow("mode: every reply lost") << M << fault("drop-all@set-config") << false << false << msg << 2 << none;
        QTest::newRow("mode: every reply lost, test mode") << M << fault("drop-all@set-config") << true << false << on << 2 << none;
        QTest::newRow("mode: reply past one time-out") << M << fault("delay:1800@set-config") << false << false << ok << 2 << none;
        QTest::newRow("mode: reply past both time-outs") << M << fault("delay:3200@set-config") << false << false << msg << 2 << none;
        QTest::newRow("mode: reply twice") << M << fault("twice@set-config") << false << false << ok << 1 << none;
        QTest::newRow("mode: refused") << M << fault("refuse@set-config") << false << false << msg << 1 << none;
        QTest::newRow("mode: reply from another unit") << M << fault(OtherMac + "@set-config") << false << false << msg << 2 << none;
        QTest::newRow("mode: TLV past the payload") << M << fault("malformed:tlv@set-config") << false << false << msg << 1 << none;
        // The login's read comes first (coming back to the page reads no mode).
        QTest::newRow("mode: read-back lost") << M << fault("drop-after:1@get-config") << false << false << msg << 1 << none;
        QTest::newRow("mode: session ended while the user waits") << M << idle() << false << true << ok << 2 << none;
        QTest::newRow("mode: session port changed") << M << port << false << false << ok << 1 << none;

        // The survey has no retry: without a reply in time the list shows
        // what the engine holds and the session is let go; the next Refresh
        // logs in and surveys again.
        const Exchange S = Exchange::Survey;
        QTest::newRow("survey: first reply lost") << S << fault("drop-first:1@site-survey") << false << false << ok << 2 << QList<int>{0, 3};
        QTest::newRow("survey: every reply lost") << S << fault("drop-all@site-survey") << false << false << ok << 2 << QList<int>{0, 0};
        QTest::newRow("survey: reply past the time-out") << S << fault("delay:2000@site-survey") << false << false << ok << 2 << QList<int>{0, 0};
        QTest::newRow("survey: reply twice") << S << fault("twice@site-survey") << false << false << ok << 1 << QList<int>{3, 3};
        QTest::newRow("survey: reply from another unit") << S << fault(OtherMac + "@site-survey") << false << false << ok << 2 << QList<int>{0, 0};
        QTest::newRow("survey: check 1, short") << S << fault("malformed:short@site-survey") << false << false << ok << 2 << QList<int>{0, 0};
        // The reply is whole entries; a piece of one more at its end is left out.
        QTest::newRow("survey: a partial entry at the end") << S << fault("malformed:tlv@site-survey") << false << false << ok << 1 << QList<int>{3, 3};
        // Logged out by the unit's event, the page logs in before it surveys.
        QTest::newRow("survey: session ended while the user waits") << S << idle() << false << true << ok << 2 << QList<int>{3, 3};
        // Without the event the survey goes unanswered: an empty list, and
        // Refresh logs in afresh.
        QTest::newRow("survey: session ended, event lost") << S << idle(fault("drop-all@6")) << false << true << ok << 2 << QList<int>{0, 3};
        QTest::newRow("survey: session port changed") << S << port << false << false << ok << 1 << QList<int>{3, 3};

        // WPS: the request is retried once through a logout and login; then
        // the unit's status events decide, within the time limit.
        const Exchange W = Exchange::Wps;
        QTest::newRow("wps: first reply lost") << W << fault("drop-first:1@set-config") << false << false << ok << 2 << none;
        QTest::newRow("wps: every reply lost") << W << fault("drop-all@set-config") << false << false << msg << 2 << none;
        QTest::newRow("wps: every reply lost, test mode") << W << fault("drop-all@set-config") << true << false << on << 2 << none;
        QTest::newRow("wps: reply past both time-outs") << W << fault("delay:1500@set-config") << false << false << msg << 2 << none;
        QTest::newRow("wps: reply twice") << W << fault("twice@set-config") << false << false << ok << 1 << none;
        QTest::newRow("wps: refused") << W << fault("refuse@set-config") << false << false << msg << 1 << none;
        QTest::newRow("wps: reply from another unit") << W << fault(OtherMac + "@set-config") << false << false << msg << 2 << none;
        QTest::newRow("wps: check 7, total length") << W << fault("malformed:length@set-config") << false << false << msg << 2 << none;
        // No status ever arrives: the time limit ends the run.
        QTest::newRow("wps: status events lost") << W << fault("drop-all@6") << false << false << msg << 1 << none;
        QTest::newRow("wps: read-back lost") << W << fault("drop-after:1@get-config") << false << false << msg << 1 << none;
        QTest::newRow("wps: session port changed") << W << port << false << false << ok << 1 << none;
    }

    void matrix()
    {
        QFETCH(Exchange, exchange);
        QFETCH(QStringList, unitArgs);
        QFETCH(bool, testMode);
        QFETCH(bool, idleEnd);
        QFETCH(Outcome, outcome);
        QFETCH(int, logins);
        QFETCH(QList<int>, rows);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("unit.json"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(R"({"units": [{"mode": ")" + QByteArray(Bridge(exchange) ? "bridge" : "ap") + R"(", )" + Survey
                    + "}]}");
        }
        CE2EUnit unit(QStringList{QStringLiteral("--config"), path, QStringLiteral("--apply-delay"),
                                  QStringLiteral("100"), QStringLiteral("--refuse-delay"), QStringLiteral("0")}
                      + unitArgs);
        QString error;
        QVERIFY2(unit.Start(&error), qPrintable(error));
        const auto showUnit = qScopeGuard([&] {
            if (QTest::currentTestFailed())
                qWarning("swp-unit said:\n%s", qPrintable(unit.Output()));
        });

        // The delays of the table are chosen against waits at a twentieth of
        // their real length (login 250 ms, settings 1600 ms, mode 1400 ms,
        // survey 350 ms, WPS request 500 ms, configuration read 750 ms); both
        // run Stretch times that.
        CE2EWizard w(testMode ? QByteArray("NonWorking=1\n") : QByteArray(), FaultWaitScale);
        QVERIFY2(w.OpenOnlyUnit(&error), qPrintable(error));
        w.LogIn();
        QVERIFY(w.WaitForPage("TFrameSetupMethod"));
        QVERIFY(w.Messages().isEmpty());
        QVERIFY(WalkTo(w, exchange));
        if (idleEnd) {
            QVERIFY(unit.WaitForOutput(QStringLiteral("ended (idle)"), 10000));
            // The unit prints before it sends its event: the click waits until
            // the engine has taken the event (when the row lets it arrive),
            // not for a time that a busy machine may overrun.
            if (!unitArgs.contains(QStringLiteral("drop-all@6")))
                QVERIFY(E2E::WaitFor([&] { return !w.Udp().LoggedIn; }, 10000));
        }
        Run(w, exchange);

        QStringList expectedMessages;
        if (outcome != Outcome::Success)
            expectedMessages << ConnectFailed;
        if (exchange == Exchange::Survey) {
            QVERIFY(w.WaitForPage("TFrameSiteSurvey"));
            QVERIFY(E2E::WaitFor([&] { return SurveyDone(w); }, 10000));
            QCOMPARE(SurveyRows(w), rows.at(0));
            QTest::mouseClick(w.Page<TFrameSiteSurvey>()->BtnRefresh, Qt::LeftButton);
            QVERIFY(E2E::WaitFor([&] { return SurveyDone(w); }, 10000));
            QCOMPARE(SurveyRows(w), rows.at(1));
            QVERIFY(w.Messages().isEmpty());
        } else {
            switch (outcome) {
            case Outcome::Success:
                QVERIFY(w.WaitForPage(NextPage(exchange), 30000));
                QVERIFY(w.Messages().isEmpty());
                CheckUnit(unit, exchange);
                break;
            case Outcome::Message:
                QVERIFY(w.WaitForMessage(ConnectFailed, 30000));
                QVERIFY(w.WaitForPage(OwnPage(exchange)));
                if (exchange == Exchange::Mode) {
                    // The unit's mode is kept, the choice stays on screen.
                    QCOMPARE(g_Var.DeviceMode, DEVICE_AP);
                    QVERIFY(w.Page<TFrameWlModeSel>()->RBtnWirelessBridge->isChecked());
                    // A unit that refuses every time: Next asks it again and
                    // fails again; the survey is never reached in a mode the
                    // unit does not have.
                    if (unitArgs.last().startsWith(QLatin1String("refuse"))
                        || unitArgs.last().startsWith(QLatin1String("malformed:tlv"))) {
                        static const QRegularExpression setRequest(QStringLiteral("<- [^\n]*: OP_SET_CONFIG \\(4\\)"));
                        const qsizetype sent = unit.Output().count(setRequest);
                        QTest::mouseClick(w.Page<TFrameWlModeSel>()->BtnNext, Qt::LeftButton);
                        QVERIFY(E2E::WaitFor([&] { return w.Messages().size() == 2; }, 30000));
                        QVERIFY(w.WaitForPage(OwnPage(exchange)));
                        QVERIFY(E2E::WaitFor([&] { return unit.Output().count(setRequest) > sent; }, 10000));
                        QCOMPARE(g_Var.DeviceMode, DEVICE_AP);
                        expectedMessages << ConnectFailed;
                    }
                }
                break;
            case Outcome::MessageOn:
                QVERIFY(w.WaitForMessage(ConnectFailed, 30000));
                QVERIFY(w.WaitForPage(NextPage(exchange)));
                break;
            }
        }
        // Late and doubled replies have arrived by now; none may start anything.
        E2E::WaitFor([] { return false; }, 300);
        QCOMPARE(w.Udp().State, 0);
        QCOMPARE(w.Messages(), expectedMessages);
        if (logins >= 0)
            QCOMPARE(unit.Output().count(QStringLiteral("session opened")), logins);
    }
};

QTEST_MAIN(TestE2EWlFaults)
#include "tst_e2e_wlfaults.moc"
