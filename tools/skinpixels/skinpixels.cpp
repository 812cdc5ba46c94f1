// swp_skinpixels OUTDIR PICTURE...: writes each picture's decoded pixels to
// OUTDIR/<file name>.px (src/app/uskinpixels.h) for the program to compile in.
// Decoded by Qt's readers by extension, as the program decoded them before,
// so the program shows the same pixels.

#include "app/uskinpixels.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: swp_skinpixels OUTDIR PICTURE...\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "swp_skinpixels: cannot make %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const QString ext = QFileInfo(path).suffix().toLower();
        QImageReader reader(path, ext == QLatin1String("jpg") ? QByteArray("jpeg") : ext.toLatin1());
        reader.setAutoDetectImageFormat(false);
        const QImage img = reader.read();
        if (img.isNull()) {
            std::fprintf(stderr, "swp_skinpixels: %s: %s\n", argv[i], qPrintable(reader.errorString()));
            return 1;
        }
        TSkinPixelsHeader h{};
        std::memcpy(h.Magic, SkinPixelsMagic, sizeof h.Magic);
        h.Width = static_cast<std::uint32_t>(img.width());
        h.Height = static_cast<std::uint32_t>(img.height());
        h.BytesPerLine = static_cast<std::uint32_t>(img.bytesPerLine());
        h.Format = static_cast<std::uint32_t>(img.format());
        QFile f(out.filePath(QFileInfo(path).fileName() + QLatin1String(SkinPixelsSuffix)));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || f.write(reinterpret_cast<const char *>(&h), sizeof h) != sizeof h
            || f.write(reinterpret_cast<const char *>(img.constBits()), img.sizeInBytes()) != img.sizeInBytes()
            || !f.flush()) {
            std::fprintf(stderr, "swp_skinpixels: %s: %s\n", qPrintable(f.fileName()), qPrintable(f.errorString()));
            return 1;
        }
    }
    return 0;
}
