#include "app/uformres.h"
#include "app/uglobalvar.h"
#include "app/uskinpixels.h"
#include "controls/utrifacebtn.h"

#include "../guitest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QResource>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QColor Marker(0x12, 0x34, 0x56);

QImage Marked(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Marker);
    return img;
}

} // namespace

class TestFormRes : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QStringList m_errors;

    // A program folder with the INI and a skin folder "skin".
    void Configure(const QByteArray &ini)
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("skin"));
        QVERIFY(LoadProgramIni(m_dir.path(), ini));
    }
    QString Skin(const QString &file) const { return m_dir.filePath(QStringLiteral("skin/") + file); }
    std::unique_ptr<TFormRes> Create()
    {
        return std::make_unique<TFormRes>(nullptr, [this](const QString &text) { m_errors << text; });
    }

private slots:
    void init() { m_errors.clear(); }
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // The built-in pictures are shown without an image decoder: no image
    // format plugin is loaded for them. First, before anything decodes.
    void builtInWithoutDecoder()
    {
        Configure("");
        auto res = Create();
        for (const TFormRes::TImageField &f : TFormRes::ImageFields())
            QVERIFY(!((*res).*f.Field).Get().isNull());
        QVERIFY(!res->ImgsType.Get().isEmpty());
        QVERIFY(!res->SortInc.Get().isNull());
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        for (const char *plugin : {"libqjpeg", "libqgif", "libqico", "libjpeg"})
            QVERIFY2(!mapped.contains(plugin), plugin);
    }

    void builtInPictures_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QSize>("size");
        const QList<QPair<const char *, QSize>> sizes = {
            {"ImgBGMain", {600, 450}},          {"ImgFrameBG", {600, 324}},         {"ImgBtnN", {85, 21}},
            {"ImgBtnH", {85, 21}},              {"ImgBtnD", {85, 21}},              {"ImgBGProgress", {190, 50}},
            {"ImgTutorial", {516, 270}},        {"ImgBGAutorun", {600, 450}},       {"ImgBtnSetupWizardN", {197, 32}},
            {"ImgBtnSetupWizardD", {197, 32}},  {"ImgBtnUGN", {197, 31}},           {"ImgBtnUGD", {197, 31}},
            {"ImgBtnProductRegN", {197, 30}},   {"ImgBtnProductRegD", {197, 30}},   {"ImgBtnExitN", {197, 31}},
            {"ImgBtnExitD", {197, 31}},         {"ImgTutorial2", {552, 240}},       {"ImgBtnUG_UGN", {197, 21}},
            {"ImgBtnUG_UGD", {197, 21}},        {"ImgBtnUG_QIGN", {197, 21}},       {"ImgBtnUG_QIGD", {197, 21}},
        };
        QCOMPARE(sizes.size(), TFormRes::ImageFields().size());
        for (const auto &[field, size] : sizes)
            QTest::newRow(field) << QString::fromLatin1(field) << size;
    }
    void builtInPictures()
    {
        QFETCH(QString, field);
        QFETCH(QSize, size);
        Configure("");
        auto res = Create();
        const QImage *img = res->Image(field);
        QVERIFY(img);
        QCOMPARE(img->size(), size);
        // The pixels of the picture as drawn, decoded as a skin file is.
        const bool bitmap = field.startsWith(QLatin1String("ImgBtn")) && !field.startsWith(QLatin1String("ImgBtnUG_"));
        QImageReader drawn(QStringLiteral(SWP_DRAWN_SKIN_DIR "/") + field +
                           (bitmap ? QStringLiteral(".bmp") : QStringLiteral(".jpg")));
        const QImage expected = drawn.read();
        QVERIFY2(!expected.isNull(), qPrintable(drawn.errorString()));
        QCOMPARE(img->format(), expected.format());
        QVERIFY(*img == expected);
        // Shown from the program's own data, not from a copy.
        const QResource compiled(QStringLiteral(":/skin/") + QFileInfo(drawn.fileName()).fileName() +
                                 QLatin1String(SkinPixelsSuffix));
        QCOMPARE(img->constBits(), compiled.data() + sizeof(TSkinPixelsHeader));
        if (field.startsWith(QLatin1String("ImgBtn")) && !field.startsWith(QLatin1String("ImgBtnUG_"))) {
            // A shaped face: fuchsia corners cut away, the middle kept.
            TTrifaceBtn btn;
            btn.SetFace(*img);
            btn.SetAutoShape(true);
            QVERIFY(!btn.mask().contains(QPoint(0, 0)));
            QVERIFY(btn.mask().contains(QPoint(size.width() / 2, size.height() / 2)));
        }
        QVERIFY(m_errors.isEmpty());
    }

    void builtInIconsAndArrows()
    {
        Configure("");
        auto res = Create();
        QCOMPARE(res->ImgsType.Get().size(), 9);
        for (const QImage &icon : res->ImgsType.Get())
            QCOMPARE(icon.size(), QSize(16, 16));
        QCOMPARE(res->SortInc.Get().size(), QSize(10, 10));
        QCOMPARE(res->SortDec.Get().size(), QSize(10, 10));
    }

    void replacement_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("btnReplaced");
        QTest::addColumn<bool>("bgReplaced");
        QTest::addColumn<int>("errors");
        const QByteArray both = "[FormRes_TImage]\nImgBGMain=bg.jpg\nImgBtnN=btn.bmp\n";
        QTest::newRow("present") << "[Product]\nRes_Path=skin\n" + both << true << true << 0;
        QTest::newRow("backslash folder") << "[Product]\nRes_Path=skin\\\n" + both << true << true << 0;
        QTest::newRow("missing file") << QByteArray("[Product]\nRes_Path=skin\n[FormRes_TImage]\nImgBtnN=nosuch.bmp\n")
                                      << false << false << 0;
        QTest::newRow("missing folder") << "[Product]\nRes_Path=nosuch\n" + both << false << false << 0;
        QTest::newRow("no Res_Path: program folder")
            << QByteArray("[FormRes_TImage]\nImgBtnN=skin/btn.bmp\n") << true << false << 0;
        QTest::newRow("corrupt stops the loop")
            << QByteArray("[Product]\nRes_Path=skin\n[FormRes_TImage]\nImgBGMain=bad.jpg\nImgBtnN=btn.bmp\n") << false
            << false << 1;
        QTest::newRow("type by extension")
            << QByteArray("[Product]\nRes_Path=skin\n[FormRes_TImage]\nImgBGMain=bg-as.bmp\n") << false << false << 1;
    }
    void replacement()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, btnReplaced);
        QFETCH(bool, bgReplaced);
        QFETCH(int, errors);
        Configure(ini);
        QVERIFY(Marked({85, 21}).save(Skin(QStringLiteral("btn.bmp")), "BMP"));
        QVERIFY(Marked({600, 450}).save(Skin(QStringLiteral("bg.jpg")), "JPEG", 100));
        QFile::remove(Skin(QStringLiteral("bg-as.bmp")));
        QVERIFY(QFile::copy(Skin(QStringLiteral("bg.jpg")), Skin(QStringLiteral("bg-as.bmp"))));
        QFile bad(Skin(QStringLiteral("bad.jpg")));
        QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write("\xFF\xD8\xFF\xE0 this is no picture");
        bad.close();

        auto res = Create();
        QCOMPARE(res->ImgBtnN.Get().pixelColor(42, 10) == Marker, btnReplaced);
        // JPEG is lossy: close to the marker is replaced.
        const QColor bg = res->ImgBGMain.Get().pixelColor(300, 200);
        const bool bgIsMarker = qAbs(bg.red() - Marker.red()) < 4 && qAbs(bg.blue() - Marker.blue()) < 4;
        QCOMPARE(bgIsMarker, bgReplaced);
        QCOMPARE(res->ImgBGMain.Get().size(), QSize(600, 450));
        QCOMPARE(m_errors.size(), errors);
        if (errors)
            QVERIFY2(m_errors.first().contains(QStringLiteral("skin/")), qPrintable(m_errors.first()));
    }
};

QTEST_MAIN(TestFormRes)
#include "tst_uformres.moc"
