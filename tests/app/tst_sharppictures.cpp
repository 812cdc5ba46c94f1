// Every window and page on a screen scaled above 100% (QT_SCALE_FACTOR,
// 2 unless set; CTest also runs it at 1.5): no picture is drawn enlarged
// from its 1x pixels. A paint device notes each picture the widgets draw,
// with the pixels it has and the device pixels it covers. A label enlarges
// a picture of too low a resolution itself before drawing it, so there the
// picture it holds is what counts.

#include "app/uformmain.h"
#include "app/uformprogress.h"
#include "app/uformres.h"
#include "app/uformresinstance.h"
#include "app/uglobalvar.h"
#include "controls/gwimage.h"
#include "controls/utrifacebtn.h"
#include "launcher/uformautorun.h"
#include "wireless/uformwpssurvey.h"
#include "wireless/uframesitesurvey.h"
#include "wireless/uframewlprofconfirm.h"
#include "wireless/uframewlprofile.h"
#include "wireless/uframewlprofpsk.h"
#include "wireless/uframewlprofsecurity.h"
#include "wireless/uframewlprofssid.h"
#include "wireless/uframewlprofwep.h"
#include "wireless/uframewlprofwlmode.h"
#include "wireless/uframewpssitesurvey.h"
#include "wireless/usurveylist.h"

#include "../guitest.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPaintEngine>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// Pictures that have no source finer than 1x, by their size in 1x pixels.
// The built-in pictures are all drawn at 2x too, so this is empty; a
// photograph shipped at 1x only would be listed here (and in
// docs/architecture.md).
const QList<QSize> OneXOnly = {};

struct TDrawn
{
    QSizeF Pixels;  // of the picture, in the part drawn
    QSizeF Covered; // device pixels
    QSizeF Logical; // the picture's size in 1x pixels
    bool Whole;     // or a piece of it
    QString What;
    bool Enlarged() const
    {
        return Pixels.width() + 0.5 < Covered.width() || Pixels.height() + 0.5 < Covered.height();
    }
};

// Draws nothing; notes every picture.
class TRecordingEngine : public QPaintEngine
{
public:
    TRecordingEngine() : QPaintEngine(AllFeatures) {}

    QList<TDrawn> Drawn;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & DirtyTransform)
            m_transform = state.transform();
    }
    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override
    {
        Note(r, sr, pm.size(), pm.devicePixelRatio(), QStringLiteral("pixmap"));
    }
    void drawImage(const QRectF &r, const QImage &img, const QRectF &sr, Qt::ImageConversionFlags) override
    {
        Note(r, sr, img.size(), img.devicePixelRatio(), QStringLiteral("image"));
    }
    void drawTiledPixmap(const QRectF &, const QPixmap &pm, const QPointF &) override
    {
        const QRectF tile(QPointF(0, 0), pm.deviceIndependentSize());
        Note(tile, QRectF(QPointF(0, 0), QSizeF(pm.size())), pm.size(), pm.devicePixelRatio(), QStringLiteral("tile"));
    }
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &, const QTextItem &) override {}
    Type type() const override { return User; }

private:
    void Note(const QRectF &r, const QRectF &sr, QSize size, qreal ratio, const QString &what)
    {
        Drawn.append({sr.size(), m_transform.mapRect(r).size(), QSizeF(size) / ratio, sr.size() == QSizeF(size), what});
    }
    QTransform m_transform;
};

class TRecordingDevice : public QPaintDevice
{
public:
    TRecordingDevice(QSize size, qreal ratio) : m_size(size), m_ratio(ratio) {}
    ~TRecordingDevice() override = default;
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QList<TDrawn> Drawn() const { return m_engine.Drawn; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return qCeil(m_size.width() * m_ratio);
        case PdmHeight:
            return qCeil(m_size.height() * m_ratio);
        case PdmWidthMM:
        case PdmHeightMM:
            return 100;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return int(m_ratio);
        case PdmDevicePixelRatioScaled:
            return int(m_ratio * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    qreal m_ratio;
    mutable TRecordingEngine m_engine;
};

QList<TDrawn> DrawnPictures(QWidget *w)
{
    TRecordingDevice device(w->size(), w->devicePixelRatio());
    w->render(&device);
    return device.Drawn();
}

// The pictures of at least 8 x 8 that a window drew whole: the style's own
// small pixmaps (check marks) and frames stretched from pieces are the
// style's business.
QList<TDrawn> Pictures(QWidget *w)
{
    QList<TDrawn> out;
    for (const TDrawn &d : DrawnPictures(w))
        if (d.Whole && d.Logical.width() >= 8 && d.Logical.height() >= 8)
            out.append(d);
    return out;
}

QString Describe(const TDrawn &d)
{
    return QStringLiteral("%1 of %2 x %3 (1x %4 x %5) over %6 x %7 device pixels")
        .arg(d.What)
        .arg(d.Pixels.width())
        .arg(d.Pixels.height())
        .arg(d.Logical.width())
        .arg(d.Logical.height())
        .arg(d.Covered.width())
        .arg(d.Covered.height());
}

void Settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QList<SurveyEntry> SampleSurvey()
{
    QList<SurveyEntry> entries;
    for (int i = 0; i < 5; ++i) {
        SurveyEntry e;
        const QByteArray ssid = QByteArray("net-") + QByteArray::number(i);
        e.Ssid = ssid;
        e.Signal = 10 + 20 * i;
        e.Channel = 1 + i;
        e.Authentication = static_cast<std::uint8_t>(i % 2 ? 3 : 0);
        e.Flag47 = static_cast<std::uint8_t>(i % 2);
        const std::uint8_t bssid[6] = {0, 1, 2, 3, 4, static_cast<std::uint8_t>(i)};
        std::memcpy(e.Bssid, bssid, 6);
        entries.append(e);
    }
    return entries;
}

using TScene = std::function<QWidget *(TFormAutorun &, TFormMain &, std::unique_ptr<QWidget> &)>;

// Shows one page of the wizard (or one step of the profile page).
TScene WizardPage(TFormMain::TPage which, int subPage = -1)
{
    return [which, subPage](TFormAutorun &, TFormMain &wizard, std::unique_ptr<QWidget> &) -> QWidget * {
        for (int i = 0; i < TFormMain::PageCount; ++i)
            if (TFrameBase *page = wizard.Page(static_cast<TFormMain::TPage>(i)))
                page->setVisible(i == which);
        if (subPage >= 0) {
            auto *profile = qobject_cast<TFrameWlProfile *>(wizard.Page(which));
            const QList<TFrameBase *> subs = {profile->FrameWlProfSSID1,     profile->FrameWlProfWlMode1,
                                              profile->FrameWlProfSecurity1, profile->FrameWlProfWEP1,
                                              profile->FrameWlProfPSK1,      profile->FrameWlProfConfirm1};
            for (int i = 0; i < subs.size(); ++i)
                subs[i]->setVisible(i == subPage);
        }
        if (which == TFormMain::pgSiteSurvey) {
            auto *survey = qobject_cast<TFrameSiteSurvey *>(wizard.Page(which));
            survey->SurveyList->clear();
            survey->SurveyList->AddEntries(SampleSurvey());
            survey->PlSearch->hide();
        }
        wizard.show();
        return &wizard;
    };
}

} // namespace

Q_DECLARE_METATYPE(TScene)

class TestSharpPictures : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    void Configure(const QByteArray &ini) { QVERIFY(LoadProgramIni(m_dir.path(), ini)); }
    QString Skin(const QString &file) const { return m_dir.filePath(QStringLiteral("skin/") + file); }
    static void WriteFace(const QString &path, QSize size, const QColor &colour)
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(colour);
        QVERIFY(img.save(path));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("skin")));
        QVERIFY2(qApp->devicePixelRatio() > 1, "run with QT_SCALE_FACTOR above 1");
    }
    void cleanup()
    {
        SetFormRes(nullptr);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void noPictureEnlarged_data()
    {
        QTest::addColumn<TScene>("scene");
        QTest::addColumn<int>("pictures"); // that the user sees at least
        QTest::newRow("launcher") << TScene([](TFormAutorun &launcher, TFormMain &, std::unique_ptr<QWidget> &) {
            launcher.show();
            return &launcher;
        }) << 5;
        QTest::newRow("launcher, guides unfolded")
            << TScene([](TFormAutorun &launcher, TFormMain &, std::unique_ptr<QWidget> &) {
                   launcher.show();
                   QTest::mouseClick(launcher.BtnUG, Qt::LeftButton);
                   return &launcher;
               })
            << 7;
        const struct
        {
            const char *name;
            TFormMain::TPage page;
            int pictures;
        } pages[] = {
            {"welcome", TFormMain::pgWelcome, 4},         {"licence", TFormMain::pgLicense, 5},
            {"tutorial", TFormMain::pgTutorial, 6},       {"tutorial 2", TFormMain::pgTutorial2, 6},
            {"device list", TFormMain::pgDevList, 4},     {"password", TFormMain::pgPassword, 5},
            {"setup method", TFormMain::pgSetupMethod, 5}, {"IP configuration", TFormMain::pgDevIPCfg, 5},
            {"mode selection", TFormMain::pgWlModeSel, 5}, {"wireless method", TFormMain::pgSetWlMethod, 5},
            {"WPS", TFormMain::pgWPSMethod, 5},           {"success", TFormMain::pgSuccess, 3},
            {"site survey", TFormMain::pgSiteSurvey, 5},
        };
        for (const auto &p : pages)
            QTest::newRow(p.name) << WizardPage(p.page) << p.pictures;
        for (int sub = 0; sub < 6; ++sub)
            QTest::addRow("profile step %d", sub + 1) << WizardPage(TFormMain::pgWlProfile, sub) << 5;
        QTest::newRow("progress") << TScene([](TFormAutorun &, TFormMain &, std::unique_ptr<QWidget> &own) {
            auto *progress = new TFormProgress;
            own.reset(progress);
            progress->show();
            return progress;
        }) << 1;
        QTest::newRow("WPS survey") << TScene([](TFormAutorun &, TFormMain &, std::unique_ptr<QWidget> &own) {
            auto *survey = new TFormWPSSurvey;
            own.reset(survey);
            survey->show();
            Settle();
            survey->FrameWPSSiteSurvey1->SurveyList->clear();
            survey->FrameWPSSiteSurvey1->SurveyList->AddEntries(SampleSurvey());
            return survey;
        }) << 3;
    }
    void noPictureEnlarged()
    {
        QFETCH(TScene, scene);
        QFETCH(int, pictures);
        Configure("");
        TFormRes res;
        SetFormRes(&res);
        TFormAutorun launcher;
        TFormMain wizard;
        std::unique_ptr<QWidget> own;
        QWidget *window = scene(launcher, wizard, own);
        Settle();
        const QList<TDrawn> drawn = Pictures(window);
        QVERIFY2(drawn.size() >= pictures, qPrintable(QStringLiteral("%1 pictures drawn").arg(drawn.size())));
        for (const TDrawn &d : drawn)
            if (!OneXOnly.contains(d.Logical.toSize()))
                QVERIFY2(!d.Enlarged(), qPrintable(Describe(d)));
        const qreal needed = std::min(window->devicePixelRatio(), 2.0);
        for (const QLabel *label : window->findChildren<QLabel *>()) {
            const QPixmap pixmap = label->pixmap();
            if (!label->isVisibleTo(window) || pixmap.isNull()
                || OneXOnly.contains(pixmap.deviceIndependentSize().toSize()))
                continue;
            QVERIFY2(pixmap.devicePixelRatio() >= needed,
                     qPrintable(QStringLiteral("%1 holds a picture at %2x").arg(label->objectName()).arg(pixmap.devicePixelRatio())));
        }
        if (own)
            own->hide();
        wizard.hide();
        launcher.hide();
    }

    // A shaped button is cut out along its 1x outline; the finer face must
    // not show its key colour inside it.
    void noKeyColourShows()
    {
        Configure("");
        TFormRes res;
        SetFormRes(&res);
        TFormAutorun launcher;
        TFormMain wizard;
        launcher.show();
        wizard.show();
        Settle();
        QList<TTrifaceBtn *> buttons = launcher.findChildren<TTrifaceBtn *>();
        buttons << wizard.Page(TFormMain::pgTutorial)->findChildren<TTrifaceBtn *>();
        QVERIFY(buttons.size() >= 7);
        for (TTrifaceBtn *button : buttons) {
            const QImage shown = button->grab().toImage();
            int pink = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QColor c = shown.pixelColor(x, y);
                    pink += c.red() > 160 && c.blue() > 160 && c.green() < 120;
                }
            QVERIFY2(pink == 0, qPrintable(QStringLiteral("%1: %2 pixels of the key colour").arg(button->objectName()).arg(pink)));
        }
        wizard.hide();
        launcher.hide();
    }

    // A skin file replaces a picture as at 1x; a twin of twice its size
    // beside it, named as Qt names them, is drawn on the scaled screen. A
    // twin of another size or one that cannot be read leaves the 1x file.
    void skinTwin_data()
    {
        QTest::addColumn<QString>("twin"); // what lies beside the 1x file
        QTest::addColumn<bool>("twinShown");
        QTest::newRow("twice the size") << "double" << true;
        QTest::newRow("no twin") << "" << false;
        QTest::newRow("twin of the same size") << "same" << false;
        QTest::newRow("twin not a picture") << "garbage" << false;
    }
    void skinTwin()
    {
        QFETCH(QString, twin);
        QFETCH(bool, twinShown);
        const QColor oneX(0x20, 0x60, 0xA0), twoX(0xA0, 0x40, 0x20);
        for (const QString &file : QDir(Skin(QString())).entryList(QDir::Files))
            QVERIFY(QFile::remove(Skin(file)));
        WriteFace(Skin(QStringLiteral("next.bmp")), QSize(85, 21), oneX);
        if (twin == QLatin1String("double") || twin == QLatin1String("same"))
            WriteFace(Skin(QStringLiteral("next@2x.bmp")), twin == QLatin1String("double") ? QSize(170, 42) : QSize(85, 21),
                      twoX);
        if (twin == QLatin1String("garbage")) {
            QFile f(Skin(QStringLiteral("next@2x.bmp")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("BM not a bitmap");
        }
        Configure("[Product]\nRes_Path=skin\n[FormRes_TImage]\nImgBtnN=next.bmp\n"
                  "[FormMain_FrameTutorial1_CtrlPos]\nBtnNext=400,280\n");
        TFormRes res(nullptr, [](const QString &text) { QFAIL(qPrintable(text)); });
        SetFormRes(&res);
        TFormMain wizard;
        for (int i = 0; i < TFormMain::PageCount; ++i)
            if (TFrameBase *page = wizard.Page(static_cast<TFormMain::TPage>(i)))
                page->setVisible(i == TFormMain::pgTutorial);
        wizard.show();
        Settle();
        auto *next = wizard.Page(TFormMain::pgTutorial)->findChild<TTrifaceBtn *>(QStringLiteral("BtnNext"));
        QVERIFY(next);
        // Laid out by the 1x file and the INI's 1x positions, whatever lies
        // beside the file.
        QCOMPARE(next->geometry(), QRect(400, 280, 85, 21));
        const QImage shown = next->grab().toImage();
        QCOMPARE(shown.pixelColor(shown.width() / 4, 2), twinShown ? twoX : oneX);
        bool enlarged = false;
        for (const TDrawn &d : Pictures(next))
            enlarged = enlarged || d.Enlarged();
        QCOMPARE(enlarged, !twinShown);
        wizard.hide();
    }
};

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestSharpPictures test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharppictures.moc"
