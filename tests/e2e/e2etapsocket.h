#pragma once

#include "protocol/ucudpsocket.h"

#include <functional>

// A real engine socket that tells the test about every datagram it sends,
// so that a test knows which page asked for what and when.
class CE2ETapSocket : public CUDPSocket
{
public:
    using TOnSend = std::function<void(const std::uint8_t *data, int length)>;

    CE2ETapSocket(const std::uint8_t mac[6], const QString &localIP, const QString &netmask, std::uint16_t localPort,
                  const QString &device, TOnSend onSend);

    bool Send(const std::uint8_t *data, int length, std::uint16_t port, const QString &address) override;

private:
    TOnSend m_onSend;
};
