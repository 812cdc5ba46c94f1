/*
 * Drives the wizard's WPS page, TFrameWPSMethod, through a WizardBench that holds the main form, a
 * scripted unit, the log and the captured message boxes. Each test checks what the page shows,
 * which requests it sends and where the wizard goes next. init builds a fresh bench for every test
 * and routes the page's tick clock to the member now, so a test moves time by adding to it instead
 * of waiting. Unit behaviour is set per test by replacing entries in b->Unit->Answers, and later
 * status events are scheduled as single-shot timers on the unit. The survey window is modal, so
 * WhenSurveyListed arms a polling timer before the click that opens it and does its clicks from
 * inside that modal run.
 */
#include "wltestbench.h"

#include "controls/utrifacebtn.h"
#include "wireless/uformwpssurvey.h"
#include "wireless/uframewpsmethod.h"
#include "wireless/uframewpssitesurvey.h"
#include "wireless/usurveylist.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <functional>

namespace {
// Runs act on the WPS survey window once it is up and lists two rows or
// more; the driver's ticks look for it while the window runs modally.
void WhenSurveyListed(QTimer &driver, const std::function<void(TFormWPSSurvey *, TSurveyListView *)> &act)
{
    // driver is captured by reference, so the QTimer must outlive every tick. act is copied into
    // the handler.
    QObject::connect(&driver, &QTimer::timeout, [&driver, act] {
        auto *w = qobject_cast<TFormWPSSurvey *>(QApplication::activeModalWidget());
        // A tick that finds no survey window, or fewer than two rows, returns and waits for the
        // next tick.
        if (!w || w->FrameWPSSiteSurvey1->SurveyList->topLevelItemCount() < 2)
            return;
        // The timer is stopped before act runs, so act runs only once per start() even while its
        // clicks are still being handled.
        driver.stop();
        act(w, w->FrameWPSSiteSurvey1->SurveyList);
    });
}

// What the unit does after it accepted a WPS request: status events, each
// after its delay in milliseconds.
struct WpsScript
{
    // The first status is sent 20 ms after the answer and each later one 20 ms after the one
    // before. For {3, 10, 34} that is 20, 40 and 60 ms.
    QList<int> Statuses;
    bool Lost = false; // the first request gets no answer
    bool Early = false; // a "Configured" status arrives before the answer
};
} // namespace
// This registration lets WpsScript be used as a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(WpsScript)

// Status values of the unit's WPS events.
constexpr int WpsIdle = 1;
constexpr int WpsFail = 2;
constexpr int WpsStart = 3;

// The WPS page in the wizard window against the stand-in unit.
class TestWPSMethod : public QObject
{
    Q_OBJECT

    std::unique_ptr<WizardBench> b;
    // Placeholder page that the tests compare with CurrentPage() to tell whether a run succeeded.
    TFrameBase *success = nullptr;
    // Clock value handed to the page through TickCount. Tests add to it to jump past or inside the
    // start window without waiting.
    std::uint32_t now = 1000000;

    // The mode is stored in g_Var before the page is shown, because the entry test expects the
    // texts and layout to follow it.
    TFrameWPSMethod *Enter(int mode)
    {
        g_Var.DeviceMode = mode;
        return b->Show<TFrameWPSMethod>(TFormMain::pgWPSMethod);
    }

private slots:
    void init()
    {
        b = std::make_unique<WizardBench>();
        // Placeholders stand in for the pages that the WPS page can switch to.
        success = b->Placeholder(TFormMain::pgSuccess, "FakeSuccess");
        b->Placeholder(TFormMain::pgSiteSurvey, "FakeSiteSurvey");
        b->Placeholder(TFormMain::pgSetWlMethod, "FakeSetWlMethod");
        auto *page = qobject_cast<TFrameWPSMethod *>(b->Form->Page(TFormMain::pgWPSMethod));
        // The delays before the read-back after Idle and after Configured are set to 5 ms, so that
        // step of each run finishes quickly.
        page->IdleReadBackMs = 5;
        page->ConfiguredReadBackMs = 5;
        // TickCount is replaced in every init, so each test's page reads this test's now.
        TFrameWPSMethod::TickCount = [this] { return now; };
    }

    void cleanup()
    {
        b.reset();
        // A survey window or message box left open by a test makes it fail here.
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void entry_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("ssidCaption");
        QTest::addColumn<QString>("pinCaption");
        QTest::addColumn<QString>("message");
        QTest::newRow("access point") << DEVICE_AP << "Wireless Device SSID:" << "Wireless Device PIN:" << "ap msg";
        QTest::newRow("bridge") << DEVICE_WBRIDGE << "AP SSID:" << "Device PIN:" << "bridge msg";
    }

    // Forward entry: push button preselected, the mode's texts and layout;
    // in bridge mode the unit's own PIN is read and shown.
    void entry()
    {
        QFETCH(int, mode);
        QFETCH(QString, ssidCaption);
        QFETCH(QString, pinCaption);
        QFETCH(QString, message);
        // Configure supplies the two messages under [String]. The entry rows expect each mode to
        // show its own message.
        b->Configure("[String]\nWPSMethod_AP_MODE_MSG=ap msg\nWPSMethod_BRIDGE_MODE_MSG=bridge msg\n");
        b->LogIn();
        // Only bridge mode copies this name into EdtSSID. In AP mode EdtSSID stays empty.
        g_Var.SelectedAP.Ssid = "picked";
        TFrameWPSMethod *page = Enter(mode);
        QVERIFY(page->RBtnPBC->isChecked());
        QVERIFY(page->BtnNext->isEnabled());
        QVERIFY(!page->EdtPIN->isEnabled());
        QCOMPARE(page->LbSSID->text(), ssidCaption);
        QCOMPARE(page->LbDevPIN->text(), pinCaption);
        QCOMPARE(page->LbWPSMethodMsg->text(), message);
        QCOMPARE(page->LbPBCInfo->text(), QString());
        // Positions are checked relative to the PIN radio button. In AP mode EdtPIN sits 23 px
        // below it; in bridge mode it sits 46 px below, and LbDevPINCode takes its old spot.
        const int p = page->RBtnPIN->y();
        if (mode == DEVICE_AP) {
            QVERIFY(page->EdtPIN->isVisible());
            QVERIFY(!page->EdtSSID->isVisible());
            QVERIFY(!page->LbDevPINCode->isVisible());
            QCOMPARE(page->EdtPIN->y(), p + 23);
            QCOMPARE(page->LbPINInfo->y(), p + 46);
            QCOMPARE(page->EdtSSID->text(), QString());
            // After 20 ms there are still no requests, which shows that AP entry reads nothing
            // from the unit.
            QTest::qWait(20);
            QVERIFY(b->Unit->Requests.isEmpty());
            return;
        }
        QVERIFY(!page->EdtPIN->isVisible());
        QVERIFY(page->EdtSSID->isVisible());
        QCOMPARE(page->EdtSSID->text(), QStringLiteral("picked"));
        QCOMPARE(page->LbDevPINCode->pos(), page->EdtPIN->pos());
        QCOMPARE(page->EdtPIN->y(), p + 46);
        QCOMPARE(page->BtnSelect->y(), p + 41);
        // The PIN arrives from an asynchronous station-config read, hence the QTRY. The same value
        // also fills EdtPIN.
        QTRY_COMPARE(page->LbDevPINCode->text(), QStringLiteral("12345670"));
        QCOMPARE(page->EdtPIN->text(), QStringLiteral("12345670"));
        QCOMPARE(b->Unit->Opcodes(), QList<std::uint8_t>{OP_STATION_GET_CONFIG});
    }

    // The update rule: Connect waits for exactly eight digits (and, in bridge
    // mode, a network name); letters cannot be typed; an unanswered PIN read
    // leaves the dots.
    void updateRule()
    {
        b->LogIn();
        TFrameWPSMethod *page = Enter(DEVICE_AP);
        QTest::mouseClick(page->RBtnPIN, Qt::LeftButton, {}, QPoint(5, 9));
        QVERIFY(page->EdtPIN->isEnabled());
        QVERIFY(!page->BtnNext->isEnabled());
        // The letters are dropped, leaving seven digits, so Connect stays off.
        QTest::keyClicks(page->EdtPIN, QStringLiteral("12a34b567"));
        QCOMPARE(page->EdtPIN->text(), QStringLiteral("1234567"));
        QVERIFY(!page->BtnNext->isEnabled());
        // Only the 8 is kept, because the field stops at eight digits. That gives 12345678, and
        // Connect turns on.
        QTest::keyClicks(page->EdtPIN, QStringLiteral("89"));
        QCOMPARE(page->EdtPIN->text(), QStringLiteral("12345678"));
        QVERIFY(page->BtnNext->isEnabled());
        QTest::mouseClick(page->RBtnPBC, Qt::LeftButton, {}, QPoint(5, 9));
        QVERIFY(!page->EdtPIN->isEnabled());

        // Leaving for the success page makes the next Enter a fresh forward entry.
        b->Form->SwitchPage(success, DIR_BACKWARD, 0);
        // The station-config read gets no answer, so the bridge entry below must give up on it.
        b->Unit->Answers[OP_STATION_GET_CONFIG] = FakeUnit::Lose;
        page = Enter(DEVICE_WBRIDGE);
        // The engine's wait timer stops once the unanswered read has been given up.
        QTRY_VERIFY(!b->Engine->TimerWait.isActive());
        b->Settle();
        QCOMPARE(page->LbDevPINCode->text(), QStringLiteral("................"));
        QCOMPARE(page->EdtPIN->text(), QString());
        QTest::mouseClick(page->RBtnPIN, Qt::LeftButton, {}, QPoint(5, 9));
        QVERIFY(!page->BtnNext->isEnabled());
        // The messages behind a Connect that slips through anyway.
        page->BtnNextClick();
        page->EdtPIN->setText(QStringLiteral("12345670"));
        page->EdtSSID->clear();
        page->BtnNextClick();
        // The first click fails on the empty PIN. The second has a valid PIN but a cleared SSID.
        QCOMPARE(b->Boxes.Texts, (QStringList{"Invalid PIN Code", "Invalid SSID"}));
        // The single request is the lost PIN read. Neither rejected click sent anything.
        QVERIFY(b->Unit->Requests.size() == 1);
    }

    void connect_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("pin");
        QTest::addColumn<WpsScript>("script");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QList<std::uint8_t>>("opcodes");
        QTest::addColumn<bool>("succeeds");
        // Short names keep the expected opcode lists on one row. For example, {S, O, L, S, G}
        // means set, logout, login, set again, then read back.
        const std::uint8_t S = OP_SET_CONFIG, G = OP_GET_CONFIG, L = OP_LOGIN, O = OP_LOGOUT;
        using Q = QList<std::uint8_t>;
        const QByteArray pbc = QByteArray::fromHex("6b00");
        const QByteArray apPin = TlvText(Tlv::WL_WPS_PIN, "00001234");
        const QByteArray bridgePin = TlvText(Tlv::WL_WPS_PIN, "join-me");
        // AP push button gets statuses 3 at 20 ms, 10 at 40 ms and 34 at 60 ms. It expects the set
        // request, one read-back, and the success page.
        QTest::newRow("ap push button, configured") << DEVICE_AP << false << WpsScript{{3, 10, 34}} << pbc
                                                    << Q{S, G} << true;
        QTest::newRow("ap pin, configured") << DEVICE_AP << true << WpsScript{{3, 34}} << apPin << Q{S, G} << true;
        QTest::newRow("bridge push button, configured: no read-back")
            << DEVICE_WBRIDGE << false << WpsScript{{3, 34}} << pbc << Q{S} << true;
        QTest::newRow("bridge pin, idle soon after start")
            << DEVICE_WBRIDGE << true << WpsScript{{3, 1}} << bridgePin << Q{S, G} << true;
        // A failure status after the start ends the run with no read-back.
        QTest::newRow("failure status") << DEVICE_AP << false << WpsScript{{3, 2}} << pbc << Q{S} << false;
        QTest::newRow("idle without a start") << DEVICE_AP << false << WpsScript{{1}} << pbc << Q{S} << false;
        QTest::newRow("no end status: time limit") << DEVICE_AP << false << WpsScript{{3, 35}} << pbc << Q{S}
                                                   << false;
        // The first set request goes unanswered. The page logs out, logs in and sends it again,
        // and the retried run then succeeds.
        QTest::newRow("lost once, retried after a login")
            << DEVICE_AP << false << WpsScript{{3, 34}, true} << pbc << Q{S, O, L, S, G} << true;
        // The 34 sent before the answer is ignored, so only the following 2 counts and the run
        // fails.
        QTest::newRow("early status ignored") << DEVICE_AP << false << WpsScript{{2}, false, true} << pbc << Q{S}
                                              << false;
    }

    // Connect: the request, the status events, the read-back and where the
    // wizard goes.
    void connect()
    {
        QFETCH(int, mode);
        QFETCH(bool, pin);
        QFETCH(WpsScript, script);
        QFETCH(QByteArray, request);
        QFETCH(QList<std::uint8_t>, opcodes);
        QFETCH(bool, succeeds);
        b->LogIn();
        g_Var.SelectedAP.Ssid = "join-me";
        TFrameWPSMethod *page = Enter(mode);
        // With this limit, a run that gets no end status finishes within Settle.
        page->TimeLimitMs = 300;
        QTRY_VERIFY(!b->Engine->TimerWait.isActive()); // the bridge's PIN read
        b->Settle();
        // The list is cleared so the opcode check below sees only the traffic caused by Connect.
        b->Unit->Requests.clear();
        if (pin) {
            QTest::mouseClick(page->RBtnPIN, Qt::LeftButton, {}, QPoint(5, 9));
            page->EdtPIN->setText(QStringLiteral("00001234"));
        }
        // The flag sits in shared storage because the lambda's captures are copies. This way the
        // first call can clear it and the retried request gets an answer.
        auto lost = std::make_shared<bool>(script.Lost);
        FakeUnit *unit = b->Unit.get();
        // this is captured so that a scheduled Idle can move now forward.
        b->Unit->Answers[OP_SET_CONFIG] = [unit, lost, script, this](const UnitRequest &r) -> std::optional<QByteArray> {
            if (*lost) {
                *lost = false;
                return std::nullopt;
            }
            // This status is sent before the answer to the set request, while the run is not yet
            // accepted.
            if (script.Early)
                unit->WpsStatus(34);
            // The first scheduled status fires 20 ms after this answer.
            int delay = 20;
            for (int status : script.Statuses) {
                QTimer::singleShot(delay, unit, [unit, status, this] {
                    if (status == 1) {
                        // The start reaches the page first, also when a
                        // stalled loop fires both timers in one pass.
                        QCoreApplication::sendPostedEvents();
                        now += CWpsCourse::StartWindowMs; // just inside the window
                    }
                    unit->WpsStatus(status);
                });
                delay += 20;
            }
            // The answer is returned at once; the statuses follow later from the timers.
            return FakeUnit::Ok(r);
        };
        QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        b->Settle();
        QCOMPARE(b->Unit->Opcodes(), opcodes);
        // When the run ends with a read-back, the set request is the second-to-last one. In {S, O,
        // L, S, G}, index 5 - 2 = 3 is the retried set request.
        QCOMPARE(b->Unit->Requests.constLast().Opcode == OP_GET_CONFIG ? b->Unit->Requests.at(opcodes.size() - 2).Payload
                                                                       : b->Unit->Requests.constLast().Payload,
                 request);
        // WPSMethod ends as 0 for a PIN run and 1 for a push-button run.
        QCOMPARE(g_Var.WPSMethod, pin ? 0 : 1);
        // Whatever the outcome, the time-limit timer is stopped and status events are disarmed.
        QVERIFY(!page->TimerTimerout->isActive());
        QVERIFY(!page->EventsArmed());
        if (script.Early)
            QVERIFY(b->Log.Lines().contains("TFrameWPSMethod::WndProc ignore UM_UDP_EVENT 150, 34"));
        if (script.Statuses.contains(35))
            QVERIFY(b->Log.Lines().contains("TFrameWPSMethod::TimerTimeroutTimer"));
        // The start must be logged whenever the script contains a 3.
        QVERIFY(b->Log.Lines().contains("TFrameWPSMethod::RecvWPSStatus 3=Start WSC Process")
                || !script.Statuses.contains(3));
        if (succeeds) {
            QVERIFY(b->Boxes.Texts.isEmpty());
            QCOMPARE(b->Form->CurrentPage(), success);
        } else {
            // A failed run shows one message box and stays on the WPS page.
            QCOMPARE(b->Boxes.Texts, QStringList{"Unable to connect to the device."});
            QCOMPARE(b->Form->CurrentPage(), page);
        }
    }

    // An "Idle" more than 100 s after the last start fails at once.
    void idleTooLate()
    {
        b->LogIn();
        TFrameWPSMethod *page = Enter(DEVICE_AP);
        FakeUnit *unit = b->Unit.get();
        b->Unit->Answers[OP_SET_CONFIG] = [unit, this](const UnitRequest &r) -> std::optional<QByteArray> {
            // The start arrives at 20 ms, and the Idle follows at 40 ms.
            QTimer::singleShot(20, unit, [unit] { unit->WpsStatus(3); });
            QTimer::singleShot(40, unit, [unit, this] {
                QCoreApplication::sendPostedEvents(); // the start first, as above
                // The clock is moved one past the start window, so this Idle counts as late.
                now += CWpsCourse::StartWindowMs + 1;
                unit->WpsStatus(1);
            });
            return FakeUnit::Ok(r);
        };
        QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        b->Settle();
        // Only the set request was sent, because a late Idle fails the run without a read-back.
        QCOMPARE(b->Unit->Opcodes(), QList<std::uint8_t>{OP_SET_CONFIG});
        QCOMPARE(b->Boxes.Texts, QStringList{"Unable to connect to the device."});
    }

    // Each Connect is a run of its own: after a run that saw the start and
    // then failed, a unit that only reports "Idle" is no success.
    void startOfAnEarlierRunDoesNotCount()
    {
        b->LogIn();
        TFrameWPSMethod *page = Enter(DEVICE_AP);
        page->TimeLimitMs = 300;
        FakeUnit *unit = b->Unit.get();
        // The statuses are held in shared storage so the second Connect below can change what the
        // same Answers entry schedules.
        auto statuses = std::make_shared<QList<int>>(QList<int>{WpsStart, WpsFail});
        b->Unit->Answers[OP_SET_CONFIG] = [unit, statuses](const UnitRequest &r) -> std::optional<QByteArray> {
            int delay = 20;
            for (int status : *statuses) {
                QTimer::singleShot(delay, unit, [unit, status] {
                    // As in connect, posted events are handled first so each status reaches the
                    // page in order.
                    QCoreApplication::sendPostedEvents();
                    unit->WpsStatus(status);
                });
                delay += 20;
            }
            return FakeUnit::Ok(r);
        };
        QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        b->Settle();
        QCOMPARE(b->Boxes.Texts, QStringList{"Unable to connect to the device."});

        *statuses = {WpsIdle};
        QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        b->Settle();
        // The failed second run also sends no read-back.
        QCOMPARE(b->Unit->Opcodes(), (QList<std::uint8_t>{OP_SET_CONFIG, OP_SET_CONFIG}));
        QCOMPARE(b->Boxes.Texts, (QStringList{"Unable to connect to the device.", "Unable to connect to the device."}));
        QCOMPARE(b->Form->CurrentPage(), page);
    }

    // Select opens the WPS survey window: the engine's messages reach its
    // list through the page; only WPS access points are listed; Select, only
    // once a row is chosen, hands back the name, Cancel nothing.
    void surveyWindow()
    {
        b->LogIn();
        // no-wps, the only entry whose eighth argument is false, must be left out of the window's
        // list.
        b->Unit->Survey = SurveyWireEntry("no-wps", 90, 6, 3, 3, false, 0, false, 1)
                          + SurveyWireEntry("wps-ent", 70, 1, 3, 6, false, 0, true, 2)
                          + SurveyWireEntry("wps-home", 50, 11, 3, 3, false, 0, true, 3);
        TFrameWPSMethod *page = Enter(DEVICE_WBRIDGE);
        QTRY_VERIFY(!b->Engine->TimerWait.isActive());
        b->Settle();
        QTest::mouseClick(page->RBtnPIN, Qt::LeftButton, {}, QPoint(5, 9));
        // The typed text must be replaced by the name chosen in the window.
        page->EdtSSID->setText(QStringLiteral("typed"));

        QStringList names;
        QStringList auth;
        QString title;
        // Index 1 is the second listed row, wps-home.
        int pick = 1;
        // Each flag starts at the opposite of its expected value, so the checks fail if act never
        // ran.
        bool selectBeforePick = true, openWithoutPick = false, selectAfterPick = false;
        QTimer driver;
        WhenSurveyListed(driver, [&](TFormWPSSurvey *w, TSurveyListView *list) {
            title = w->windowTitle();
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                // Column 1 holds the name and column 5 the authentication text.
                names << list->topLevelItem(i)->text(1);
                auth << list->topLevelItem(i)->text(5);
            }
            if (pick >= 0) {
                // Nothing chosen yet: Select is off, and a click on it does nothing.
                selectBeforePick = w->BtnSelect->isEnabled();
                QTest::mouseClick(w->BtnSelect, Qt::LeftButton);
                // The window is still open after Select was clicked with no row chosen.
                openWithoutPick = w->isVisible();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->topLevelItem(pick)).center());
                selectAfterPick = w->BtnSelect->isEnabled();
                QTest::mouseClick(w->BtnSelect, Qt::LeftButton);
            } else {
                QTest::mouseClick(w->BtnCancel, Qt::LeftButton);
            }
        });
        driver.start(10);
        // This click returns only after the modal window has closed, and the driver's ticks do the
        // clicks while it is open.
        QTest::mouseClick(page->BtnSelect, Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("WPS AP site survey"));
        QCOMPARE(names, (QStringList{"wps-ent", "wps-home"}));
        QCOMPARE(auth, (QStringList{"", "WPA2-PSK"}));
        QVERIFY(!selectBeforePick);
        QVERIFY(openWithoutPick);
        QVERIFY(selectAfterPick);
        QCOMPARE(page->EdtSSID->text(), QStringLiteral("wps-home"));
        // Opening the window ran a refresh, which is what filled its list.
        QVERIFY(b->Log.Lines().contains("TFrameWPSSiteSurvey::BtnRefreshClick(TObject *Sender)"));
        QCOMPARE(page->SurveyWindow(), nullptr);

        // With pick below zero, act takes the Cancel branch.
        pick = -1;
        names.clear();
        driver.start(10);
        QTest::mouseClick(page->BtnSelect, Qt::LeftButton);
        QCOMPARE(names.size(), 2);
        // Cancel leaves the name from the first round in place.
        QCOMPARE(page->EdtSSID->text(), QStringLiteral("wps-home"));
    }

    // The network to join is bytes: a name that is not UTF-8, picked on the
    // survey page or chosen in the survey window, reaches the unit as those
    // bytes; typed text takes at most 32 bytes, and none are cut.
    void ssidBytes()
    {
        b->LogIn();
        b->Unit->Survey = SurveyWireEntry("wps-home", 90, 6, 3, 3, false, 0, true, 1)
                          + SurveyWireEntry("net\xE9", 50, 11, 3, 3, false, 0, true, 2);
        // The byte 0xE9 on its own is not valid UTF-8, and the page shows it as U+00E9.
        g_Var.SelectedAP.Ssid = "caf\xE9";
        TFrameWPSMethod *page = Enter(DEVICE_WBRIDGE);
        page->TimeLimitMs = 300;
        QTRY_VERIFY(!b->Engine->TimerWait.isActive());
        b->Settle();
        QCOMPARE(page->EdtSSID->text(), QStringLiteral("caf\u00E9"));
        QTest::mouseClick(page->RBtnPIN, Qt::LeftButton, {}, QPoint(5, 9));
        page->EdtPIN->setText(QStringLiteral("00001234"));
        const auto sent = [&] {
            b->Unit->Requests.clear();
            QTest::mouseClick(page->BtnNext, Qt::LeftButton);
            b->Settle(); // no status follows: the time limit ends the run
            // The payload of the first request is returned, or an empty array when nothing was
            // sent.
            return b->Unit->Requests.isEmpty() ? QByteArray() : b->Unit->Requests.constFirst().Payload;
        };
        // The request carries the original byte 0xE9, not the two-byte UTF-8 form of the shown
        // text.
        QCOMPARE(sent(), TlvText(Tlv::WL_WPS_PIN, "caf\xE9"));

        QTimer driver;
        WhenSurveyListed(driver, [&](TFormWPSSurvey *w, TSurveyListView *list) {
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                list->topLevelItem(i)->setSelected(list->topLevelItem(i)->text(1) == QStringLiteral("net\u00E9"));
            QTest::mouseClick(w->BtnSelect, Qt::LeftButton);
        });
        driver.start(10);
        QTest::mouseClick(page->BtnSelect, Qt::LeftButton);
        QCOMPARE(page->EdtSSID->text(), QStringLiteral("net\u00E9"));
        QCOMPARE(sent(), TlvText(Tlv::WL_WPS_PIN, "net\xE9"));

        page->EdtSSID->clear();
        // Each é takes two UTF-8 bytes. Sixteen make 32 bytes, and a seventeenth would make 34, so
        // it is not accepted.
        TypeText(page->EdtSSID, QString(17, QChar(0xE9)));
        QCOMPARE(page->EdtSSID->text(), QString(16, QChar(0xE9)));
        // Typed text, unlike a picked name, is sent as its UTF-8 bytes: 32 of them here.
        QCOMPARE(sent(), TlvText(Tlv::WL_WPS_PIN, QString(16, QChar(0xE9)).toUtf8()));
    }

    void statusNames()
    {
        // Names cover 0 to 38 and 257 to 264. The values just outside these ranges, and -1, give
        // Unknown.
        QCOMPARE(QByteArray(WpsStatusName(0)), QByteArray("Not used"));
        QCOMPARE(QByteArray(WpsStatusName(38)), QByteArray("WAIT PINCODE"));
        QCOMPARE(QByteArray(WpsStatusName(39)), QByteArray("Unknown"));
        QCOMPARE(QByteArray(WpsStatusName(257)), QByteArray("PBC:TOO MANY AP"));
        QCOMPARE(QByteArray(WpsStatusName(264)), QByteArray("EAP_REQ_WRONG_VENDOR_TYPE"));
        QCOMPARE(QByteArray(WpsStatusName(265)), QByteArray("Unknown"));
        QCOMPARE(QByteArray(WpsStatusName(-1)), QByteArray("Unknown"));
    }
};

// QTEST_MAIN creates the application and runs each private slot, with init before and cleanup
// after every test.
QTEST_MAIN(TestWPSMethod)
#include "tst_uframewpsmethod.moc"
