#include "wltestbench.h"

#include "app/uformres.h"
#include "app/uformresinstance.h"
#include "app/ufontsetup.h"
#include "controls/utrifacebtn.h"
#include "wireless/uframesitesurvey.h"
#include "wireless/uframewpssitesurvey.h"
#include "wireless/usurveylist.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QtMath>
#include <algorithm>
#include <iterator>

// The site survey page in the wizard window against the stand-in unit.
class TestSiteSurvey : public QObject
{
    Q_OBJECT

    std::unique_ptr<WizardBench> b;
    TFrameBase *profile = nullptr;
    TFrameBase *wps = nullptr;
    TFrameBase *setupMethod = nullptr;

    TFrameSiteSurvey *Enter(int direction = DIR_FORWARD)
    {
        return b->Show<TFrameSiteSurvey>(TFormMain::pgSiteSurvey, direction);
    }
    static QStringList Column(const TSurveyListView *list, int column)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(column);
        return out;
    }
    static void ClickHeader(TSurveyListView *list, int column)
    {
        QHeaderView *h = list->header();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    }

private slots:
    void initTestCase() { SetupApplicationFonts(); }

    void init()
    {
        b = std::make_unique<WizardBench>();
        profile = b->Placeholder(TFormMain::pgWlProfile, "FakeProfile");
        wps = b->Placeholder(TFormMain::pgWPSMethod, "FakeWPS");
        setupMethod = b->Placeholder(TFormMain::pgSetupMethod, "FakeSetupMethod");
        g_Var.DeviceMode = DEVICE_WBRIDGE;
        b->Unit->Survey = SurveyWireEntry("Middle", 40, 6, 2, 2, false, 0, true, 3)
                          + SurveyWireEntry("strong", 100, 11, 3, 3, true, 1, false, 1)
                          + SurveyWireEntry("Weak", 19, 1, 0, 0, false, 1, true, 2)
                          + SurveyWireEntry("Corp", 60, 36, 3, 6, false, 0, false, 4);
    }

    void cleanup()
    {
        b.reset();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // Entering clears the picked access point and surveys; the list shows
    // the strongest signal first, with its texts and icons.
    void entrySurveysAndShows()
    {
        b->LogIn();
        g_Var.SelectedAP.Ssid = "old";
        TFrameSiteSurvey *page = Enter();
        QCOMPARE(g_Var.SelectedAP.Ssid, QByteArray());
        QVERIFY(page->PlSearch->isVisible());
        QVERIFY(!page->BtnRefresh->isEnabled());
        QVERIFY(!page->BtnWPS->isEnabled());
        QVERIFY(!page->BtnNext->isEnabled());
        QTRY_COMPARE(page->SurveyList->topLevelItemCount(), 4);
        QCOMPARE(b->Unit->Opcodes(), QList<std::uint8_t>{OP_SITE_SURVEY});
        QVERIFY(!page->PlSearch->isVisible());
        QVERIFY(page->BtnRefresh->isEnabled());
        QVERIFY(page->BtnWPS->isEnabled());
        QVERIFY(!page->BtnNext->isEnabled());

        const TSurveyListView *list = page->SurveyList;
        QCOMPARE(Column(list, 1), (QStringList{"strong", "Corp", "Middle", "Weak"}));
        QCOMPARE(Column(list, 2), (QStringList{"11", "36", "6", "1"}));
        QCOMPARE(Column(list, 3), (QStringList{"100%", "60%", "40%", "19%"}));
        QCOMPARE(Column(list, 4), (QStringList{"AES", "AES", "TKIP", "Not Used"}));
        QCOMPARE(Column(list, 5), (QStringList{"WPA2-PSK", "WPA2", "WPA-PSK", "OPEN"}));
        QCOMPARE(Column(list, 6).at(0), QStringLiteral("00:1A:2B:3C:4D:01"));
        QCOMPARE(list->Row(0)->SignalIcon, 8);
        QCOMPARE(list->Row(3)->SignalIcon, 4);
        QCOMPARE(list->Row(0)->RowIcon, 3); // second symbol, padlock
        QCOMPARE(list->Row(2)->RowIcon, 2);
        QCOMPARE(list->Row(3)->RowIcon, 1);
        QCOMPARE(list->header()->sectionSize(1), 115);

        // Entering again (also backward) starts afresh.
        b->Form->SwitchPage(setupMethod, DIR_BACKWARD, 0);
        b->Unit->Survey.clear();
        Enter(DIR_BACKWARD);
        QTRY_VERIFY(page->BtnRefresh->isEnabled());
        QCOMPARE(page->SurveyList->topLevelItemCount(), 0);
        QVERIFY(!page->BtnNext->isEnabled());
    }

    void codes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("encryption");
        QTest::addColumn<QString>("authentication");
        QTest::addColumn<QString>("wpsAuthentication");
        QTest::newRow("0") << 0 << "Not Used" << "OPEN" << "OPEN";
        QTest::newRow("1") << 1 << "WEP" << "" << "";
        QTest::newRow("4") << 4 << "TKIP/AES" << "WPA-PSK/WPA2-PSK" << "WPA-PSK/WPA2-PSK";
        QTest::newRow("5") << 5 << "" << "WPA" << "";
        QTest::newRow("7") << 7 << "" << "WPA/WPA2" << "";
        QTest::newRow("8") << 8 << "" << "" << "";
    }

    void codes()
    {
        QFETCH(int, code);
        QFETCH(QString, encryption);
        QFETCH(QString, authentication);
        QFETCH(QString, wpsAuthentication);
        QCOMPARE(EncryptionText(code), encryption);
        QCOMPARE(AuthenticationText(code, false), authentication);
        QCOMPARE(AuthenticationText(code, true), wpsAuthentication);
    }

    // A header click on the sort column reverses the order, on another column
    // sorts by it with the direction kept; the icon column does nothing.
    void columnClicks()
    {
        b->LogIn();
        TFrameSiteSurvey *page = Enter();
        QTRY_COMPARE(page->SurveyList->topLevelItemCount(), 4);
        TSurveyListView *list = page->SurveyList;
        ClickHeader(list, 3);
        QCOMPARE(Column(list, 1), (QStringList{"Weak", "Middle", "Corp", "strong"}));
        ClickHeader(list, 0);
        QCOMPARE(Column(list, 1), (QStringList{"Weak", "Middle", "Corp", "strong"}));
        ClickHeader(list, 1); // ascending now, case ignored
        QCOMPARE(Column(list, 1), (QStringList{"Corp", "Middle", "strong", "Weak"}));
        ClickHeader(list, 2); // channel as a number
        QCOMPARE(Column(list, 2), (QStringList{"1", "6", "11", "36"}));
        ClickHeader(list, 6);
        QCOMPARE(Column(list, 6).last(), QStringLiteral("00:1A:2B:3C:4D:04"));
    }

    // Connect carries a copy of the picked entry to the profile, WPS to the
    // WPS page (also with nothing picked), Manual to the setup method page.
    void buttons()
    {
        b->LogIn();
        TFrameSiteSurvey *page = Enter();
        QTRY_COMPARE(page->SurveyList->topLevelItemCount(), 4);
        page->BtnNextClick(); // no row: nothing
        b->Settle();
        QCOMPARE(b->Form->CurrentPage(), page);

        QTest::mouseClick(page->BtnWPS, Qt::LeftButton);
        b->Settle();
        QCOMPARE(g_Var.WlSetupMethod, 0);
        QCOMPARE(g_Var.SelectedAP.Ssid, QByteArray());
        QCOMPARE(b->Form->CurrentPage(), wps);

        Enter();
        QTRY_COMPARE(page->SurveyList->topLevelItemCount(), 4);
        const QRect second = page->SurveyList->visualItemRect(page->SurveyList->topLevelItem(1));
        QTest::mouseClick(page->SurveyList->viewport(), Qt::LeftButton, {}, second.center());
        QVERIFY(page->BtnNext->isEnabled());
        QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        b->Settle();
        QCOMPARE(g_Var.WlSetupMethod, 1);
        QCOMPARE(g_Var.SelectedAP.Ssid, QByteArray("Corp"));
        QCOMPARE(g_Var.SelectedAP.Authentication, 6);
        QCOMPARE(g_Var.SelectedAP.Channel, 36);
        QCOMPARE(b->Form->CurrentPage(), profile);

        Enter();
        QTest::mouseClick(page->BtnManual, Qt::LeftButton);
        b->Settle();
        QCOMPARE(g_Var.WlSetupMethod, 2);
        QCOMPARE(b->Form->CurrentPage(), setupMethod);
    }

    // Logged out, the survey waits for a login; a refused login leaves the
    // page waiting, a lost survey shows what the engine holds.
    void loginFirst_data()
    {
        QTest::addColumn<bool>("loginRefused");
        QTest::addColumn<bool>("surveyLost");
        QTest::addColumn<QList<std::uint8_t>>("opcodes");
        QTest::addColumn<int>("rows");
        QTest::newRow("login, survey") << false << false << QList<std::uint8_t>{OP_LOGIN, OP_SITE_SURVEY} << 4;
        QTest::newRow("login refused") << true << false << QList<std::uint8_t>{OP_LOGIN} << 0;
        QTest::newRow("survey lost") << false << true
                                     << QList<std::uint8_t>{OP_LOGIN, OP_SITE_SURVEY, OP_LOGOUT} << 0;
    }

    void loginFirst()
    {
        QFETCH(bool, loginRefused);
        QFETCH(bool, surveyLost);
        QFETCH(QList<std::uint8_t>, opcodes);
        QFETCH(int, rows);
        if (loginRefused)
            b->Unit->Answers[OP_LOGIN] = FakeUnit::Refuse;
        if (surveyLost)
            b->Unit->Answers[OP_SITE_SURVEY] = FakeUnit::Lose;
        TFrameSiteSurvey *page = Enter();
        QTRY_COMPARE(b->Unit->Opcodes(), opcodes);
        QTRY_VERIFY(page->BtnRefresh->isEnabled());
        b->Settle();
        QCOMPARE(page->SurveyList->topLevelItemCount(), rows);
        QVERIFY(!page->PlSearch->isVisible());
        QCOMPARE(page->BtnWPS->isEnabled(), !loginRefused);
        QVERIFY(!page->BtnNext->isEnabled());
    }

    // A unit that ended the session without a word answers no survey: after
    // the time-out the page lets the session go, and Refresh logs in afresh
    // instead of surveying into nothing again.
    void silentSessionEnd()
    {
        b->LogIn();
        b->Unit->Answers[OP_SITE_SURVEY] = FakeUnit::Lose;
        TFrameSiteSurvey *page = Enter();
        QTRY_VERIFY(page->BtnRefresh->isEnabled());
        b->Settle();
        QCOMPARE(page->SurveyList->topLevelItemCount(), 0);
        QVERIFY(!b->Engine->LoggedIn);
        b->Unit->Answers.erase(OP_SITE_SURVEY);
        QTest::mouseClick(page->BtnRefresh, Qt::LeftButton);
        QTRY_COMPARE(page->SurveyList->topLevelItemCount(), 4);
        QCOMPARE(b->Unit->Opcodes(),
                 (QList<std::uint8_t>{OP_SITE_SURVEY, OP_LOGOUT, OP_LOGIN, OP_SITE_SURVEY}));
    }

    // The page can be left at any moment and entered again: the answer to a
    // survey that reached another page does not keep the next visit on
    // "Searching...", and entering always sends a new survey.
    void leftWhileSearching()
    {
        b->LogIn();
        TFrameSiteSurvey *page = Enter();
        QVERIFY(page->PlSearch->isVisible());
        b->Form->SwitchPage(setupMethod, DIR_FORWARD, 0);
        QTRY_COMPARE(b->Engine->State, REQ_NONE); // answered, to the other page
        b->Settle();
        Enter(DIR_BACKWARD);
        QTRY_COMPARE(page->SurveyList->topLevelItemCount(), 4);
        QCOMPARE(b->Unit->Opcodes(), (QList<std::uint8_t>{OP_SITE_SURVEY, OP_SITE_SURVEY}));
        QVERIFY(!page->PlSearch->isVisible());
        QVERIFY(page->BtnRefresh->isEnabled());
        QVERIFY(page->BtnWPS->isEnabled());
    }

    // A time-out is the end of a survey only when it names the survey (or
    // the login before it).
    void strayTimeout_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("another request's") << REQ_GET_CONFIG;
        QTest::newRow("naming no request") << REQ_NONE;
    }

    void strayTimeout()
    {
        QFETCH(int, code);
        b->LogIn();
        TFrameSiteSurvey *page = Enter();
        SendMessage(b->Form.get(), UM_UDP_TIMEOUT, static_cast<WPARAM>(code), 0);
        QVERIFY(page->PlSearch->isVisible());
        QVERIFY(!page->BtnRefresh->isEnabled());
        QTRY_COMPARE(page->SurveyList->topLevelItemCount(), 4);
        QVERIFY(page->BtnRefresh->isEnabled());
    }

    // A lost session and a lost login on Refresh show the engine's last
    // survey once, not appended to the rows already shown.
    void lostLoginOnRefreshShowsEachNetworkOnce()
    {
        b->LogIn();
        TFrameSiteSurvey *page = Enter();
        QTRY_COMPARE(page->SurveyList->topLevelItemCount(), 4);
        b->Engine->LoggedIn = false;
        b->Unit->Answers[OP_LOGIN] = FakeUnit::Lose;
        QTest::mouseClick(page->BtnRefresh, Qt::LeftButton);
        QTRY_COMPARE(b->Unit->Opcodes(), (QList<std::uint8_t>{OP_SITE_SURVEY, OP_LOGIN}));
        QTRY_COMPARE(b->Engine->State, REQ_NONE);
        b->Settle();
        QCOMPARE(page->SurveyList->topLevelItemCount(), 4);
        QCOMPARE(Column(page->SurveyList, 1), (QStringList{"strong", "Corp", "Middle", "Weak"}));
        QVERIFY(page->BtnRefresh->isEnabled());
    }

    // Test mode: no unit, no pick; Connect and WPS carry the test record.
    void testMode()
    {
        g_Var.NonWorking = true;
        b->LogIn();
        b->Unit->Answers[OP_SITE_SURVEY] = FakeUnit::Lose;
        TFrameSiteSurvey *page = Enter();
        QTRY_VERIFY(page->BtnNext->isEnabled());
        QVERIFY(page->BtnWPS->isEnabled());
        QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        b->Settle();
        QCOMPARE(b->Form->CurrentPage(), profile);
        QCOMPARE(g_Var.SelectedAP.Ssid, QByteArray("NonWorkingTestMode"));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(g_Var.SelectedAP.Bssid), 6), QByteArray("123456"));
        QCOMPARE(g_Var.SelectedAP.Signal, 80);
        QCOMPARE(g_Var.SelectedAP.Flag47, 1);
        QVERIFY(g_Var.SelectedAP.Wps);
        Enter();
        QTRY_VERIFY(page->BtnWPS->isEnabled());
        QTest::mouseClick(page->BtnWPS, Qt::LeftButton);
        b->Settle();
        QCOMPARE(b->Form->CurrentPage(), wps);
        QCOMPARE(g_Var.SelectedAP.Ssid, QByteArray("NonWorkingTestMode"));
    }

    void rowsAndColumnsFit_data()
    {
        QTest::addColumn<bool>("wpsList");
        QTest::addColumn<int>("networks");
        QTest::newRow("site survey page") << false << 4;
        QTest::newRow("site survey page, scrolling") << false << 30;
        QTest::newRow("WPS window") << true << 4;
        QTest::newRow("WPS window, scrolling") << true << 30;
    }
    // Every row is taller than its icons, so that no icon runs into the
    // next row, and the last column ends short of the list's right edge,
    // also beside a scroll bar.
    void rowsAndColumnsFit()
    {
        QFETCH(bool, wpsList);
        QFETCH(int, networks);
        std::unique_ptr<QWidget> frame;
        TSurveyListView *list = nullptr;
        if (wpsList) {
            auto *wps = new TFrameWPSSiteSurvey;
            frame.reset(wps);
            list = wps->SurveyList;
        } else {
            auto *survey = new TFrameSiteSurvey;
            frame.reset(survey);
            list = survey->SurveyList;
        }
        QList<SurveyEntry> entries;
        for (int i = 0; i < networks; ++i) {
            SurveyEntry e;
            e.Ssid = "network " + QByteArray::number(i);
            e.Signal = 100 - i;
            // The longest texts first: "WPA-PSK/WPA2-PSK", "TKIP/AES".
            e.Authentication = std::uint8_t(4 - i % 5);
            e.Encryption = std::uint8_t(4 - i % 5);
            std::fill(std::begin(e.Bssid), std::end(e.Bssid), std::uint8_t(0xDD));
            entries << e;
        }
        list->AddEntries(entries);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));

        QCOMPARE(list->verticalScrollBar()->isVisible(), networks > 10);
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        const QHeaderView *h = list->header();
        const int last = h->logicalIndex(h->count() - 1);
        const int margin = list->viewport()->width() - (h->sectionViewportPosition(last) + h->sectionSize(last));
        QVERIFY2(margin >= 6, qPrintable(QStringLiteral("%1 pixels right of the last column").arg(margin)));
        // The security words are shown whole (a cell draws its text 5 pixels
        // in from each side, with a pixel between cells).
        const QFontMetrics fm = list->viewport()->fontMetrics();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            for (int column : {4, 5}) {
                const QString text = list->topLevelItem(i)->text(column);
                QVERIFY2(fm.horizontalAdvance(text) <= list->columnWidth(column) - 11,
                         qPrintable(QStringLiteral("\"%1\" in %2 pixels").arg(text).arg(list->columnWidth(column))));
            }

        int icon = 0;
        for (const QImage &image : FormRes()->ImgsType.Get())
            icon = std::max(icon, qCeil(image.deviceIndependentSize().height()));
        QVERIFY(icon > 0);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            QVERIFY2(list->visualItemRect(list->topLevelItem(i)).height() > icon, qPrintable(QString::number(i)));
    }

    // What the user sees of the list: stripes of light yellow and white down
    // to the bottom, the selection in light blue, Flag0 rows in blue.
    void drawing()
    {
        b->LogIn();
        TFrameSiteSurvey *page = Enter();
        TSurveyListView *list = page->SurveyList;
        QTRY_COMPARE(list->topLevelItemCount(), 4);
        list->topLevelItem(2)->setSelected(true);
        const QImage shot = list->viewport()->grab().toImage();
        const int h = list->visualItemRect(list->topLevelItem(0)).height();
        const auto at = [&](int row, int x) { return shot.pixelColor(x, row * h + h / 2).rgb() & 0xFFFFFF; };
        const QRgb yellow = TSurveyListView::StripeYellow & 0xFFFFFF, white = 0xFFFFFF;
        const int empty = 530; // right of every column's text
        QCOMPARE(at(0, empty), white);
        QCOMPARE(at(1, empty), yellow);
        QCOMPARE(at(2, empty), TSurveyListView::SelectionBrush & 0xFFFFFF);
        QCOMPARE(at(5, empty), yellow); // below the last row
        QCOMPARE(at(6, empty), white);
        // The first row (Flag0) has blue text pixels in its SSID cell, the
        // second black ones.
        const auto hasInk = [&](int row, QRgb ink) {
            for (int x = 35; x < 140; ++x)
                for (int y = row * h; y < row * h + h; ++y)
                    if ((shot.pixelColor(x, y).rgb() & 0xFFFFFF) == ink)
                        return true;
            return false;
        };
        QVERIFY(hasInk(0, 0x0000FF));
        QVERIFY(!hasInk(1, 0x0000FF));

        list->clear();
        const QImage blank = list->viewport()->grab().toImage();
        QCOMPARE(blank.pixelColor(empty, 1).rgb() & 0xFFFFFF, white);
        QCOMPARE(blank.pixelColor(empty, 2 + 17 + 8).rgb() & 0xFFFFFF, yellow);
    }
};

QTEST_MAIN(TestSiteSurvey)
#include "tst_uframesitesurvey.moc"
