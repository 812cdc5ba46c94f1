#include "app/ufontsetup.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

class TestFontSetup : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // Runs first: once registered, the face stays for the process.
    void withoutTheFaceFallsBackToSansSerif()
    {
        QTemporaryDir empty;
        const QString family = SetupApplicationFonts(empty.path());
        QVERIFY(!family.isEmpty());
        QCOMPARE(UiFontFamily(), family);
        QCOMPARE(QFontInfo(QApplication::font()).pixelSize(), DefaultFontPixels);
    }

    void registersTheWineFace()
    {
        if (!QFile::exists(QStringLiteral("%1/tahoma.ttf").arg(QLatin1String(WineFontDir))))
            QSKIP("fonts-wine is not installed");
        QCOMPARE(SetupApplicationFonts(), QStringLiteral("Tahoma"));
        QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("Tahoma"));
        const QLabel label(QStringLiteral("Next"));
        QCOMPARE(QFontInfo(label.font()).family(), QStringLiteral("Tahoma"));
        QCOMPARE(QFontInfo(label.font()).pixelSize(), DefaultFontPixels);
        QVERIFY(QFontInfo(UiFont(13, true)).bold());
    }

    void pixelSizesAreHonoured_data()
    {
        QTest::addColumn<int>("pixels");
        for (int px : {11, 13, 18, 20, 24})
            QTest::addRow("%d px", px) << px;
    }
    void pixelSizesAreHonoured()
    {
        QFETCH(int, pixels);
        const QFont f = UiFont(pixels);
        QCOMPARE(QFontInfo(f).pixelSize(), pixels);
        QCOMPARE(QFontInfo(f).family(), UiFontFamily());
    }
};

QTEST_MAIN(TestFontSetup)
#include "tst_ufontsetup.moc"
