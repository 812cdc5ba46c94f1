#include "usharppicture.h"

#include <QCache>
#include <QImageReader>

#include <cmath>

namespace {

const QString &TwinKey()
{
    static const QString key = QStringLiteral("SwpTwin2x");
    return key;
}

const QString &TwinFormatKey()
{
    static const QString key = QStringLiteral("SwpTwin2xFormat");
    return key;
}

// Twins ready to draw, by picture, ratio and key colour; the cost is in
// KiB. A window's pictures fit many times over, so scrolling lists and
// repainted buttons never read a file again.
QCache<QString, QImage> &Ready()
{
    static QCache<QString, QImage> cache(64 * 1024);
    return cache;
}

QImage ReadTwin(const QImage &picture)
{
    QImageReader reader(picture.text(TwinKey()), picture.text(TwinFormatKey()).toLatin1());
    reader.setAutoDetectImageFormat(false);
    QImage twin = reader.read();
    if (twin.size() != picture.size() * 2)
        return QImage();
    return twin;
}

void MakeTransparent(QImage &img, const QColor &key)
{
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb opaqueKey = key.rgb(); // alpha 255: premultiplied is the same
    for (int y = 0; y < img.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (line[x] == opaqueKey)
                line[x] = 0;
    }
}

} // namespace

QString TwinPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1)
        return path + QStringLiteral("@2x");
    return path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
}

void SetTwin(QImage &picture, const QString &path, const QByteArray &format)
{
    picture.setText(TwinKey(), path);
    picture.setText(TwinFormatKey(), QString::fromLatin1(format));
}

bool HasTwin(const QImage &picture)
{
    return !picture.isNull() && !picture.text(TwinKey()).isEmpty();
}

QImage SharpPicture(const QImage &picture, qreal ratio, const QColor &key)
{
    if (ratio <= 1.0 || !HasTwin(picture))
        return picture;
    const qreal drawn = std::min(ratio, 2.0);
    const QString id = QStringLiteral("%1 %2 %3").arg(picture.cacheKey()).arg(drawn).arg(key.isValid() ? key.rgb() : 0u);
    if (const QImage *ready = Ready().object(id))
        return ready->isNull() ? picture : *ready;
    QImage twin = ReadTwin(picture);
    if (twin.isNull()) {
        Ready().insert(id, new QImage(), 1); // read once, not at every paint
        return picture;
    }
    if (key.isValid())
        MakeTransparent(twin, key);
    if (drawn < 2.0) {
        const QSize pixels(int(std::ceil(picture.width() * drawn)), int(std::ceil(picture.height() * drawn)));
        twin = twin.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    twin.setDevicePixelRatio(drawn);
    Ready().insert(id, new QImage(twin), int(twin.sizeInBytes() / 1024) + 1);
    return twin;
}

QPixmap SharpPixmap(const QImage &picture, qreal ratio)
{
    return QPixmap::fromImage(SharpPicture(picture, ratio));
}
