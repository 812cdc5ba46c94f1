#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// Helpers without widgets. The widget helpers are in uguiutility.h.

// "00:1A:2B:3C:4D:5E".
QString FormatMAC(const std::uint8_t *bytes);

// True when every character is a hexadecimal digit (the empty text too).
bool IsHexText(const QString &text);

// True when every character is printable ASCII (blank to tilde; the empty
// text too). Keys travel as these bytes, one per character.
bool IsPrintableAscii(const QString &text);

// What a network name shows: its bytes up to the first NUL, read as UTF-8
// when they are valid UTF-8, otherwise one character per byte (the byte's
// value as the code point). A name is bytes and need not be UTF-8.
QString SsidText(const QByteArray &ssid);

// The bytes of a name box that was filled with SsidText(source) and now
// shows `shown`: the source bytes themselves while the text is unchanged
// (re-encoding would turn bytes that are not UTF-8 into another name),
// otherwise the UTF-8 form of what was typed.
QByteArray SsidBytes(const QString &shown, const QByteArray &source);

// Surrounds a non-empty caption with one space on each side where it has none.
void PadCaption(QString &text);

// An integer as the configuration writes it: decimal with an optional sign,
// or hexadecimal after "0x", "0X" or "$" (up to 32 bits). Nothing else.
std::optional<std::int32_t> ParseInteger(QStringView text);

// Parses a comma text ("10,20", "10 20", "\"10\",$1F") and stores the items
// that are integers in out, at most max of them; returns how many integers
// there were (which can exceed max).
int ParseIntList(const QString &text, std::int32_t *out, int max);

// Runs the event loop for ms milliseconds (timers, posted messages and
// painting go on), then returns true. 0 returns at once. Whatever ran
// meanwhile may have changed the caller's world.
bool WaitPumping(std::uint32_t ms);
