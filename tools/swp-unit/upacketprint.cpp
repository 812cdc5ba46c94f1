#include "upacketprint.h"

#include "platform/uipv4text.h"
#include "protocol/upacket.h"
#include "uunitmodel.h"

#include <cstring>

namespace PacketText {

QString Quoted(const QByteArray &bytes)
{
    QString out = QStringLiteral("\"");
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\')
            out += QLatin1Char(static_cast<char>(c));
        else
            out += QString::asprintf("\\x%02X", c);
    }
    return out + QLatin1Char('"');
}

namespace {

QString Hex(const std::uint8_t *p, std::size_t n)
{
    QString out;
    for (std::size_t i = 0; i < n; ++i)
        out += QString::asprintf(i ? " %02X" : "%02X", p[i]);
    return out;
}

MacAddress MacAt(const std::uint8_t *p)
{
    MacAddress m{};
    std::copy(p, p + 6, m.begin());
    return m;
}

QString Value(const TlvField &f)
{
    const QByteArray bytes(reinterpret_cast<const char *>(f.Value), f.Length);
    std::uint32_t n = 0;
    switch (f.Type) {
    case Tlv::DEV_MAC:
        return f.Length == 6 ? MacText(MacAt(f.Value)) : Hex(f.Value, f.Length);
    case Tlv::LAN_IP:
    case Tlv::LAN_NETMASK:
    case Tlv::LAN_GATEWAY:
        return f.Length == 4 && f.Number(4, n) ? CIPv4Text::Format(n) : Hex(f.Value, f.Length);
    case Tlv::WL_CH_LIST: {
        QStringList list;
        for (std::size_t i = 0; i < f.Length; ++i)
            list << QString::number(f.Value[i]);
        return list.join(' ');
    }
    case Tlv::WL_WPS_PIN:
        // A number in a get-config reply, a text everywhere else.
        if (f.Length == 4 && f.Number(4, n))
            return QString::number(n);
        return Quoted(bytes);
    default:
        break;
    }
    const TlvTypeInfo *info = FindTlvType(f.Type);
    if (f.Length == 0)
        return QStringLiteral("(empty)");
    if (info && info->kind == TlvWidth::Text)
        return Quoted(bytes);
    if ((f.Length == 1 || f.Length == 2 || f.Length == 4) && f.Number(f.Length, n))
        return QString::number(n);
    return Hex(f.Value, f.Length);
}

// The three characters of a survey number, up to a NUL.
QByteArray Digits(const std::uint8_t *p)
{
    const auto *c = reinterpret_cast<const char *>(p);
    return QByteArray(c, static_cast<qsizetype>(strnlen(c, 3)));
}

void Survey(const std::uint8_t *payload, std::size_t length, QStringList &lines)
{
    std::size_t i = 0;
    for (; length - i >= SURVEY_ENTRY_SIZE; i += SURVEY_ENTRY_SIZE) {
        const std::uint8_t *e = payload + i;
        const QByteArray ssid(reinterpret_cast<const char *>(e + 1), static_cast<qsizetype>(strnlen(
                                                                         reinterpret_cast<const char *>(e + 1), 32)));
        lines << QStringLiteral("    AP %1 bssid %2 signal %3 channel %4 encryption %5 authentication %6"
                                " flag0 %7 flag47 %8 wps %9")
                     .arg(Quoted(ssid), MacText(MacAt(e + 33)),
                          Quoted(Digits(e + 39)), Quoted(Digits(e + 42)))
                     .arg(e[45])
                     .arg(e[46])
                     .arg(e[0])
                     .arg(e[47])
                     .arg(e[48]);
    }
    if (i < length)
        lines << QStringLiteral("    %1 trailing bytes").arg(length - i);
}

} // namespace

QStringList Describe(const QByteArray &datagram, bool surveyReply)
{
    const auto *data = reinterpret_cast<const std::uint8_t *>(datagram.constData());
    const auto size = static_cast<std::size_t>(datagram.size());
    PacketHeader h{};
    switch (ParseHeader(data, size, h)) {
    case HeaderError::Length:
        return {QStringLiteral("not a packet: %1 bytes, shorter than a header").arg(size)};
    case HeaderError::Magic:
        return {QStringLiteral("not a packet: bad magic, %1 bytes").arg(size)};
    case HeaderError::Version:
        return {QStringLiteral("not a packet: version %1, %2 bytes").arg(h.Version).arg(size)};
    case HeaderError::None:
        break;
    }
    const char *name = OpcodeName(h.Opcode);
    QStringList lines;
    lines << QStringLiteral("%1 (%2) mac %3, %4 payload bytes")
                 .arg(QString::fromLatin1(name ? name : "unknown opcode"))
                 .arg(h.Opcode)
                 .arg(MacText(MacAt(data + HDR_MAC)))
                 .arg(h.Length);
    if (HEADER_SIZE + h.Length != size) {
        lines << QStringLiteral("    total length %1 differs from the datagram's %2 bytes")
                     .arg(HEADER_SIZE + h.Length)
                     .arg(size);
        return lines;
    }
    const std::uint8_t *payload = data + HEADER_SIZE;
    if (surveyReply) {
        Survey(payload, h.Length, lines);
        return lines;
    }
    CTlvReader reader(payload, h.Length);
    TlvField f;
    while (reader.Next(f)) {
        const char *tlv = TlvName(f.Type);
        lines << QStringLiteral("    0x%1 %2 [%3] %4")
                     .arg(f.Type, 2, 16, QLatin1Char('0'))
                     .arg(QString::fromLatin1(tlv ? tlv : "unknown"))
                     .arg(f.Length)
                     .arg(Value(f));
    }
    if (reader.Truncated())
        lines << QStringLiteral("    a TLV runs past the payload");
    return lines;
}

} // namespace PacketText
