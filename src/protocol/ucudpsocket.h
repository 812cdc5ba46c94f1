#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

class QSocketNotifier;

// Notification events, numbered as the engine's trace shows them.
inline constexpr int FD_READ = 0x01;
inline constexpr unsigned UM_SOCKET = 0x8001;

// One UDP socket per local interface. It is bound to the wildcard address on
// the client port and tied to its interface (SO_BINDTODEVICE), so it receives
// broadcasts arriving there and its broadcasts leave there. A waiting
// datagram is reported to the notify object on the GUI thread with
// SendMessage(notifyMessage, 1, this); the engine then reads until nothing
// is left.
//
// A reply burst of many units outruns a stock receive buffer (212 992 bytes
// hold about 256 small datagrams) while the GUI thread is busy: the socket
// asks for a larger buffer where the system allows it, and counts what the
// kernel dropped (SO_RXQ_OVFL) so that discovery can ask again.
//
// The virtual operations let tests stand in for the kernel.
class CUDPSocket : public QObject
{
    Q_OBJECT
public:
    // device: the interface name to bind to; empty binds the address only.
    CUDPSocket(const std::uint8_t mac[6], const QString &localIP, const QString &netmask,
               std::uint16_t localPort, const QString &device = QString());
    ~CUDPSocket() override;

    virtual bool Open(QObject *notifyWindow, unsigned notifyMessage);
    virtual void Close();
    // One datagram of at most size bytes: its length, 0 when closed, -1 on
    // failure (nothing waiting included).
    virtual int Recv(std::uint8_t *buffer, int size, std::uint16_t &port, QString &address);
    virtual bool Send(const std::uint8_t *data, int length, std::uint16_t port, const QString &address);
    // Datagrams the kernel dropped for want of buffer space since Open.
    virtual std::uint32_t Dropped() const;
    // The receive buffer the kernel granted, in bytes (0: not open).
    int ReceiveBuffer() const;

    // The receive buffer asked for.
    static constexpr int WantedReceiveBuffer = 4 * 1024 * 1024;
    // Test hook: no buffer beyond this many bytes, as for a user who may not
    // raise it (0: no cap). SWP_TEST_RCVBUF_CAP sets it for a whole process.
    static void SetReceiveBufferCap(int bytes);
    static int ReceiveBufferCap();

    // The socket's notification: logs it and, for a read on this socket,
    // tells the notify object.
    void OnUMSocket(int socket, int event);

    int Socket() const { return m_socket; }
    const std::uint8_t *Mac() const { return m_mac; }
    QString LocalIP() const { return m_localIP; }
    QString Netmask() const { return m_netmask; }
    std::uint16_t LocalPort() const { return m_localPort; }
    QString Device() const { return m_device; }

protected:
    // For stand-ins: what a successful Open records.
    void SetOpened(int socket, QObject *notifyWindow, unsigned notifyMessage);

private:
    void Activated();
    static void SizeReceiveBuffer(int fd);

    int m_socket = -1;
    bool m_ownsDescriptor = false;
    QObject *m_notifyWindow = nullptr;
    unsigned m_notifyMessage = 0;
    std::uint8_t m_mac[6] = {};
    QString m_localIP;
    QString m_netmask;
    std::uint16_t m_localPort = 0;
    QString m_device;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::uint32_t m_dropped = 0; // the kernel's count, as the last datagram carried it
};
