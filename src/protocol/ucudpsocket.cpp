#include "ucudpsocket.h"

#include "app/udebug.h"
#include "app/uutility.h"
#include "platform/umessages.h"

#include <QSocketNotifier>
#include <QtGlobal>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/sock_diag.h>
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

    SizeReceiveBuffer(fd);
    // Each datagram then carries the socket's count of dropped ones.
    if (::setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &one, sizeof one) != 0)
        DebugPrintf("CUDPSocket::Open() SO_RXQ_OVFL refused (%s)", std::strerror(errno));
    m_dropped = 0;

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
    iovec io{buffer, static_cast<std::size_t>(size)};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(std::uint32_t))] = {};
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    do {
        n = ::recvmsg(m_socket, &msg, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return -1;
    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL
            && c->cmsg_len >= CMSG_LEN(sizeof(std::uint32_t)))
            std::memcpy(&m_dropped, CMSG_DATA(c), sizeof m_dropped);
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

std::uint32_t CUDPSocket::Dropped() const
{
    // The datagrams carry the count as it was when each was queued; the
    // socket's own count also knows the drops after the last one.
    std::uint32_t dropped = m_dropped;
    if (m_ownsDescriptor && m_socket != -1) {
        std::uint32_t info[SK_MEMINFO_VARS] = {};
        socklen_t len = sizeof info;
        if (::getsockopt(m_socket, SOL_SOCKET, SO_MEMINFO, info, &len) == 0
            && len >= static_cast<socklen_t>((SK_MEMINFO_DROPS + 1) * sizeof info[0]))
            dropped = std::max(dropped, info[SK_MEMINFO_DROPS]);
    }
    return dropped;
}

int CUDPSocket::ReceiveBuffer() const
{
    if (!m_ownsDescriptor || m_socket == -1)
        return 0;
    int size = 0;
    socklen_t len = sizeof size;
    return ::getsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &size, &len) == 0 ? size : 0;
}

namespace {

int InitialCap()
{
    bool ok = false;
    const int cap = qEnvironmentVariableIntValue("SWP_TEST_RCVBUF_CAP", &ok);
    return ok && cap > 0 ? cap : 0;
}

int &Cap()
{
    static int cap = InitialCap();
    return cap;
}

} // namespace

void CUDPSocket::SetReceiveBufferCap(int bytes)
{
    Cap() = std::max(0, bytes);
}

int CUDPSocket::ReceiveBufferCap()
{
    return Cap();
}

void CUDPSocket::SizeReceiveBuffer(int fd)
{
    // The kernel doubles what it is asked for (its bookkeeping) and reports
    // the doubled size; an unprivileged request stops at net.core.rmem_max,
    // the forced one (CAP_NET_ADMIN) does not.
    int wanted = WantedReceiveBuffer;
    if (Cap() > 0)
        wanted = std::min(wanted, Cap());
    const int half = wanted / 2;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &half, sizeof half) != 0
        && ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &half, sizeof half) != 0)
        DebugPrintf("CUDPSocket::Open() SO_RCVBUF refused (%s)", std::strerror(errno));
    int granted = 0;
    socklen_t len = sizeof granted;
    ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &len);
    DebugPrintf("CUDPSocket::Open() receive buffer %d bytes", granted);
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
