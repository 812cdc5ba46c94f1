#include "upcapwriter.h"

#include <QtEndian>

namespace {

constexpr std::uint32_t kPcapMagic = 0xA1B2C3D4; // microsecond time stamps
constexpr std::uint32_t kSnapLength = 65535;
constexpr std::uint32_t kLinkEthernet = 1;
// An IPv4 datagram's payload can be no longer than this; longer ones are cut
// so that the length fields stay true.
constexpr int kMaxUdpPayload = 65535 - 20 - 8;

void Put16(QByteArray &out, std::uint16_t v)
{
    out.append(static_cast<char>(v >> 8)).append(static_cast<char>(v & 0xFF));
}

void Put32(QByteArray &out, std::uint32_t v)
{
    Put16(out, static_cast<std::uint16_t>(v >> 16));
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
}

void PutLittle32(QByteArray &out, std::uint32_t v)
{
    char bytes[4];
    qToLittleEndian(v, bytes);
    out.append(bytes, 4);
}

// The ones' complement sum of 16-bit words, as IPv4 and UDP checksums use it.
std::uint32_t Sum(const QByteArray &data, std::uint32_t sum = 0)
{
    for (qsizetype i = 0; i + 1 < data.size(); i += 2)
        sum += static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[i]) << 8
                                          | static_cast<std::uint8_t>(data[i + 1]));
    if (data.size() % 2)
        sum += static_cast<std::uint32_t>(static_cast<std::uint8_t>(data.back()) << 8);
    return sum;
}

std::uint16_t Fold(std::uint32_t sum)
{
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

} // namespace

CPcapWriter::CPcapWriter(const QString &path) : m_file(path) {}

bool CPcapWriter::Open(QString *error)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("cannot write %1: %2").arg(m_file.fileName(), m_file.errorString());
        return false;
    }
    QByteArray header;
    PutLittle32(header, kPcapMagic);
    header.append("\x02\x00\x04\x00", 4); // version 2.4, little-endian
    PutLittle32(header, 0);               // time zone: UTC
    PutLittle32(header, 0);               // accuracy
    PutLittle32(header, kSnapLength);
    PutLittle32(header, kLinkEthernet);
    if (m_file.write(header) != header.size() || !m_file.flush()) {
        *error = QStringLiteral("cannot write %1: %2").arg(m_file.fileName(), m_file.errorString());
        return false;
    }
    return true;
}

QByteArray CPcapWriter::Frame(const PcapEndpoint &from, const PcapEndpoint &to, const QByteArray &payload)
{
    const QByteArray data = payload.left(kMaxUdpPayload);
    const auto udpLength = static_cast<std::uint16_t>(8 + data.size());
    QByteArray frame;
    frame.append(reinterpret_cast<const char *>(to.Mac.data()), 6);
    frame.append(reinterpret_cast<const char *>(from.Mac.data()), 6);
    Put16(frame, 0x0800);

    QByteArray ip;
    ip.append("\x45\x00", 2);
    Put16(ip, static_cast<std::uint16_t>(20 + udpLength));
    ip.append("\x00\x00\x40\x00", 4); // id 0, don't fragment
    ip.append("\x40\x11", 2);         // TTL 64, UDP
    Put16(ip, 0);
    Put32(ip, from.Ip);
    Put32(ip, to.Ip);
    const std::uint16_t ipSum = Fold(Sum(ip));
    ip[10] = static_cast<char>(ipSum >> 8);
    ip[11] = static_cast<char>(ipSum & 0xFF);

    QByteArray udp;
    Put16(udp, from.Port);
    Put16(udp, to.Port);
    Put16(udp, udpLength);
    Put16(udp, 0);
    udp.append(data);
    QByteArray pseudo;
    Put32(pseudo, from.Ip);
    Put32(pseudo, to.Ip);
    Put16(pseudo, 17);
    Put16(pseudo, udpLength);
    std::uint16_t udpSum = Fold(Sum(udp, Sum(pseudo)));
    if (udpSum == 0)
        udpSum = 0xFFFF;
    udp[6] = static_cast<char>(udpSum >> 8);
    udp[7] = static_cast<char>(udpSum & 0xFF);
    return frame + ip + udp;
}

bool CPcapWriter::Write(qint64 usecSinceEpoch, const PcapEndpoint &from, const PcapEndpoint &to,
                        const QByteArray &payload)
{
    const QByteArray frame = Frame(from, to, payload);
    QByteArray record;
    PutLittle32(record, static_cast<std::uint32_t>(usecSinceEpoch / 1000000));
    PutLittle32(record, static_cast<std::uint32_t>(usecSinceEpoch % 1000000));
    const auto captured = static_cast<std::uint32_t>(qMin<qsizetype>(frame.size(), kSnapLength));
    PutLittle32(record, captured);
    PutLittle32(record, static_cast<std::uint32_t>(frame.size()));
    record.append(frame.left(captured));
    return m_file.write(record) == record.size() && m_file.flush();
}
