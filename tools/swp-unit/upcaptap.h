#pragma once

#include "upcapwriter.h"

#include <QHash>

// The emulator's capture (--pcap): every datagram its sockets send or
// receive, framed with the interface's own addresses on the unit's side and
// the peer's on the other.
class CPcapTap
{
public:
    explicit CPcapTap(const QString &path);

    bool Open(QString *error);
    // A datagram that arrived on `interface` at local port `localPort`.
    // Requests are broadcasts: the destination recorded is 255.255.255.255.
    // Addresses are in host byte order.
    void Received(const QString &interface, std::uint16_t localPort, std::uint32_t sender,
                  std::uint16_t senderPort, const QByteArray &datagram);
    // A datagram sent from `interface`, local port `localPort`.
    void Sent(const QString &interface, std::uint16_t localPort, std::uint32_t to, std::uint16_t toPort,
              const QByteArray &datagram);

private:
    PcapEndpoint Local(const QString &interface, std::uint16_t port);

    CPcapWriter m_writer;
    // The header MAC of each peer's last request: the wire never shows the
    // emulator the peer's Ethernet address, and the protocol names it there.
    QHash<quint32, std::array<std::uint8_t, 6>> m_peerMacs;
};
