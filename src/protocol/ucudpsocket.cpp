#include "ucudpsocket.h"

#include "app/udebug.h"
#include "app/uutility.h"
#include "platform/umessages.h"

#include <QSocketNotifier>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

CUDPSocket::CUDPSocket(const std::uint8_t mac[6], const QString &localIP, const QString &netmask,
                       std::uint16_t localPort, const QString &device)
    : m_localIP(localIP), m_netmask(netmask), m_localPort(localPort), m_device(device)
{
    std::memcpy(m_mac, mac, sizeof m_mac);
}

CUDPSocket::~CUDPSocket()
{
    // Not virtual dispatch: a stand-in's Close has already run with its own
    // destructor.
    CUDPSocket::Close();
}

void CUDPSocket::SetOpened(int socket, QObject *notifyWindow, unsigned notifyMessage)
{
    m_socket = socket;
    m_ownsDescriptor = false;
    m_notifyWindow = notifyWindow;
    m_notifyMessage = notifyMessage;
}

bool CUDPSocket::Open(QObject *notifyWindow, unsigned notifyMessage)
{
    m_notifyWindow = notifyWindow;
    m_notifyMessage = notifyMessage;

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0)
        return false;
    const int one = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0
        || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
        ::close(fd);
        return false;
    }

    // Tied to its device, a wildcard-bound socket hears the broadcasts of
    // that interface only, and 255.255.255.255 leaves through it instead of
    // by the routing table. Without the device, the interface's address is
    // the best we can do: unicast replies still arrive.
    bool onDevice = false;
    if (!m_device.isEmpty()) {
        const QByteArray name = m_device.toLocal8Bit();
        if (::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, name.constData(),
                         static_cast<socklen_t>(name.size())) == 0)
            onDevice = true;
        else
            DebugPrintf("CUDPSocket::Open() SO_BINDTODEVICE %s refused (%s), binding %s", name.constData(),
                        std::strerror(errno), m_localIP.toLatin1().constData());
    }

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(m_localPort);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!onDevice && !m_localIP.isEmpty()) {
        if (::inet_pton(AF_INET, m_localIP.toLatin1().constData(), &addr.sin_addr) != 1) {
            ::close(fd);
            return false;
        }
    }
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return false;
    }

    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &len) == 0) {
        // Bound to the wildcard, the socket's address is still the interface's.
        if (bound.sin_addr.s_addr != htonl(INADDR_ANY)) {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &bound.sin_addr, text, sizeof text);
            m_localIP = QString::fromLatin1(text);
        }
        m_localPort = ntohs(bound.sin_port);
    }

    m_socket = fd;
    m_ownsDescriptor = true;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    if (!m_notifier->isValid()) {
        DebugPrintf("WSAAsyncSelect() failed.");
        Close();
        return false;
    }
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &CUDPSocket::Activated);
    DebugPrintf("WSAAsyncSelect() OK");
    return true;
}

void CUDPSocket::Close()
{
    m_notifier.reset();
    if (m_socket != -1) {
        if (m_ownsDescriptor) // a stand-in's number is nobody's descriptor
            ::close(m_socket);
        m_socket = -1;
        m_ownsDescriptor = false;
    }
}

int CUDPSocket::Recv(std::uint8_t *buffer, int size, std::uint16_t &port, QString &address)
{
    if (m_socket == -1)
        return 0;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n;
    do {
        n = ::recvfrom(m_socket, buffer, static_cast<std::size_t>(size), 0, reinterpret_cast<sockaddr *>(&from),
                       &len);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return -1;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    address = QString::fromLatin1(text);
    port = ntohs(from.sin_port);
    return static_cast<int>(n);
}

bool CUDPSocket::Send(const std::uint8_t *data, int length, std::uint16_t port, const QString &address)
{
    if (m_socket == -1)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &to.sin_addr) != 1)
        return false;
    return ::sendto(m_socket, data, static_cast<std::size_t>(length), 0, reinterpret_cast<const sockaddr *>(&to),
                    sizeof to)
           >= 0;
}

void CUDPSocket::OnUMSocket(int socket, int event)
{
    DebugPrintf("CUDPSocket::OnUMSocket(%s) %x %x", FormatMAC(m_mac).toLatin1().constData(),
                static_cast<unsigned>(socket), static_cast<unsigned>(event));
    if (socket != m_socket) {
        DebugPrintf("  socket doesn't match");
        return;
    }
    if ((event & 0xFFFF) == FD_READ)
        SendMessage(m_notifyWindow, m_notifyMessage, 1, reinterpret_cast<LPARAM>(this));
}

void CUDPSocket::Activated()
{
    // The notification arrives here the way the hidden window received it.
    const int socket = m_socket;
    OnUMSocket(socket, FD_READ);
    DebugPrintf("CUDPSocket::WndProc()"
                "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                " %d, %d, %d, %d",
                static_cast<int>(UM_SOCKET), static_cast<int>(UM_SOCKET), socket, FD_READ);
}
