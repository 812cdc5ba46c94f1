#include "uutility.h"

#include "uwaitscale.h"

#include <algorithm>
#include <cstdint>

#include <QEventLoop>
#include <QTimer>

QString FormatMAC(const std::uint8_t *b)
{
    return QString::asprintf("%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
}

bool IsHexText(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

bool IsPrintableAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; });
}

namespace {

QByteArray UpToNul(const QByteArray &bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

} // namespace

QString SsidText(const QByteArray &ssid)
{
    const QByteArray bytes = UpToNul(ssid);
    // Valid means it comes back as the same bytes: a cut sequence, an
    // overlong form or a stray continuation byte does not.
    const QString utf8 = QString::fromUtf8(bytes);
    return utf8.toUtf8() == bytes ? utf8 : QString::fromLatin1(bytes);
}

QByteArray SsidBytes(const QString &shown, const QByteArray &source)
{
    return shown == SsidText(source) ? UpToNul(source) : shown.toUtf8();
}

void PadCaption(QString &text)
{
    if (text.isEmpty())
        return;
    if (text.front() != QLatin1Char(' '))
        text.prepend(QLatin1Char(' '));
    if (text.back() != QLatin1Char(' '))
        text.append(QLatin1Char(' '));
}

std::optional<std::int32_t> ParseInteger(QStringView t)
{
    if (t.isEmpty())
        return std::nullopt;
    int base = 10;
    bool negative = false;
    qsizetype i = 0;
    if (t[0] == QLatin1Char('$')) {
        base = 16;
        i = 1;
    } else if (t.size() > 1 && t[0] == QLatin1Char('0') && (t[1] == QLatin1Char('x') || t[1] == QLatin1Char('X'))) {
        base = 16;
        i = 2;
    } else if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        negative = t[0] == QLatin1Char('-');
        i = 1;
    }
    if (i >= t.size())
        return std::nullopt;
    std::uint64_t value = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (base == 16)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); // $FFFFFFFF is -1
    if (negative) {
        if (value > 0x80000000ull)
            return std::nullopt;
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(value));
    }
    if (value > 0x7FFFFFFFull)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

int ParseIntList(const QString &text, std::int32_t *out, int max)
{
    // Comma text: blanks (any character up to the space) and commas separate
    // items; a double quote starts a quoted item in which "" is a quote.
    int count = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto isBlank = [&](qsizetype k) { return text[k].unicode() <= u' '; };
    while (i < n && isBlank(i))
        ++i;
    while (i < n) {
        QString item;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && !isBlank(i) && text[i] != QLatin1Char(','))
                item += text[i++];
        }
        if (const auto v = ParseInteger(item)) {
            if (count < max)
                out[count] = *v;
            ++count;
        }
        while (i < n && isBlank(i))
            ++i;
        if (i < n && text[i] == QLatin1Char(',')) {
            ++i;
            while (i < n && isBlank(i))
                ++i;
        }
    }
    return count;
}

bool WaitPumping(std::uint32_t ms)
{
    if (ms == 0)
        return true;
    ms = static_cast<std::uint32_t>(ScaledWait(static_cast<int>(std::min<std::uint32_t>(ms, INT32_MAX))));
    // A timer ends the nested loop; elapsed time is measured by the timer
    // itself, so a wrap of a 32-bit tick counter cannot cut the wait short.
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(ms), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::AllEvents);
    return true;
}
