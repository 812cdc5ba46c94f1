#pragma once

#include <QByteArray>
#include <QString>

// Text in Windows code pages, converted through iconv. Code pages are named
// by their Windows number (1252, 950, 936, 932, 949, ...).
namespace CodePage {

// True when iconv knows the code page.
bool IsSupported(int codePage);

// Decodes bytes of the code page; bytes that do not convert become U+FFFD.
// An unknown code page decodes as Windows-1252.
QString Decode(const QByteArray &bytes, int codePage);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(const QByteArray &bytes);

// The "ANSI" text of a file written on Windows: UTF-8 when the bytes are
// valid UTF-8, Windows-1252 otherwise.
QString DecodeAnsi(const QByteArray &bytes);

} // namespace CodePage
