#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// One IPv4 address of an interface, in host byte order.
struct TNetAddress
{
    std::uint32_t Ip = 0;
    std::uint32_t Netmask = 0;
    int PrefixLength = 0;
    // Only on an interface that can broadcast, and only when the address
    // was given one.
    std::optional<std::uint32_t> Broadcast;
};

struct TNetInterface
{
    enum Flag : unsigned { Up = 0x01, Running = 0x02, CanBroadcast = 0x04, Loopback = 0x08, PointToPoint = 0x10 };

    QString Name;
    int Index = 0;
    unsigned Flags = 0;
    QByteArray HardwareAddress; // the link's address bytes; empty when it has none
    QList<TNetAddress> Addresses; // in the kernel's order

    bool Has(Flag f) const { return (Flags & f) != 0; }
};

// What kind of link an interface is, as sysfs tells it.
struct TLinkKind
{
    bool Known = false;    // sysfs has the interface
    bool Virtual = false;  // made by software: no device behind it, or a bridge without a physical port
    bool Wireless = false; // a Wi-Fi device, or a bridge whose physical ports are all Wi-Fi
    bool Tunnel = false;   // tun or tap
    QString Master;        // the bridge it is a port of
};

// The interfaces of the calling thread's network namespace and their IPv4
// addresses, read with getifaddrs. The library's interface classes would do
// the same, but loading that library and what it links costs every program
// more at start-up than the whole list is worth.
class CNetInterfaces
{
public:
    // Every interface in index order; nothing when the kernel's list cannot
    // be read.
    static std::optional<QList<TNetInterface>> Read();
    // The interface called `name`; nothing when there is none.
    static std::optional<TNetInterface> Find(const QString &name);
    // The kind of link `name` is, read below `sysRoot` (class/net/NAME and
    // devices/virtual/net/NAME). sysfs shows the namespace it was mounted
    // in, which need not be the calling thread's: callers compare ifindex.
    static TLinkKind Kind(const QString &name, const QString &sysRoot = QStringLiteral("/sys"));
};
