#include "udiagnosisprobe.h"

#include "upacket.h"
#include "app/udebug.h"
#include "app/uglobalvar.h"
#include "platform/unetinterfaces.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <net/if_arp.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr unsigned long kSiocGIWName = 0x8B01;

// /proc files report a size of 0: read to the end.
QString ReadProcText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QByteArray all;
    for (;;) {
        const QByteArray chunk = f.read(65536);
        if (chunk.isEmpty())
            break;
        all += chunk;
    }
    // Latin-1 maps each byte to one character, so no input is refused as invalid text; an
    // unreadable file and an empty one both give an empty string.
    return QString::fromLatin1(all);
}

// A link such as "socket:[4711]" yields inode 4711: mid(8, size - 9) drops the 8-character prefix
// and the closing bracket. When several processes share one socket, the last one scanned wins,
// since insert replaces.
QHash<std::uint64_t, TSocketOwner> ReadOwners(const QSet<std::uint64_t> &inodes)
{
    QHash<std::uint64_t, TSocketOwner> owners;
    // No socket on the client port means nothing to look for, so /proc is not walked at all.
    if (inodes.isEmpty())
        return owners;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool ok = false;
        const qint64 id = pid.toLongLong(&ok);
        if (!ok)
            continue;
        // Processes of other users are not readable without rights; their
        // sockets stay without a name.
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QString &fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            char buf[64] = {};
            // readlink does not terminate the text, so the buffer is zeroed and one byte is held
            // back; a failed read (n = -1) gives an empty link, which the prefix test skips.
            const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), buf, sizeof buf - 1);
            const QByteArray link(buf, n > 0 ? n : 0);
            if (!link.startsWith("socket:[") || !link.endsWith(']'))
                continue;
            const std::uint64_t inode = link.mid(8, link.size() - 9).toULongLong();
            if (inodes.contains(inode))
                owners.insert(inode, {id, ReadProcText(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed()});
        }
    }
    return owners;
}

// The first ENABLED= line decides; quotes are stripped and case is ignored, so ENABLED="YES"
// counts as on. A missing file or no such line means off.
bool UfwEnabled()
{
    const QStringList lines = ReadProcText(QStringLiteral("/etc/ufw/ufw.conf")).split(QLatin1Char('\n'));
    for (const QString &l : lines) {
        const QString t = l.trimmed();
        if (t.startsWith(QLatin1String("ENABLED=")))
            return t.mid(8).remove(QLatin1Char('"')).compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
    }
    return false;
}

bool ProcessRunning(const QString &name)
{
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        // The kernel keeps at most 15 characters in comm, so only names that short can ever match;
        // "firewalld" and "NetworkManager" fit.
        if (pid.front().isDigit() && ReadProcText(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed() == name)
            return true;
    }
    return false;
}

// Runs a short helper program: its exit code and standard output, none when
// it could not start, hung or crashed.
std::optional<std::pair<int, QByteArray>> RunHelper(const QString &program, const QStringList &args)
{
    // Waits up to 3 s for the start and 5 s for the end; a hung helper is killed and waited on for
    // up to 1 s more. A non-zero exit code still comes back, so callers can read a "no".
    QProcess cmd;
    cmd.start(program, args);
    if (!cmd.waitForStarted(3000))
        return std::nullopt;
    if (!cmd.waitForFinished(5000)) {
        cmd.kill();
        cmd.waitForFinished(1000);
        return std::nullopt;
    }
    if (cmd.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return std::pair{cmd.exitCode(), cmd.readAllStandardOutput()};
}

// firewalld answers queries of its configuration without administrator
// rights (over D-Bus); yes when the port or the wizard's service is open in
// the default zone, none when it could not be asked. A "no" comes with a
// non-zero exit code.
std::optional<bool> FirewalldAllows()
{
    // The port is asked first, then the service. Any "yes" returns true at once; a "no" is
    // remembered. If a later query fails, what is known so far comes back: port "no", then service
    // failing, gives false. Output other than yes or no changes nothing.
    std::optional<bool> out;
    const QStringList queries{QStringLiteral("--query-port=%1/udp").arg(CLIENT_PORT),
                              QStringLiteral("--query-service=%1").arg(QLatin1String(DiagFirewallProfile))};
    for (const QString &query : queries) {
        const auto run = RunHelper(QStringLiteral("firewall-cmd"), {query});
        if (!run)
            return out;
        const QByteArray answer = run->second.trimmed();
        if (answer == "yes")
            return true;
        if (answer == "no")
            out = false;
    }
    return out;
}

// The kind of link sysfs reports for an interface, when that sysfs shows
// the calling thread's network namespace (same index and address).
TLinkKind SysfsKind(const QString &name, int index, const QByteArray &mac)
{
    // Comparing ifindex and address, the address written as colon-separated hex, ignoring case,
    // keeps a sysfs of another namespace from describing a different device with the same name.
    const QString dir = QStringLiteral("/sys/class/net/") + name;
    const QString sysIndex = ReadProcText(dir + QStringLiteral("/ifindex")).trimmed();
    const QString sysMac = ReadProcText(dir + QStringLiteral("/address")).trimmed();
    if (sysIndex != QString::number(index) || sysMac.compare(QString::fromLatin1(mac.toHex(':')), Qt::CaseInsensitive) != 0)
        return {};
    return CNetInterfaces::Kind(name);
}

std::optional<QByteArray> NftRuleset()
{
    // A helper that does not run or exits non-zero gives none, which CheckFirewall gets as a
    // ruleset that could not be read.
    const auto run = RunHelper(QStringLiteral("nft"), {QStringLiteral("-j"), QStringLiteral("list"), QStringLiteral("ruleset")});
    if (!run || run->first != 0)
        return std::nullopt;
    return run->second;
}

} // namespace

QList<TDiagInterface> ReadDiagInterfaces()
{
    QList<TDiagInterface> out;
    // Sockets and netlink queries belong to the calling thread's namespace.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return out;
    QHash<QString, QStringList> addresses;
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (const ifaddrs *a = list; a; a = a->ifa_next) {
            if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
                continue;
            char text[INET_ADDRSTRLEN] = {};
            const auto *in = reinterpret_cast<const sockaddr_in *>(a->ifa_addr);
            ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
            addresses[QString::fromLatin1(a->ifa_name)].append(QString::fromLatin1(text));
        }
        ::freeifaddrs(list);
    }
    if (struct if_nameindex *names = ::if_nameindex()) {
        for (const struct if_nameindex *n = names; n->if_index != 0; ++n) {
            ifreq req{};
            std::strncpy(req.ifr_name, n->if_name, IFNAMSIZ - 1);
            if (::ioctl(fd, SIOCGIFFLAGS, &req) != 0)
                continue;
            // ifr_flags is a short; going through unsigned short keeps a set top bit from
            // spreading into the higher bits.
            const unsigned flags = static_cast<unsigned short>(req.ifr_flags);
            if (flags & IFF_LOOPBACK)
                continue;
            TDiagInterface i;
            i.Name = QString::fromLatin1(n->if_name);
            i.Up = flags & IFF_UP;
            // RUNNING counts as carrier only while the interface is also UP.
            i.Carrier = (flags & IFF_UP) && (flags & IFF_RUNNING);
            i.Tunnel = flags & IFF_POINTOPOINT;
            ifreq hw{};
            std::strncpy(hw.ifr_name, n->if_name, IFNAMSIZ - 1);
            // Any hardware type other than Ethernet, such as that of a tun device, is treated as a
            // tunnel.
            if (::ioctl(fd, SIOCGIFHWADDR, &hw) == 0 && hw.ifr_hwaddr.sa_family != ARPHRD_ETHER)
                i.Tunnel = true;
            // SIOCGIWNAME answers for wireless devices only; its request
            // (name and a 16-byte union) fits in an ifreq. Newer drivers
            // have no wireless extensions: sysfs tells those.
            ifreq wl{};
            std::strncpy(wl.ifr_name, n->if_name, IFNAMSIZ - 1);
            i.Wireless = ::ioctl(fd, kSiocGIWName, &wl) == 0;
            const QByteArray mac(reinterpret_cast<const char *>(hw.ifr_hwaddr.sa_data), 6);
            const TLinkKind kind = SysfsKind(i.Name, static_cast<int>(n->if_index), mac);
            if (kind.Known) {
                i.Wireless = i.Wireless || kind.Wireless;
                // A device found wireless by either source is never also marked virtual.
                i.Virtual = kind.Virtual && !i.Wireless;
                i.Tunnel = i.Tunnel || kind.Tunnel;
                i.Master = kind.Master;
            }
            // An interface without addresses gets an empty list; a bridge port's addresses appear
            // under its Master instead.
            i.IPv4 = addresses.value(i.Name);
            out.append(i);
        }
        ::if_freenameindex(names);
    }
    ::close(fd);
    return out;
}

TDiagInput ReadDiagnosisInput(const TRejectCounts &rejected, bool socketsOpened)
{
    TDiagInput in;
    in.Interfaces = ReadDiagInterfaces();
    // /proc/net follows the process's first thread; thread-self follows
    // the namespace of the thread asking.
    in.ProcNetRoute = ReadProcText(QStringLiteral("/proc/thread-self/net/route"));
    in.ProcNetUdp = ReadProcText(QStringLiteral("/proc/thread-self/net/udp"));
    in.ProcNetUdp6 = ReadProcText(QStringLiteral("/proc/thread-self/net/udp6"));
    QSet<std::uint64_t> inodes;
    // Both tables are searched because a dual-stack socket in udp6 also holds the IPv4 port.
    for (const TUdpSocketEntry &e : ParseProcNetUdp(in.ProcNetUdp) + ParseProcNetUdp(in.ProcNetUdp6)) {
        if (e.LocalPort == CLIENT_PORT)
            inodes.insert(e.Inode);
    }
    in.SocketOwners = ReadOwners(inodes);
    in.OwnPid = ::getpid();
    in.NftRuleset = NftRuleset();
    in.UfwActive = UfwEnabled();
    in.FirewalldActive = ProcessRunning(QStringLiteral("firewalld"));
    // Otherwise FirewalldAllows stays none, and the ruleset alone speaks for firewalld.
    if (in.FirewalldActive && !in.NftRuleset)
        in.FirewalldAllows = FirewalldAllows();
    in.NetworkManagerActive = ProcessRunning(QStringLiteral("NetworkManager"));
    in.SocketsOpened = socketsOpened;
    in.Rejected = rejected;
    return in;
}

// Matches TDiagText; before an INI is loaded, the English default is returned unchanged.
QString DiagIniText(const char *key, const char *englishDefault)
{
    if (!g_Var.Ini)
        return QString::fromUtf8(englishDefault);
    return g_Var.Ini->ReadString(QStringLiteral("String"), QString::fromLatin1(key), QString::fromUtf8(englishDefault));
}

TDiagReport DiagnoseThisPc(const TRejectCounts &rejected, bool socketsOpened)
{
    DebugPrintf("DiagnoseThisPc()");
    // The same text function serves the findings and the lines, so the log shows the texts the
    // report holds.
    const TDiagReport report = RunDiagnosis(ReadDiagnosisInput(rejected, socketsOpened), DiagIniText);
    for (const QString &line : DiagnosisLines(report, DiagIniText))
        DebugPrintf("%s", line.toUtf8().constData());
    return report;
}
