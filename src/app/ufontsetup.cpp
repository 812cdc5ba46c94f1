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
    for (const char *file : {"tahoma.ttf", "tahomabd.ttf"}) {
        const QString path = dir.filePath(QString::fromLatin1(file));
        if (!QFile::exists(path))
            continue;
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (family.isEmpty() && !families.isEmpty())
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
