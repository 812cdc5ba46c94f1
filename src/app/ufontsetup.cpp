#include "ufontsetup.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

namespace {

QString g_family;

} // namespace

QString SetupApplicationFonts(const QString &fontDir)
{
    QString family;
    const QDir dir(fontDir);
    // Only the regular face: the package's bold file is a wider, letter-spaced
    // design with regular strokes, so bold text would not look bold. Without
    // a bold face of the family the font engine thickens the regular one.
    const QString path = dir.filePath(QStringLiteral("tahoma.ttf"));
    if (QFile::exists(path)) {
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            family = families.first();
    }
    if (family.isEmpty()) {
        QFont fallback;
        fallback.setStyleHint(QFont::SansSerif);
        fallback.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                              QStringLiteral("sans-serif")});
        family = QFontInfo(fallback).family();
    }
    g_family = family;
    QGuiApplication::setFont(UiFont(DefaultFontPixels));
    return family;
}

QString UiFontFamily()
{
    return g_family.isEmpty() ? QGuiApplication::font().family() : g_family;
}

QFont UiFont(int pixelSize, bool bold)
{
    QFont f(UiFontFamily());
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}
