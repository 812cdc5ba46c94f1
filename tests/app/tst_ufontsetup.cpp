#include "app/ufontsetup.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The mean length of the dark runs along the rows of a line of text drawn in
// font: how thick its vertical strokes are, whatever the letter spacing.
double StrokeWidth(const QFont &font)
{
    const QString text = QStringLiteral("Network Settings I accept the terms");
    const QFontMetrics fm(font);
    QImage image(fm.horizontalAdvance(text) + 10, fm.height() + 4, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(5, 2 + fm.ascent(), text);
    p.end();
    long ink = 0, runs = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        bool inRun = false;
        for (int x = 0; x < image.width(); ++x) {
            const bool dark = line[x] < 128;
            ink += dark;
            runs += dark && !inRun;
            inRun = dark;
        }
    }
    return runs ? double(ink) / double(runs) : 0;
}

// The sizes the windows and the built-in pictures use.
void PixelSizeRows()
{
    QTest::addColumn<int>("pixels");
    for (int px : {11, 13, 18, 20, 24})
        QTest::addRow("%d px", px) << px;
}

} // namespace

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

    // Bold captions and headings must stand out by their strokes, not only
    // by wider letter spacing.
    void boldHasHeavierStrokes_data() { PixelSizeRows(); }
    void boldHasHeavierStrokes()
    {
        QFETCH(int, pixels);
        SetupApplicationFonts();
        const double regular = StrokeWidth(UiFont(pixels));
        const double bold = StrokeWidth(UiFont(pixels, true));
        QVERIFY2(bold >= 1.25 * regular, qPrintable(QStringLiteral("%1: regular strokes %2 px, bold %3 px")
                                                       .arg(UiFontFamily())
                                                       .arg(regular)
                                                       .arg(bold)));
    }

    void pixelSizesAreHonoured_data() { PixelSizeRows(); }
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
