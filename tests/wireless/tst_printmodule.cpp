#include "wltestbench.h"
#include "../support/dialogdriver.h"

#include "controls/utrifacebtn.h"
#include "wireless/uframewlprofconfirm.h"
#include "wireless/uframewlprofile.h"
#include "wireless/uframewlprofsecurity.h"
#include "wireless/uframewlprofssid.h"
#include "wireless/uframewlprofwlmode.h"

#include <QComboBox>
#include <QLibraryInfo>
#include <QLineEdit>
#include <stdexcept>

namespace {
// Whether a library whose file name holds part is mapped into this process.
bool Mapped(const char *part)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(part);
}
} // namespace

// Printing on the confirmation page through the print module, in a process
// linked like swp-wizard: without Qt Print Support. The cases that cannot
// load the module come first; once loaded, it stays for the process.
class TestPrintModule : public QObject
{
    Q_OBJECT

    std::unique_ptr<WizardBench> b;
    TFrameWlProfile *profile = nullptr;

    TFrameWlProfConfirm *Confirm()
    {
        b->Show<TFrameWlProfile>(TFormMain::pgWlProfile);
        profile->FrameWlProfSSID1->EdtSSID->setText(QStringLiteral("printed-net"));
        for (TFrameWlProfPage *page : {static_cast<TFrameWlProfPage *>(profile->FrameWlProfSSID1),
                                       static_cast<TFrameWlProfPage *>(profile->FrameWlProfWlMode1)}) {
            QTest::mouseClick(page->BtnNext, Qt::LeftButton);
            b->Settle();
        }
        QComboBox *security = profile->FrameWlProfSecurity1->CmbSecurity;
        security->setCurrentIndex(security->findData(0));
        QTest::mouseClick(profile->FrameWlProfSecurity1->BtnNext, Qt::LeftButton);
        b->Settle();
        return profile->FrameWlProfConfirm1;
    }

private slots:
    void init()
    {
        b = std::make_unique<WizardBench>();
        b->Placeholder(TFormMain::pgSetWlMethod, "FakeSetWlMethod");
        b->Placeholder(TFormMain::pgSiteSurvey, "FakeSiteSurvey");
        b->Placeholder(TFormMain::pgSuccess, "FakeSuccess");
        profile = qobject_cast<TFrameWlProfile *>(b->Form->Page(TFormMain::pgWlProfile));
        g_Var.DeviceMode = DEVICE_AP;
    }

    void cleanup()
    {
        b.reset();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // Print tells why it cannot print and leaves the page as it was.
    void moduleMissing_data()
    {
        QTest::addColumn<QString>("module"); // "text": a file that is no library
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such file") << "/nonexistent/swp-print.so" << "/nonexistent/swp-print.so";
        QTest::newRow("not a library") << "text" << "swp-print.so";
        const QString core = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6");
        QTest::newRow("no entry point") << core << "SwpPrintApi";
    }
    void moduleMissing()
    {
        QFETCH(QString, module);
        QFETCH(QString, reason);
        if (module == QStringLiteral("text")) {
            module = b->Dir.filePath(QStringLiteral("swp-print.so"));
            QFile f(module);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a library\n");
        }
        TFrameWlProfConfirm *c = Confirm();
        QCOMPARE(profile->CurrentSubPage(), c);
        c->PrintModulePath = module;
        DialogDriver<QDialog> dialogs([](QDialog *d) { d->reject(); });
        QTest::mouseClick(c->BtnPrint, Qt::LeftButton);
        QTRY_COMPARE(b->Boxes.Texts.size(), 1);
        const QString text = b->Boxes.Texts.constFirst();
        QVERIFY2(text.startsWith(QStringLiteral("Unable to print the settings.\n\n")), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
        QCOMPARE(b->Boxes.Captions, QStringList{g_Var.MsgTitle});
        QCOMPARE(dialogs.Seen, 0);
        QCOMPARE(profile->CurrentSubPage(), c);
        QVERIFY(!Mapped("libQt6PrintSupport"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, c->Printer());
    }

    // Nothing of printing is mapped until the first Print, which then opens
    // the print dialog.
    void loadedOnFirstPrint()
    {
        TFrameWlProfConfirm *c = Confirm();
        QCOMPARE(profile->CurrentSubPage(), c);
        QVERIFY(!Mapped("libQt6PrintSupport"));
        QVERIFY(!Mapped("libcups"));
        QString shown;
        DialogDriver<QDialog> dialog([&shown](QDialog *d) {
            shown = d->objectName();
            d->reject();
        });
        QTest::mouseClick(c->BtnPrint, Qt::LeftButton);
        QCOMPARE(dialog.Seen, 1);
        QCOMPARE(shown, QStringLiteral("PrintDlgSetting"));
        QVERIFY(b->Boxes.Texts.isEmpty());
        QVERIFY(Mapped("libQt6PrintSupport"));
    }
};

QTEST_MAIN(TestPrintModule)
#include "tst_printmodule.moc"
