#include "uformres.h"

#include "udebug.h"
#include "uglobalvar.h"
#include "uskinpixels.h"
#include "uthreadini.h"

#include "controls/usharppicture.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QResource>
#include <cstring>

namespace {

constexpr int IconCount = 9;

// The reader format for a file extension: the extension alone decides how
// a skin file is decoded.
QByteArray FormatOf(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("jpe"))
        return "jpeg";
    return ext.toLatin1();
}

// Skin settings written for Windows use backslashes.
QString LocalPath(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QImage Resource(const QString &file)
{
    // Pixels compiled in (uskinpixels.h): shown from where they lie, without
    // a copy, when they are uncompressed and aligned as the build leaves them.
    const QResource resource(QStringLiteral(":/skin/") + file + QLatin1String(SkinPixelsSuffix));
    const QByteArray bytes = resource.uncompressedData();
    TSkinPixelsHeader h{};
    if (bytes.size() >= static_cast<qsizetype>(sizeof h))
        std::memcpy(&h, bytes.constData(), sizeof h);
    const auto *pixels = reinterpret_cast<const uchar *>(bytes.constData()) + sizeof h;
    const qsizetype size = static_cast<qsizetype>(h.BytesPerLine) * h.Height;
    if (std::memcmp(h.Magic, SkinPixelsMagic, sizeof h.Magic) != 0 || bytes.size() - qsizetype(sizeof h) < size) {
        Q_ASSERT_X(false, "TFormRes", "built-in picture missing");
        return QImage();
    }
    QImage img(pixels, static_cast<int>(h.Width), static_cast<int>(h.Height), static_cast<qsizetype>(h.BytesPerLine),
               static_cast<QImage::Format>(h.Format));
    const bool inPlace = resource.compressionAlgorithm() == QResource::NoCompression
                         && reinterpret_cast<quintptr>(pixels) % alignof(std::uint32_t) == 0;
    if (!inPlace)
        img = img.copy();
    // Every built-in picture is drawn at 2x too; that twin stays compressed
    // and is decoded only on a screen that needs it. Named while img is the
    // only holder of its pixels: a shared image would be copied to take it.
    SetTwin(img, TwinPath(QStringLiteral(":/skin/") + file), FormatOf(file));
    return img;
}

// A skin file's "@2x" twin beside it, when it has one of twice its size;
// the size comes from the file's header, the pixels only when drawn.
void FindSkinTwin(const char *field, const QString &path, QImage &img)
{
    const QString twin = TwinPath(path);
    if (!QFileInfo(twin).isFile())
        return;
    QImageReader reader(twin, FormatOf(twin));
    reader.setAutoDetectImageFormat(false);
    if (reader.size() != img.size() * 2) {
        DebugPrintf("TFormRes: skin picture %s: %s is not twice the size of %s, not used", field,
                    qPrintable(QDir::toNativeSeparators(twin)), qPrintable(QDir::toNativeSeparators(path)));
        return;
    }
    SetTwin(img, twin, FormatOf(twin));
}

} // namespace

#define FIELD(name) TFormRes::TImageField{#name, &TFormRes::name}

const QList<TFormRes::TImageField> &TFormRes::ImageFields()
{
    static const QList<TImageField> fields = {
        FIELD(ImgBGMain),          FIELD(ImgFrameBG),         FIELD(ImgBtnN),           FIELD(ImgBtnH),
        FIELD(ImgBtnD),            FIELD(ImgBGProgress),      FIELD(ImgTutorial),       FIELD(ImgBGAutorun),
        FIELD(ImgBtnSetupWizardN), FIELD(ImgBtnSetupWizardD), FIELD(ImgBtnUGN),         FIELD(ImgBtnUGD),
        FIELD(ImgBtnProductRegN),  FIELD(ImgBtnProductRegD),  FIELD(ImgBtnExitN),       FIELD(ImgBtnExitD),
        FIELD(ImgTutorial2),       FIELD(ImgBtnUG_UGN),       FIELD(ImgBtnUG_UGD),      FIELD(ImgBtnUG_QIGN),
        FIELD(ImgBtnUG_QIGD),
    };
    return fields;
}

#undef FIELD

TFormRes::TFormRes(QObject *owner, TErrorBox errorBox)
    : QObject(owner)
{
    setObjectName(QStringLiteral("FormRes"));
    SetBuiltIn();
    ReplaceFromSkinFolder(errorBox);
}

const QImage *TFormRes::Image(const QString &name) const
{
    for (const TImageField &f : ImageFields())
        if (name == QLatin1String(f.Name))
            return &(this->*f.Field).Get();
    return nullptr;
}

void TFormRes::Decode(const QString &resource, QImage &out)
{
    out = Resource(resource);
}

void TFormRes::Decode(const QString &resource, TImageList &out)
{
    for (int i = 0; i < IconCount; ++i)
        out.append(Resource(resource.arg(i)));
}

void TFormRes::SetBuiltIn()
{
    for (const TImageField &f : ImageFields()) {
        const QString name = QLatin1String(f.Name);
        const bool bitmap = name.startsWith(QLatin1String("ImgBtn")) && !name.startsWith(QLatin1String("ImgBtnUG_"));
        TSkinPicture &picture = this->*f.Field;
        picture.m_resource = name + (bitmap ? QStringLiteral(".bmp") : QStringLiteral(".jpg"));
        picture.m_value = QImage();
        picture.m_decoded = false;
    }
    ImgsType.m_resource = QStringLiteral("ImgsType_%1.png");
    SortInc.m_resource = QStringLiteral("SortInc.png");
    SortDec.m_resource = QStringLiteral("SortDec.png");
}

void TFormRes::ReplaceFromSkinFolder(const TErrorBox &errorBox)
{
    if (!g_Var.Ini)
        return;
    QString folder = g_Var.AppPath + LocalPath(g_Var.Ini->ReadString("Product", "Res_Path", ""));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    if (!QDir(folder).exists())
        return;
    for (const TImageField &f : ImageFields()) {
        const QString file = LocalPath(g_Var.Ini->ReadString("FormRes_TImage", f.Name, ""));
        if (file.isEmpty())
            continue;
        const QString path = folder + file;
        if (!QFileInfo(path).isFile())
            continue;
        QImageReader reader(path, FormatOf(path));
        reader.setAutoDetectImageFormat(false);
        QImage img = reader.read();
        if (img.isNull()) {
            // As an error escaping the loop: later pictures keep their
            // built-in content, start-up goes on.
            const QString text = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reader.errorString());
            DebugPrintf("TFormRes: skin picture %s not loaded: %s", f.Name, qPrintable(text));
            if (errorBox)
                errorBox(text);
            return;
        }
        FindSkinTwin(f.Name, path, img);
        TSkinPicture &picture = this->*f.Field;
        picture.m_value = img;
        picture.m_decoded = true;
    }
}

void TFormRes::ShowErrorBox(const QString &text)
{
    QMessageBox::critical(nullptr, g_Var.AppTitle, text);
}
