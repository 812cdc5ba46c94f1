#include "e2eharness.h"
#include "wlwalk.h"

#include "app/uformmain.h"
#include "app/uglobalvar.h"
#include "pages/uframedevlist.h"
#include "pages/uframepassword.h"
#include "pages/uframesetupmethod.h"
#include "wireless/uframesitesurvey.h"
#include "wireless/uframesuccess.h"
#include "wireless/uframewlprofile.h"
#include "wireless/usurveylist.h"

#include <QFile>
#include <QJsonObject>
#include <QWindow>

namespace {

const QString ExitQuestion = QStringLiteral("Do you want to exit the Setup Wizard?");

} // namespace

// The whole wizard with the keyboard alone, against swp-unit: every step is
// a key given to the wizard's window (or to a message box's), which Qt hands
// to the control with the focus; the test only reads what is on screen.
class TestE2EKeyboard : public QObject
{
    Q_OBJECT

    CE2EWizard *m_wizard = nullptr;

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_wizard->Main().windowHandle(), key, modifiers);
    }

    void Type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_wizard->Main().windowHandle(), c.toLatin1());
    }

    // Replaces the text of the box with the focus.
    void Retype(const QString &text)
    {
        Key(Qt::Key_A, Qt::ControlModifier);
        Type(text);
    }

    QString Focused() const
    {
        const QWidget *w = m_wizard->Main().focusWidget();
        return w ? w->objectName() : QString();
    }

    // The profile's sub-page on screen, by name.
    bool OnSubPage(const char *name)
    {
        return E2E::WaitFor(
            [&] {
                auto *profile = m_wizard->Page<TFrameWlProfile>();
                return profile && profile->CurrentSubPage()
                    && profile->CurrentSubPage()->objectName() == QLatin1String(name);
            },
            5000);
    }

private slots:
    void initTestCase() { REQUIRE_BENCH(); }

    void cleanup()
    {
        g_Var.IPSetupStep = 0;
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void walk_data()
    {
        QTest::addColumn<bool>("bridge");
        QTest::newRow("access point, own network") << false;
        QTest::newRow("bridge, surveyed network") << true;
    }

    // Device list, password, setup method, then an access point's own
    // network typed in, or a bridge's network picked from the survey, up to
    // the final page, which Escape and Enter leave through the exit
    // question.
    void walk()
    {
        QFETCH(bool, bridge);
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("unit.json"));
        {
            QFile f(config);
            QVERIFY(f.open(QIODevice::WriteOnly));
            const QByteArray mode = bridge ? "bridge" : "ap";
            f.write("{\"units\": [{\"mode\": \"" + mode + "\", " + WlWalk::Survey + "}]}");
        }
        CE2EUnit unit({QStringLiteral("--config"), config, QStringLiteral("--apply-delay"), QStringLiteral("100")});
        QString error;
        QVERIFY2(unit.Start(&error), qPrintable(error));
        CE2EWizard w;
        m_wizard = &w;
        w.Answerer().SetByKeys(true);
        w.Answerer().SetAnswer(QMessageBox::No);

        QVERIFY(w.Start());
        QVERIFY(QTest::qWaitForWindowActive(&w.Main()));
        auto *list = w.Page<TFrameDevList>();
        QVERIFY(E2E::WaitFor([&] { return list->LvDevList->topLevelItemCount() == 1 && list->BtnRefresh->isEnabled(); },
                             15000));
        QCOMPARE(Focused(), QStringLiteral("LvDevList"));
        Key(Qt::Key_Down);
        QVERIFY(list->BtnCfg->isEnabled());
        Key(Qt::Key_Return);
        QVERIFY(w.WaitForPage("TFramePassword"));

        QCOMPARE(Focused(), QStringLiteral("EdtPassword"));
        Retype(QStringLiteral("kolma"));
        Key(Qt::Key_Return);
        QVERIFY(w.WaitForPage("TFrameSetupMethod"));

        auto *method = w.Page<TFrameSetupMethod>();
        QCOMPARE(Focused(), QStringLiteral("RBtnSetIPDHCP"));
        QString ssid, key;
        if (bridge) {
            // Back comes after the choices and Exit.
            for (int i = 0; i < 5 && Focused() != QLatin1String("BtnBack"); ++i)
                Key(Qt::Key_Tab);
            QCOMPARE(Focused(), QStringLiteral("BtnBack"));
            Key(Qt::Key_Return);
            QVERIFY(w.WaitForPage("TFrameSiteSurvey"));
            auto *survey = w.Page<TFrameSiteSurvey>();
            QVERIFY(E2E::WaitFor([&] { return survey->SurveyList->topLevelItemCount() == 3; }, 10000));
            QCOMPARE(Focused(), QStringLiteral("SurveyList"));
            Key(Qt::Key_Down);
            QCOMPARE(survey->SurveyList->selectedItems().value(0)->text(1), QStringLiteral("home"));
            Key(Qt::Key_Return);
            QVERIFY(w.WaitForPage("TFrameWlProfile"));
            QVERIFY(OnSubPage("FrameWlProfSSID1"));
            ssid = QStringLiteral("home");
            key = QStringLiteral("station secret");
            Key(Qt::Key_Return); // the surveyed name stands
        } else {
            QCOMPARE(method->BtnNext->text(), QStringLiteral("Configure"));
            Key(Qt::Key_Return);
            QVERIFY(w.WaitForPage("TFrameSetWlMethod"));
            QCOMPARE(Focused(), QStringLiteral("RBtnManual"));
            Key(Qt::Key_Return);
            QVERIFY(w.WaitForPage("TFrameWlProfile"));
            QVERIFY(OnSubPage("FrameWlProfSSID1"));
            QCOMPARE(Focused(), QStringLiteral("EdtSSID"));
            ssid = QStringLiteral("kbd-net");
            key = QStringLiteral("typed by keys");
            Retype(ssid);
            Key(Qt::Key_Return);
        }
        QVERIFY(OnSubPage("FrameWlProfWlMode1"));
        QCOMPARE(Focused(), QStringLiteral("CmbMode"));
        Key(Qt::Key_Return);
        QVERIFY(OnSubPage("FrameWlProfSecurity1"));
        QCOMPARE(Focused(), QStringLiteral("CmbSecurity"));
        if (!bridge) {
            // None, WEP, WPA-PSK: two down from None.
            Key(Qt::Key_Down);
            Key(Qt::Key_Down);
        }
        Key(Qt::Key_Return);
        QVERIFY(OnSubPage("FrameWlProfPSK1"));
        QCOMPARE(Focused(), QStringLiteral("EdtPassphrase"));
        Type(key);
        Key(Qt::Key_Return);
        QVERIFY(OnSubPage("FrameWlProfConfirm1"));
        QCOMPARE(Focused(), QStringLiteral("BtnNext"));
        Key(Qt::Key_Return);
        QVERIFY(w.WaitForPage("TFrameSuccess", 30000));
        QVERIFY2(w.Messages().isEmpty(), qPrintable(w.Messages().join(QLatin1Char('\n'))));

        const QJsonObject kept = unit.State().value(QLatin1String(bridge ? "station" : "wireless")).toObject();
        QCOMPARE(kept.value(QLatin1String("ssid")).toString(), ssid);
        QCOMPARE(kept.value(QLatin1String("wpaPassphrase")).toString(), key);

        // Escape asks; No keeps the wizard. Enter on the last page is its
        // Exit; Yes ends the wizard.
        Key(Qt::Key_Escape);
        QCOMPARE(w.Messages(), QStringList{ExitQuestion});
        QVERIFY(w.Main().isVisible());
        w.Answerer().SetAnswer(QMessageBox::Yes);
        Key(Qt::Key_Return);
        QCOMPARE(w.Messages(), (QStringList{ExitQuestion, ExitQuestion}));
        QVERIFY(!w.Main().isVisible());
        QCOMPARE(w.Main().result(), 1);
        m_wizard = nullptr;
    }
};

QTEST_MAIN(TestE2EKeyboard)
#include "tst_e2e_keyboard.moc"
