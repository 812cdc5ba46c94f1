#include "upcaptap.h"

#include "platform/unetinterfaces.h"
#include "protocol/upacket.h"

#include <QDateTime>

namespace {

constexpr std::array<std::uint8_t, 6> kBroadcastMac{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::uint32_t kBroadcastIp = 0xFFFFFFFFu;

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
    const std::optional<TNetInterface> iface = CNetInterfaces::Find(interface);
    if (!iface)
        return end;
    if (iface->HardwareAddress.size() == 6)
        std::copy(iface->HardwareAddress.begin(), iface->HardwareAddress.end(), end.Mac.begin());
    if (!iface->Addresses.isEmpty())
        end.Ip = iface->Addresses.first().Ip;
    return end;
}

void CPcapTap::Received(const QString &interface, std::uint16_t localPort, std::uint32_t sender,
                        std::uint16_t senderPort, const QByteArray &datagram)
{
    PcapEndpoint from;
    from.Ip = sender;
    from.Port = senderPort;
    if (datagram.size() >= static_cast<qsizetype>(HDR_MAC + 6)) {
        std::copy_n(datagram.constData() + HDR_MAC, 6, reinterpret_cast<char *>(from.Mac.data()));
        m_peerMacs.insert(from.Ip, from.Mac);
    }
    PcapEndpoint to = Local(interface, localPort);
    to.Ip = kBroadcastIp;
    to.Mac = kBroadcastMac;
    m_writer.Write(QDateTime::currentMSecsSinceEpoch() * 1000, from, to, datagram);
}

void CPcapTap::Sent(const QString &interface, std::uint16_t localPort, std::uint32_t to,
                    std::uint16_t toPort, const QByteArray &datagram)
{
    PcapEndpoint dest;
    dest.Ip = to;
    dest.Port = toPort;
    dest.Mac = to == kBroadcastIp ? kBroadcastMac : m_peerMacs.value(dest.Ip);
    m_writer.Write(QDateTime::currentMSecsSinceEpoch() * 1000, Local(interface, localPort), dest, datagram);
}
