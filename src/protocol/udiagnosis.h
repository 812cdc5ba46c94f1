#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// Why a search found no unit: checks of the PC's side (interfaces, routes,
// the client port, the firewall, what did arrive). Each check is a function
// of plain inputs, so that tests feed them crafted text and a tool without
// widgets prints the same findings; udiagnosisprobe.h reads the live system.

// Datagrams that reached an interface socket but failed the receive checks.
// The profiles the package installs for ufw and firewalld carry this name.
inline constexpr char DiagFirewallProfile[] = "swp-wizard";

struct TRejectCounts
{
    int Foreign = 0;    // too short, another magic, or a length that does not add up
    int OldVersion = 0; // our magic with another protocol version (older or newer)
};

struct TDiagInterface
{
    QString Name;
    bool Up = false;
    bool Carrier = false;
    bool Wireless = false;
    bool Tunnel = false; // point-to-point or without a hardware address (VPN, tun, ppp)
    // Made by software (docker0, virbr0, veth, a bridge without a physical
    // port): no cable of this PC ends there.
    bool Virtual = false;
    QString Master; // the bridge this interface is a port of; its addresses live there
    QStringList IPv4;
};

enum class TDiagCause {
    InterfaceDown,
    NoCarrier,
    NoAddress,
    OnlyWireless,
    NoInterface,
    VpnDefaultRoute,
    PortInUse,
    FirewallDrops,
    FirewallLikely,
    ForeignReplies,
    OtherVersionReplies,
    NoSocket,
};

// A finding's cause as a stable name for scripts ("FirewallDrops", ...).
QString DiagCauseName(TDiagCause cause);

struct TDiagFinding
{
    TDiagCause Cause;
    QString Subject;    // interface, program, chain or service the finding is about
    QString Text;       // what is wrong
    QString Advice;     // what to do, one sentence
    QString Command;    // the exact command, empty when there is none
};

struct TDiagReport
{
    QStringList Checked; // one line per thing looked at
    QList<TDiagFinding> Findings;
};

// One socket of /proc/net/udp or /proc/net/udp6.
struct TUdpSocketEntry
{
    bool IPv6 = false;
    std::uint32_t LocalAddress = 0; // host order; 0 for IPv6
    std::uint16_t LocalPort = 0;
    std::uint64_t Inode = 0;
};

// Who holds a socket: a process id and its name; an empty name when the
// process could not be looked into.
struct TSocketOwner
{
    qint64 Pid = 0;
    QString Name;
};

// Everything the checks look at, read once.
struct TDiagInput
{
    QList<TDiagInterface> Interfaces;
    QString ProcNetRoute; // text of /proc/net/route
    QString ProcNetUdp;   // text of /proc/net/udp
    QString ProcNetUdp6;  // text of /proc/net/udp6 (a dual-stack socket holds the IPv4 port too)
    QHash<std::uint64_t, TSocketOwner> SocketOwners; // inode -> process, for the client port's sockets
    qint64 OwnPid = 0;    // sockets of this process are the wizard's own
    std::optional<QByteArray> NftRuleset; // "nft -j list ruleset"; none when it could not be read
    bool UfwActive = false;
    bool FirewalldActive = false;
    // firewalld's own answer (firewall-cmd --query-port / --query-service,
    // which needs no rights) whether it lets the replies in; none when not asked.
    std::optional<bool> FirewalldAllows;
    bool NetworkManagerActive = false;
    bool SocketsOpened = true; // the search opened at least one socket
    TRejectCounts Rejected;
};

// The texts come from the INI section "String" (key, English default); the
// log and a command-line tool may pass nothing and get English.
using TDiagText = QString (*)(const char *key, const char *englishDefault);

QList<TDiagFinding> CheckInterfaces(const QList<TDiagInterface> &interfaces, TDiagText text = nullptr,
                                    bool networkManager = false);
QList<TDiagFinding> CheckDefaultRoute(const QString &procNetRoute, const QList<TDiagInterface> &interfaces,
                                      TDiagText text = nullptr);
QList<TUdpSocketEntry> ParseProcNetUdp(const QString &text);
QList<TDiagFinding> CheckPortHolders(const QString &procNetUdp, const QString &procNetUdp6,
                                     const QHash<std::uint64_t, TSocketOwner> &owners, qint64 ownPid,
                                     TDiagText text = nullptr);
// A search that could not open any socket, naming the port's holders (the
// findings of CheckPortHolders) where they are known.
QList<TDiagFinding> CheckSearchStart(bool socketsOpened, const QList<TDiagFinding> &portHolders,
                                     TDiagText text = nullptr);
QList<TDiagFinding> CheckFirewall(const std::optional<QByteArray> &nftRuleset, bool ufwActive, bool firewalldActive,
                                  TDiagText text = nullptr, std::optional<bool> firewalldAllows = std::nullopt);
QList<TDiagFinding> CheckRejected(const TRejectCounts &counts, TDiagText text = nullptr);

// Every check, with the lines of what was looked at.
TDiagReport RunDiagnosis(const TDiagInput &input, TDiagText text = nullptr);

// The lines the log gets (and a command-line tool prints): first what was
// checked, then each finding with its advice and command, or that nothing
// was found.
QStringList DiagnosisLines(const TDiagReport &report, TDiagText text = nullptr);
