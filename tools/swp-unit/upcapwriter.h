#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <array>
#include <cstdint>

// One end of a captured UDP datagram: Ethernet address, IPv4 address (host
// order) and UDP port.
struct PcapEndpoint
{
    std::array<std::uint8_t, 6> Mac{};
    std::uint32_t Ip = 0;
    std::uint16_t Port = 0;
};

// Writes UDP datagrams as a classic pcap file (Ethernet, IPv4, UDP), the
// format every capture reader opens. Each record is flushed at once, so a
// capture cut short by a signal still opens.
class CPcapWriter
{
public:
    explicit CPcapWriter(const QString &path);

    // Creates (or truncates) the file and writes the file header.
    bool Open(QString *error);
    // One datagram with its time stamp in microseconds since the epoch.
    bool Write(qint64 usecSinceEpoch, const PcapEndpoint &from, const PcapEndpoint &to, const QByteArray &payload);

    // The Ethernet, IPv4 and UDP headers of one datagram (checksums filled).
    static QByteArray Frame(const PcapEndpoint &from, const PcapEndpoint &to, const QByteArray &payload);

private:
    QFile m_file;
};
