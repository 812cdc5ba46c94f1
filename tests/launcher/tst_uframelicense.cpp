#include "app/uformmain.h"
#include "app/uglobalvar.h"
#include "controls/utrifacebtn.h"
#include "launcher/uframelicense.h"
#include "launcher/uframetutorial.h"
#include "launcher/uframetutorial2.h"
#include "launcher/uframewelcome.h"

#include "../guitest.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextEdit>

// The first pages of the wizard in the real wizard window: licence, the two
// tutorial pages and the welcome page, with their skip settings.
class TestFirstPages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    void WriteFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir->filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    void Configure(const QByteArray &ini)
    {
        WriteFile(QStringLiteral("swp-wizard.ini"), ini);
        g_Var.LoadConfiguration(m_dir->filePath(QStringLiteral("swp-wizard")));
    }

    // Lets posted navigation requests (and those they post) run.
    static void Settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::sendPostedEvents();
    }

    // The wizard window as the launcher shows it, standing on its first page.
    struct Wizard
    {
        TFormMain form;
        TFrameBase *devList = new TFrameBase;
        Wizard()
        {
            SetMainWindow(&form);
            devList->setObjectName(QStringLiteral("FakeDevList"));
            form.SetPage(TFormMain::pgDevList, devList);
            form.show();
            Settle();
        }
        ~Wizard() { SetMainWindow(nullptr); }
    };

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        g_Var.LicenseAccepted = false;
    }

    void cleanup()
    {
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void licenceText_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("shown");
        QTest::newRow("rich text") << QByteArray(R"({\rtf1\ansi{\fonttbl{\f0 Tahoma;}}\f0 Terms \b one\b0\par two})")
                                   << QStringLiteral("Terms one\ntwo");
        QTest::newRow("plain UTF-8") << QByteArray("Terms \xC3\xA9t\xC3\xA9\r\nline") << QStringLiteral("Terms \u00E9t\u00E9\nline");
        QTest::newRow("plain Big5") << QByteArray("\xA4\xA4\xA4\xE5 terms") << QStringLiteral("\u4E2D\u6587 terms");
        QTest::newRow("plain UTF-16 with mark") << QByteArray("\xFF\xFEO\0K\0", 6) << QStringLiteral("OK");
        // Unclosed groups and a control word cut at the end of the file.
        QTest::newRow("broken rich text") << QByteArray(R"({\rtf1 Terms {\b one\par two {{{\i)") << QStringLiteral("Terms one\ntwo ");
        // Read up to the size limit, cut inside a paragraph.
        const qsizetype unit = 96, header = 7, limit = TFrameLicense::MaxFileBytes;
        QByteArray huge = "{\\rtf1 ";
        huge.reserve(limit + 64 * unit);
        while (huge.size() < limit + 64 * unit)
            huge += QByteArray(unit - 5, 't') + "\\par ";
        QString hugeShown;
        for (qsizetype i = 0; i < (limit - header) / unit; ++i)
            hugeShown += QString(unit - 5, u't') + u'\n';
        hugeShown += QString((limit - header) % unit, u't');
        QTest::newRow("huge rich text") << huge << hugeShown;
    }

    // A licence file is shown; Next is enabled only while the box is ticked;
    // leaving forward accepts the licence for the run.
    void licenceText()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, shown);
        WriteFile(QStringLiteral("licence.txt"), content);
        Configure("[Product]\nLicense=licence.txt\n");
        Wizard w;
        TFrameLicense *page = w.form.FrameLicense1;
        QCOMPARE(w.form.CurrentPage(), page);
        QVERIFY(page->isVisible());
        QCOMPARE(page->REdtLicense->toPlainText(), shown);
        QVERIFY(page->REdtLicense->isReadOnly());
        QVERIFY(!page->ChkAccept->isChecked());
        QVERIFY(!page->BtnNext->isEnabled());

        QTest::mouseClick(page->ChkAccept, Qt::LeftButton, {}, QPoint(5, 8));
        QVERIFY(page->BtnNext->isEnabled());
        QTest::mouseClick(page->ChkAccept, Qt::LeftButton, {}, QPoint(5, 8));
        QVERIFY(!page->BtnNext->isEnabled());
        // A Next that arrives anyway is refused.
        PostMessage(&w.form, UM_NAVIGATE, NAV_NEXT, 0);
        Settle();
        QCOMPARE(w.form.CurrentPage(), page);
        QVERIFY(!g_Var.LicenseAccepted);

        QTest::mouseClick(page->ChkAccept, Qt::LeftButton, {}, QPoint(5, 8));
        QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        Settle();
        QCOMPARE(w.form.CurrentPage(), w.form.FrameTutorial1);
        QVERIFY(g_Var.LicenseAccepted);
        QVERIFY(!page->isVisible());
        w.form.hide();
    }

    // The licence of the product folder, long enough to scroll, opens at
    // its beginning.
    void shippedLicence()
    {
        QFile::copy(QStringLiteral(SWP_DIST_DIR "/License.rtf"), m_dir->filePath(QStringLiteral("License.rtf")));
        Configure("[Product]\nLicense=License.rtf\n");
        Wizard w;
        QTextEdit *text = w.form.FrameLicense1->REdtLicense;
        QVERIFY(text->toPlainText().startsWith(QLatin1String("END-USER LICENSE AGREEMENT\n")));
        QVERIFY(text->toPlainText().contains(QStringLiteral("\u4E2D\u6587 (Traditional Chinese); Fran\u00E7ais")));
        QVERIFY(text->verticalScrollBar()->maximum() > 0);
        QCOMPARE(text->verticalScrollBar()->value(), 0);
        QCOMPARE(text->textCursor().position(), 0);
        QVERIFY(!text->textCursor().hasSelection());
        w.form.hide();
    }

    void backFromLicenceAndFirstTutorialEndsWith2()
    {
        Configure("[Setting]\nSkipLicense=1\n");
        Wizard w;
        QCOMPARE(w.form.CurrentPage(), w.form.FrameTutorial1);
        QTest::mouseClick(w.form.FrameTutorial1->BtnBack, Qt::LeftButton);
        Settle();
        QCOMPARE(w.form.result(), 2);
        QCOMPARE(w.form.CurrentPage(), w.form.FrameTutorial1); // it stays where it stood

        w.form.show();
        w.form.setResult(0);
        QTest::mouseClick(w.form.FrameTutorial1->BtnNext, Qt::LeftButton);
        Settle();
        QCOMPARE(w.form.CurrentPage(), w.form.FrameTutorial21);
        QTest::mouseClick(w.form.FrameTutorial21->BtnBack, Qt::LeftButton);
        Settle();
        QCOMPARE(w.form.CurrentPage(), w.form.FrameTutorial1);
        QCOMPARE(w.form.result(), 0);
        w.form.hide();
    }

    // No licence file configured, or a configured file missing: the page
    // tries to pass itself on, but still wants the box ticked.
    void missingLicenceStillNeedsTheBox_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("not configured") << QByteArray("[Product]\n");
        QTest::newRow("file missing") << QByteArray("[Product]\nLicense=gone.rtf\n");
    }

    void missingLicenceStillNeedsTheBox()
    {
        QFETCH(QByteArray, ini);
        Configure(ini);
        Wizard w;
        TFrameLicense *page = w.form.FrameLicense1;
        QCOMPARE(w.form.CurrentPage(), page);
        QVERIFY(page->REdtLicense->toPlainText().isEmpty());
        QVERIFY(!page->BtnNext->isEnabled());
        QTest::mouseClick(page->ChkAccept, Qt::LeftButton, {}, QPoint(5, 8));
        QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        Settle();
        QCOMPARE(w.form.CurrentPage(), w.form.FrameTutorial1);
        w.form.hide();
    }

    // Once accepted, a later forward entry passes the licence page at once.
    void acceptedOncePerRun()
    {
        WriteFile(QStringLiteral("l.rtf"), R"({\rtf1 terms})");
        Configure("[Product]\nLicense=l.rtf\n");
        Wizard w;
        TFrameLicense *page = w.form.FrameLicense1;
        QTest::mouseClick(page->ChkAccept, Qt::LeftButton, {}, QPoint(5, 8));
        QTest::mouseClick(page->BtnNext, Qt::LeftButton);
        Settle();
        QCOMPARE(w.form.CurrentPage(), w.form.FrameTutorial1);
        WriteFile(QStringLiteral("l.rtf"), R"({\rtf1 changed})");
        QVERIFY(w.form.SwitchPage(w.form.FrameWelcome1, DIR_BACKWARD, 0));
        QTest::mouseClick(w.form.FrameWelcome1->BtnStart, Qt::LeftButton);
        Settle();
        QCOMPARE(w.form.CurrentPage(), w.form.FrameTutorial1);
        QCOMPARE(page->REdtLicense->toPlainText(), QStringLiteral("terms"));
        w.form.hide();
    }

    // Both skips: the wizard opens on the device list; going back runs
    // through both tutorial pages and ends the wizard with 2.
    void skipEverything()
    {
        Configure("[Setting]\nSkipLicense=1\nSkipTutorial=1\n[Product]\nLicense=x.rtf\n");
        Wizard w;
        QCOMPARE(w.form.CurrentPage(), w.devList);
        QVERIFY(g_Var.LicenseAccepted);
        QVERIFY(w.devList->isVisible());
        PostMessage(&w.form, UM_NAVIGATE, NAV_BACK, 0);
        Settle();
        QCOMPARE(w.form.CurrentPage(), w.form.FrameTutorial1);
        QCOMPARE(w.form.result(), 2);
        w.form.hide();
    }

    // The welcome page: Start leads to the licence, Exit asks.
    void welcomePage()
    {
        Configure("[Setting]\nSkipLicense=0\n[TFrameWelcome]\nLbInfo1=Hello from the INI\n");
        Wizard w;
        TFrameWelcome *page = w.form.FrameWelcome1;
        QCOMPARE(page->LbInfo1->text(), QStringLiteral("Hello from the INI"));
        QVERIFY(!page->BtnUG->isVisibleTo(page));
        QVERIFY(w.form.SwitchPage(page, DIR_BACKWARD, 0));
        TMessageBoxAnswerer no(QMessageBox::No);
        QTest::mouseClick(page->BtnExit, Qt::LeftButton);
        Settle();
        QCOMPARE(no.Texts.size(), 1);
        QCOMPARE(w.form.CurrentPage(), page);
        // Its (hidden) user guide button runs the launcher's flow with a
        // setup watch of its own.
        page->BtnUG->show();
        QTest::mouseClick(page->BtnUG, Qt::LeftButton);
        QCOMPARE(no.Texts.value(1), QStringLiteral("Unable to open the user guide."));
        QVERIFY(page->TimerInstAcrobat != nullptr && !page->TimerInstAcrobat->isActive());
        QTest::mouseClick(page->BtnStart, Qt::LeftButton);
        Settle();
        QCOMPARE(w.form.CurrentPage(), w.form.FrameLicense1);
        w.form.hide();
    }

    void welcomeNamesTheProduct_data()
    {
        QTest::addColumn<bool>("iniFile");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no INI file") << false << QByteArray()
                                     << QStringLiteral("Welcome to the Setup Wizard for your QDX-210WA.");
        QTest::newRow("INI names the product") << true << QByteArray("[Product]\nShortName=ABC-9\n")
                                               << QStringLiteral("Welcome to the Setup Wizard for your ABC-9.");
    }

    // The greeting names the product as the configuration does.
    void welcomeNamesTheProduct()
    {
        QFETCH(bool, iniFile);
        QFETCH(QByteArray, ini);
        QFETCH(QString, shown);
        if (iniFile)
            Configure(ini);
        else
            g_Var.LoadConfiguration(m_dir->filePath(QStringLiteral("swp-wizard")));
        Wizard w;
        QVERIFY(w.form.SwitchPage(w.form.FrameWelcome1, DIR_BACKWARD, 0));
        QVERIFY(w.form.FrameWelcome1->LbInfo1->isVisible());
        QCOMPARE(w.form.FrameWelcome1->LbInfo1->text(), shown);
        w.form.hide();
    }

    void buttonsAndTexts()
    {
        Configure("[TFrameLicense]\nChkAccept=I agree\nBtnNext=Onward\n[FormMain]\nGBoxLicense=Not here\n"
                  "[FormMain_FrameLicense1_CtrlPos]\nBtnExit=30,288,85,21\n");
        Wizard w;
        TFrameLicense *page = w.form.FrameLicense1;
        QCOMPARE(page->ChkAccept->text(), QStringLiteral("I agree"));
        QCOMPARE(page->BtnNext->text(), QStringLiteral("Onward"));
        QCOMPARE(page->GBoxLicense->title(), QStringLiteral(" License Agreement "));
        for (auto *b : {page->BtnExit, page->BtnBack, page->BtnNext}) {
            QCOMPARE(b->y(), 288);
            // Tab reaches the buttons; a click does not focus them.
            QCOMPARE(b->focusPolicy(), Qt::TabFocus);
            QVERIFY(!b->Face().isNull());
        }
        QCOMPARE(page->BtnBack->x(), 389);
        QCOMPARE(page->BtnExit->x(), 30);
        w.form.hide();
    }
};

QTEST_MAIN(TestFirstPages)
#include "tst_uframelicense.moc"
