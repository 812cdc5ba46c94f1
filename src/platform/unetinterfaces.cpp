#include "unetinterfaces.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

namespace {

unsigned Flags(unsigned kernel)
{
    unsigned f = 0;
    if (kernel & IFF_UP)
        f |= TNetInterface::Up;
    if (kernel & IFF_RUNNING)
        f |= TNetInterface::Running;
    if (kernel & IFF_BROADCAST)
        f |= TNetInterface::CanBroadcast;
    if (kernel & IFF_LOOPBACK)
        f |= TNetInterface::Loopback;
    if (kernel & IFF_POINTOPOINT)
        f |= TNetInterface::PointToPoint;
    return f;
}

std::uint32_t HostOrder(const sockaddr *a)
{
    return ntohl(reinterpret_cast<const sockaddr_in *>(a)->sin_addr.s_addr);
}

int PrefixLength(std::uint32_t mask)
{
    int n = 0;
    for (; mask & 0x80000000u; mask <<= 1)
        ++n;
    return n;
}

} // namespace

std::optional<QList<TNetInterface>> CNetInterfaces::Read()
{
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return std::nullopt;

    // getifaddrs gives every link first, then every address, each named by
    // its label. A link's entry carries its index and hardware address
    // (AF_PACKET); a link without a hardware address, a tunnel, has no
    // address in its entry at all.
    QList<TNetInterface> links;
    for (const ifaddrs *a = list; a; a = a->ifa_next) {
        if (a->ifa_addr && a->ifa_addr->sa_family != AF_PACKET)
            continue;
        TNetInterface i;
        i.Name = QString::fromLocal8Bit(a->ifa_name);
        i.Flags = Flags(a->ifa_flags);
        if (a->ifa_addr) {
            const auto *ll = reinterpret_cast<const sockaddr_ll *>(a->ifa_addr);
            i.Index = ll->sll_ifindex;
            i.HardwareAddress = QByteArray(reinterpret_cast<const char *>(ll->sll_addr), ll->sll_halen);
        } else {
            i.Index = static_cast<int>(::if_nametoindex(a->ifa_name));
        }
        links.append(i);
    }
    for (const ifaddrs *a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        // An address with a label of its own ("eth0:1") belongs to the link
        // before the colon, as the kernel reads such names.
        const QString label = QString::fromLocal8Bit(a->ifa_name);
        const QString name = label.section(QLatin1Char(':'), 0, 0);
        const auto link = std::find_if(links.begin(), links.end(),
                                       [&](const TNetInterface &i) { return i.Name == name; });
        if (link == links.end())
            continue;
        TNetAddress address;
        address.Ip = HostOrder(a->ifa_addr);
        address.Netmask = a->ifa_netmask ? HostOrder(a->ifa_netmask) : 0;
        address.PrefixLength = PrefixLength(address.Netmask);
        // ifa_broadaddr shares its place with a point-to-point peer, and
        // without a broadcast address the C library leaves the address
        // itself there.
        if ((a->ifa_flags & IFF_BROADCAST) && a->ifa_broadaddr && a->ifa_broadaddr->sa_family == AF_INET
            && HostOrder(a->ifa_broadaddr) != address.Ip)
            address.Broadcast = HostOrder(a->ifa_broadaddr);
        link->Addresses.append(address);
    }
    ::freeifaddrs(list);
    if (links.isEmpty())
        return std::nullopt;
    std::stable_sort(links.begin(), links.end(),
                     [](const TNetInterface &a, const TNetInterface &b) { return a.Index < b.Index; });
    return links;
}

std::optional<TNetInterface> CNetInterfaces::Find(const QString &name)
{
    if (const auto all = Read())
        for (const TNetInterface &i : *all)
            if (i.Name == name)
                return i;
    return std::nullopt;
}

TLinkKind CNetInterfaces::Kind(const QString &name, const QString &sysRoot)
{
    TLinkKind k;
    const QDir link(sysRoot + QStringLiteral("/class/net/") + name);
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || !link.exists())
        return k;
    k.Known = true;
    const auto has = [&](const char *entry) { return QFileInfo::exists(link.filePath(QLatin1String(entry))); };
    k.Tunnel = has("tun_flags");
    k.Wireless = has("wireless") || has("phy80211");
    if (has("brport"))
        k.Master = QFileInfo(link.filePath(QStringLiteral("master"))).symLinkTarget().section(QLatin1Char('/'), -1);
    if (has("bridge")) {
        // A bridge is as physical as its ports: eth0 in br0 is a cable.
        bool physical = false;
        bool allWireless = true;
        for (const QString &port : QDir(link.filePath(QStringLiteral("brif"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries)) {
            const TLinkKind p = port == name ? TLinkKind{} : Kind(port, sysRoot);
            if (p.Known && !p.Virtual) {
                physical = true;
                allWireless = allWireless && p.Wireless;
            }
        }
        k.Virtual = !physical;
        k.Wireless = physical && allWireless;
        return k;
    }
    k.Virtual = !has("device") || QFileInfo::exists(sysRoot + QStringLiteral("/devices/virtual/net/") + name);
    // A namespace that shows no link with a device behind it (a container,
    // a test bench) reaches the world through its veths: they are its cables.
    if (k.Virtual && !k.Tunnel && k.Master.isEmpty()) {
        const QDir all(sysRoot + QStringLiteral("/class/net"));
        const QStringList names = all.entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        k.Virtual = std::any_of(names.begin(), names.end(), [&](const QString &n) {
            return QFileInfo::exists(all.filePath(n + QStringLiteral("/device")));
        });
    }
    return k;
}
