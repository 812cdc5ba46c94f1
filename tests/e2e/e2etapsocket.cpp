#include "e2etapsocket.h"

CE2ETapSocket::CE2ETapSocket(const std::uint8_t mac[6], const QString &localIP, const QString &netmask,
                             std::uint16_t localPort, const QString &device, TOnSend onSend)
    : CUDPSocket(mac, localIP, netmask, localPort, device), m_onSend(std::move(onSend))
{
}

bool CE2ETapSocket::Send(const std::uint8_t *data, int length, std::uint16_t port, const QString &address)
{
    if (m_onSend)
        m_onSend(data, length);
    return CUDPSocket::Send(data, length, port, address);
}
