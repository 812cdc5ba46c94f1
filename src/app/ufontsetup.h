#pragma once

#include <QFont>
#include <QString>

// The windows are pixel layouts made for Tahoma 8 point (11 pixels high).
// Debian's fonts-wine ships a metric-compatible Tahoma in a folder of its own
// that fontconfig does not know; it is registered with Qt directly.

inline constexpr const char *WineFontDir = "/usr/share/wine/fonts";
inline constexpr int DefaultFontPixels = 11;

// Registers tahoma.ttf from fontDir when present and makes an 11-pixel face
// the application font: Tahoma when registered, otherwise the platform's
// sans-serif face. Its bold is the regular face thickened. Returns the family
// chosen. Needs a QGuiApplication.
QString SetupApplicationFonts(const QString &fontDir = QString::fromLatin1(WineFontDir));

// The family SetupApplicationFonts chose (the application font's before).
QString UiFontFamily();

// A font of the chosen family at an exact pixel size, whatever the screen's
// resolution.
QFont UiFont(int pixelSize, bool bold = false);
