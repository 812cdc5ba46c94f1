/*
 * Parses the wizard's debug log into datagrams with pcap endpoints and time stamps. Line keeps
 * running state across lines: the time of day, the days passed, the interfaces last scanned, the
 * local IP, the unit port and whether a client id line came first. A [Tx] or [Rx] line opens a
 * pending packet, and the hex lines after it fill that packet up to its announced size. Finish
 * then files the packet together with the interfaces, IP and port current at that moment. Read
 * finally dates each filed packet and turns it into datagrams, writing every malformed or
 * incomplete packet into the problem list instead.
 */
#include "ulogreader.h"

#include <QDateTime>
#include <QRegularExpression>
#include <utility>

namespace {

constexpr int kDayMs = 24 * 60 * 60 * 1000;
constexpr std::uint16_t kClientPort = 5433;
constexpr std::uint16_t kUnitPort = 5432;
constexpr qsizetype kHeaderMac = 9;
constexpr std::array<std::uint8_t, 6> kBroadcastMac{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr char kMasked = '*';
// The most a UDP datagram over IPv4 can carry.
constexpr qint64 kMaxDatagram = 65507;

// "(hh:mm:ss:mmm 0xTHREAD) text"
const QRegularExpression kStamp(QStringLiteral("^\\((\\d\\d):(\\d\\d):(\\d\\d):(\\d\\d\\d) 0x[0-9A-Fa-f]+\\) (.*)$"));
const QRegularExpression kAdapter(QStringLiteral("^Addr=(.*), IP=(.*), Iface="));
const QRegularExpression kMac(QStringLiteral("^[0-9A-Fa-f]{2}(?::[0-9A-Fa-f]{2}){5}$"));
const QRegularExpression kTx(QStringLiteral("^\\[Tx\\] size=(\\d+)$"));
const QRegularExpression kRx(QStringLiteral("^\\[Rx\\] ([0-9.]+):(\\d+) size=(\\d+)$"));
// "**" is a byte the wizard keeps out of its log (a key or PIN value).
const QRegularExpression kHex(QStringLiteral("^(?:(?:[0-9A-F]{2}|\\*\\*) )+$"));
const QRegularExpression kPort(QStringLiteral("^  Port=(\\d+)$"));
const QRegularExpression kClientId(QStringLiteral("^  Client id=[0-9A-Fa-f:]{17}$"));

// Dotted IPv4 text; 0 when it is not one.
std::uint32_t Ipv4(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return 0;
    std::uint32_t ip = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const uint v = part.toUInt(&ok);
        if (!ok || v > 255)
            return 0;
        // Each octet is shifted in from the right, so the first one ends up most significant.
        ip = ip << 8 | v;
    }
    return ip;
}

} // namespace

CLogReader::CLogReader(const QDate &lastDate) : m_lastDate(lastDate) {}

void CLogReader::Read(const QByteArray &text)
{
    int number = 0;
    // Lines are numbered from 1, and a trailing '\r' is chopped so that logs with CRLF endings
    // parse the same way.
    for (QByteArray line : text.split('\n')) {
        ++number;
        if (line.endsWith('\r'))
            line.chop(1);
        Line(number, line);
    }
    // A packet still pending at the end never reached Finish, so it is only reported and yields no
    // datagram.
    if (m_havePending)
        m_problems << QStringLiteral("line %1: the log ends inside a packet").arg(m_pending.Line);

    // Days counted back from the last line's date.
    for (const Stamped &s : std::as_const(m_done)) {
        // m_day counts the days up to the last line, so an earlier packet lands before m_lastDate.
        // A packet on day 0 with m_day 2 is dated two days before the last line.
        const QDate date = m_lastDate.addDays(s.Packet.Day - m_day);
        // A QDateTime built from a date and a time is local time. The log's times of day are
        // therefore taken as this machine's local time.
        const QDateTime when(date, QTime::fromMSecsSinceStartOfDay(s.Packet.TimeMs));
        LogDatagram d;
        d.UsecSinceEpoch = when.toMSecsSinceEpoch() * 1000;
        d.Sent = s.Packet.Sent;
        d.Bytes = s.Packet.Bytes;
        std::array<std::uint8_t, 6> headerMac{};
        // The header MAC is bytes kHeaderMac to kHeaderMac+5. A datagram too short to hold them
        // gets an all-zero MAC.
        if (d.Bytes.size() >= kHeaderMac + 6)
            std::copy_n(d.Bytes.constData() + kHeaderMac, 6, reinterpret_cast<char *>(headerMac.data()));
        // A reply goes from the peer, with its header's MAC as the peer's hardware address, to the
        // broadcast MAC at the local IP on the client port.
        if (!d.Sent) {
            d.From = s.Packet.Peer;
            d.From.Mac = headerMac;
            d.To = PcapEndpoint{kBroadcastMac, s.LocalIp, kClientPort};
            m_datagrams << d;
            continue;
        }
        // The wizard sends one copy per interface, each with that interface's
        // MAC in the header; the trace shows the request once. A further
        // session's copies all carry the id traced.
        d.To = PcapEndpoint{kBroadcastMac, 0xFFFFFFFF, s.UnitPort};
        const QList<Interface> interfaces =
            s.Interfaces.isEmpty() ? QList<Interface>{Interface{headerMac, s.LocalIp}} : s.Interfaces;
        for (const Interface &i : interfaces) {
            LogDatagram copy = d;
            copy.From = PcapEndpoint{i.Mac, i.Ip, kClientPort};
            // Copies other than those of an own-id request get their interface's MAC written into
            // the header, so each copy matches the interface it is listed as leaving by.
            if (!s.Packet.OwnId && copy.Bytes.size() >= kHeaderMac + 6)
                copy.Bytes.replace(kHeaderMac, 6, reinterpret_cast<const char *>(i.Mac.data()), 6);
            m_datagrams << copy;
        }
    }
}

void CLogReader::Finish()
{
    // The interfaces, local IP and unit port are copied at completion, because later log lines may
    // change them before Read builds the datagrams.
    m_done << Stamped{m_pending, m_interfaces, m_localIp, m_unitPort};
    m_havePending = false;
}

void CLogReader::Line(int number, const QByteArray &raw)
{
    // A line without a time stamp is skipped altogether, and it neither completes nor breaks a
    // pending packet.
    const QRegularExpressionMatch stamp = kStamp.match(QString::fromLatin1(raw));
    if (!stamp.hasMatch())
        return;
    const int hours = stamp.captured(1).toInt(), minutes = stamp.captured(2).toInt(),
              seconds = stamp.captured(3).toInt();
    // The pattern already guarantees two digits for hours, minutes and seconds and three for
    // milliseconds, so only these upper bounds need checking.
    if (hours > 23 || minutes > 59 || seconds > 59) {
        m_problems << QStringLiteral("line %1: no time of day: %2").arg(number).arg(QString::fromLatin1(raw.left(13)));
        return;
    }
    // For example, 13:05:02:250 gives ((13*60+5)*60+2)*1000+250 = 47102250.
    const int timeMs = ((hours * 60 + minutes) * 60 + seconds) * 1000 + stamp.captured(4).toInt();
    // A step back of more than half a day is midnight; smaller ones are the
    // clock being set.
    if (m_lastTimeMs >= 0 && timeMs < m_lastTimeMs - kDayMs / 2)
        ++m_day;
    m_lastTimeMs = timeMs;
    const QString text = stamp.captured(5);

    if (m_havePending) {
        // While a packet is pending, only hex lines feed it.
        if (kHex.match(text).hasMatch()) {
            // A masked byte comes out as '*', so that a masked key reads as
            // "****" in the dissector.
            for (const QString &token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                m_pending.Bytes += token == QLatin1String("**") ? QByteArray(1, kMasked)
                                                                 : QByteArray::fromHex(token.toLatin1());
            // The packet completes on the line that reaches its announced size, and any bytes
            // beyond that size are cut off.
            if (m_pending.Bytes.size() >= m_pending.Size) {
                m_pending.Bytes.truncate(m_pending.Size);
                Finish();
            }
            return;
        }
        // A stamped line that is not hex ends the packet short. That packet is reported and
        // dropped, and the line itself is then parsed below, so it may start the next packet.
        m_problems << QStringLiteral("line %1: %2 of %3 bytes holds only %4")
                          .arg(m_pending.Line)
                          .arg(m_pending.Sent ? QStringLiteral("[Tx]") : QStringLiteral("[Rx]"))
                          .arg(m_pending.Size)
                          .arg(m_pending.Bytes.size());
        m_havePending = false;
    }

    QRegularExpressionMatch m;
    const auto problem = [&](const QString &what) { m_problems << QStringLiteral("line %1: %2").arg(number).arg(what); };
    if ((m = kTx.match(text)).hasMatch() || (m = kRx.match(text)).hasMatch()) {
        const bool sent = m.regularExpression() == kTx;
        // A client id line belongs to this request, even one left out.
        const bool ownId = sent && std::exchange(m_ownId, false);
        bool ok = false;
        const qint64 size = m.captured(sent ? 1 : 3).toLongLong(&ok);
        // toLongLong also fails when the digits overflow, which is reported the same way as an
        // oversized datagram.
        if (!ok || size > kMaxDatagram) {
            problem(QStringLiteral("size %1 is more than a datagram holds").arg(m.captured(sent ? 1 : 3)));
            return;
        }
        // Resetting the pending packet keeps bytes and peer data from the previous packet out of
        // the new one.
        m_pending = Pending{};
        m_pending.Line = number;
        m_pending.TimeMs = timeMs;
        m_pending.Day = m_day;
        m_pending.Sent = sent;
        m_pending.OwnId = ownId;
        m_pending.Size = static_cast<int>(size);
        if (!sent) {
            const uint port = m.captured(2).toUInt(&ok);
            const std::uint32_t ip = Ipv4(m.captured(1));
            // When the address or port is bad, m_havePending stays false, so the hex lines that
            // follow match nothing and are ignored.
            if (!ok || port > 0xFFFF || ip == 0) {
                problem(QStringLiteral("no address and port: %1:%2").arg(m.captured(1), m.captured(2)));
                return;
            }
            m_pending.Peer = PcapEndpoint{{}, ip, static_cast<std::uint16_t>(port)};
        }
        m_havePending = true;
        // A packet of size zero has no hex line to wait for, so it is finished at once.
        if (m_pending.Size == 0)
            Finish();
    } else if ((m = kAdapter.match(text)).hasMatch()) {
        if (!kMac.match(m.captured(1)).hasMatch() || Ipv4(m.captured(2)) == 0) {
            problem(QStringLiteral("no hardware and IPv4 address: Addr=%1, IP=%2").arg(m.captured(1), m.captured(2)));
            return;
        }
        // The first adapter line after a discovery starts a fresh list, and the lines after it
        // append to that list. The initial true value clears the empty list on the very first
        // adapter line.
        if (m_interfacesDone) {
            m_interfaces.clear();
            m_interfacesDone = false;
        }
        Interface i;
        // kMac has already checked the text, so removing the colons leaves 12 hex digits, which
        // decode to 6 bytes.
        const QByteArray mac = QByteArray::fromHex(m.captured(1).toLatin1().replace(':', ""));
        std::copy_n(mac.constData(), 6, reinterpret_cast<char *>(i.Mac.data()));
        i.Ip = Ipv4(m.captured(2));
        m_interfaces << i;
    } else if (text == QLatin1String("TFormUDP::SendDiscover()")) {
        // A discovery with reset scans the interfaces again.
        m_interfacesDone = true;
        // Discovery and login go to the default unit port. A later "Port=" line moves the session
        // to another port.
        m_unitPort = kUnitPort;
    } else if (text == QLatin1String("TFormUDP::SendLogin()")) {
        m_unitPort = kUnitPort;
    } else if (kClientId.match(text).hasMatch()) {
        m_ownId = true;
    } else if ((m = kPort.match(text)).hasMatch()) {
        // toUInt gives 0 on text that is not a number, so both a non-number and port 0 are
        // reported.
        if (const uint port = m.captured(1).toUInt(); port > 0 && port <= 0xFFFF)
            m_unitPort = static_cast<std::uint16_t>(port);
        else
            problem(QStringLiteral("no port: %1").arg(m.captured(1)));
    } else if (text.startsWith(QLatin1String("Local IP:"))) {
        // The text after "Local IP:" is parsed as the address, and anything unparsable leaves the
        // local IP at 0.
        m_localIp = Ipv4(text.mid(9));
    }
}
