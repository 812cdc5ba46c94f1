#include "upcaptap.h"

#include "protocol/upacket.h"

#include <QDateTime>
#include <QNetworkInterface>

namespace {

constexpr std::array<std::uint8_t, 6> kBroadcastMac{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

bool IsBroadcast(const QHostAddress &a)
{
    return a == QHostAddress(QHostAddress::Broadcast);
}

} // namespace

CPcapTap::CPcapTap(const QString &path) : m_writer(path) {}

bool CPcapTap::Open(QString *error)
{
    return m_writer.Open(error);
}

PcapEndpoint CPcapTap::Local(const QString &interface, std::uint16_t port)
{
    PcapEndpoint end;
    end.Port = port;
    const QNetworkInterface iface = QNetworkInterface::interfaceFromName(interface);
    const QByteArray mac = QByteArray::fromHex(iface.hardwareAddress().toLatin1().replace(':', ""));
    if (mac.size() == 6)
        std::copy(mac.begin(), mac.end(), end.Mac.begin());
    for (const QNetworkAddressEntry &entry : iface.addressEntries())
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
            end.Ip = entry.ip().toIPv4Address();
            break;
        }
    return end;
}

void CPcapTap::Received(const QString &interface, std::uint16_t localPort, const QHostAddress &sender,
                        std::uint16_t senderPort, const QByteArray &datagram)
{
    PcapEndpoint from;
    from.Ip = sender.toIPv4Address();
    from.Port = senderPort;
    if (datagram.size() >= static_cast<qsizetype>(HDR_MAC + 6)) {
        std::copy_n(datagram.constData() + HDR_MAC, 6, reinterpret_cast<char *>(from.Mac.data()));
        m_peerMacs.insert(from.Ip, from.Mac);
    }
    PcapEndpoint to = Local(interface, localPort);
    to.Ip = QHostAddress(QHostAddress::Broadcast).toIPv4Address();
    to.Mac = kBroadcastMac;
    m_writer.Write(QDateTime::currentMSecsSinceEpoch() * 1000, from, to, datagram);
}

void CPcapTap::Sent(const QString &interface, std::uint16_t localPort, const QHostAddress &to,
                    std::uint16_t toPort, const QByteArray &datagram)
{
    PcapEndpoint dest;
    dest.Ip = to.toIPv4Address();
    dest.Port = toPort;
    dest.Mac = IsBroadcast(to) ? kBroadcastMac : m_peerMacs.value(dest.Ip);
    m_writer.Write(QDateTime::currentMSecsSinceEpoch() * 1000, Local(interface, localPort), dest, datagram);
}
