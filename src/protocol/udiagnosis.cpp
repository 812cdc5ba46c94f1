#include "udiagnosis.h"

#include "upacket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

QString Say(TDiagText text, const char *key, const char *english)
{
    return text ? text(key, english) : QString::fromUtf8(english);
}

// A text from the INI may leave the placeholder out.
QString Fill(const QString &s, const QString &value)
{
    return s.contains(QLatin1String("%1")) ? s.arg(value) : s;
}

TDiagFinding Finding(TDiagText text, TDiagCause cause, const QString &subject, const char *key, const char *what,
                     const char *adviceKey, const char *advice, const QString &command = QString())
{
    return {cause, subject, Fill(Say(text, key, what), subject), Fill(Say(text, adviceKey, advice), subject), command};
}

bool Usable(const TDiagInterface &i)
{
    return i.Up && i.Carrier && !i.IPv4.isEmpty();
}

// Names VPN clients give their interfaces, for the ones that carry a
// hardware address all the same (tap, some WireGuard set-ups).
bool TunnelName(const QString &name)
{
    static const char *const prefixes[] = {"tun", "tap", "wg", "ppp", "vpn", "tailscale", "nordlynx", "zt", "utun"};
    for (const char *p : prefixes) {
        if (name.startsWith(QLatin1String(p)))
            return true;
    }
    return false;
}

// ---- firewall rules ----------------------------------------------------
//
// The question put to the ruleset: would a reply of a unit, UDP from port
// 5432 to port 5433, get through the input path? To conntrack such a reply
// is new: the request went to the broadcast address, the reply comes from
// the unit's own address and so matches no outgoing connection.

enum class TTri { False, True, Unknown };

struct TNftChain
{
    QString Family, Table, Name, Hook, Policy;
    QList<QJsonObject> Rules;
};

struct TNftOutcome
{
    enum TKind { FallThrough, Accept, Drop };
    TKind Kind = FallThrough;
    QString Chain;
    qint64 Handle = -1; // of the rule that dropped; -1 for a chain policy
};

// The value an expression takes for our datagram; none when it depends on
// what this check cannot know (addresses, interfaces, marks).
std::optional<QJsonValue> Known(const QJsonValue &left)
{
    const QJsonObject o = left.toObject();
    if (o.contains(QLatin1String("payload"))) {
        const QJsonObject p = o.value(QLatin1String("payload")).toObject();
        const QString proto = p.value(QLatin1String("protocol")).toString();
        const QString field = p.value(QLatin1String("field")).toString();
        if (proto == QLatin1String("udp") || proto == QLatin1String("th")) {
            if (field == QLatin1String("dport"))
                return QJsonValue(int(CLIENT_PORT));
            if (field == QLatin1String("sport"))
                return QJsonValue(int(UNIT_PORT));
        }
        if (proto == QLatin1String("ip") && field == QLatin1String("protocol"))
            return QJsonValue(QStringLiteral("udp"));
        return std::nullopt;
    }
    if (o.contains(QLatin1String("meta"))) {
        const QString key = o.value(QLatin1String("meta")).toObject().value(QLatin1String("key")).toString();
        if (key == QLatin1String("l4proto"))
            return QJsonValue(QStringLiteral("udp"));
        if (key == QLatin1String("nfproto"))
            return QJsonValue(QStringLiteral("ipv4"));
        return std::nullopt;
    }
    if (o.contains(QLatin1String("ct"))
        && o.value(QLatin1String("ct")).toObject().value(QLatin1String("key")).toString() == QLatin1String("state"))
        return QJsonValue(QStringLiteral("new"));
    return std::nullopt;
}

bool Contains(const QJsonValue &right, const QJsonValue &v)
{
    if (right.isArray()) {
        for (const QJsonValue &e : right.toArray()) {
            if (Contains(e, v))
                return true;
        }
        return false;
    }
    if (right.isObject()) {
        const QJsonObject o = right.toObject();
        if (o.contains(QLatin1String("set")))
            return Contains(o.value(QLatin1String("set")), v);
        if (o.contains(QLatin1String("range"))) {
            const QJsonArray r = o.value(QLatin1String("range")).toArray();
            return v.isDouble() && r.size() == 2 && r[0].toDouble() <= v.toDouble() && v.toDouble() <= r[1].toDouble();
        }
        return false;
    }
    if (v.isString() && v.toString() == QLatin1String("udp") && right.isDouble())
        return right.toInt() == 17;
    return right == v;
}

TTri Match(const QJsonObject &m)
{
    const std::optional<QJsonValue> v = Known(m.value(QLatin1String("left")));
    if (!v)
        return TTri::Unknown;
    const bool in = Contains(m.value(QLatin1String("right")), *v);
    const QString op = m.value(QLatin1String("op")).toString(QStringLiteral("=="));
    if (op == QLatin1String("==") || op == QLatin1String("in"))
        return in ? TTri::True : TTri::False;
    if (op == QLatin1String("!="))
        return in ? TTri::False : TTri::True;
    return TTri::Unknown;
}

// A verdict object ({"accept": null}, {"jump": {"target": "x"}}) as a kind
// and a target; an empty kind for anything else.
std::pair<QString, QString> Verdict(const QJsonObject &e)
{
    static const char *const kinds[] = {"accept", "drop", "reject", "return", "jump", "goto"};
    for (const char *k : kinds) {
        const QString key = QLatin1String(k);
        if (e.contains(key))
            return {key, e.value(key).toObject().value(QLatin1String("target")).toString()};
    }
    return {};
}

// The verdict the rule gives our datagram; empty when it does not apply or
// when it applies only under conditions this check cannot know.
std::pair<QString, QString> RuleVerdict(const QJsonObject &rule)
{
    static const QSet<QString> harmless = {QStringLiteral("counter"), QStringLiteral("log"),
                                           QStringLiteral("mangle"), QStringLiteral("notrack"),
                                           QStringLiteral("comment")};
    bool unsure = false;
    for (const QJsonValue &ev : rule.value(QLatin1String("expr")).toArray()) {
        const QJsonObject e = ev.toObject();
        const auto verdict = Verdict(e);
        if (!verdict.first.isEmpty())
            return unsure ? std::pair<QString, QString>{} : verdict;
        if (e.contains(QLatin1String("match"))) {
            const TTri t = Match(e.value(QLatin1String("match")).toObject());
            if (t == TTri::False)
                return {};
            unsure = unsure || t == TTri::Unknown;
            continue;
        }
        if (e.contains(QLatin1String("vmap"))) {
            const QJsonObject vm = e.value(QLatin1String("vmap")).toObject();
            const std::optional<QJsonValue> v = Known(vm.value(QLatin1String("key")));
            if (!v || unsure)
                return {};
            const QJsonValue data = vm.value(QLatin1String("data"));
            const QJsonArray entries = data.toObject().value(QLatin1String("set")).toArray();
            for (const QJsonValue &entry : entries) {
                const QJsonArray pair = entry.toArray();
                if (pair.size() == 2 && Contains(pair[0], *v))
                    return Verdict(pair[1].toObject());
            }
            return {};
        }
        if (!e.isEmpty() && harmless.contains(e.constBegin().key()))
            continue;
        unsure = true; // a statement with conditions of its own (limit, quota, xt, ...)
    }
    return {};
}

TNftOutcome RunChain(const QHash<QString, TNftChain> &chains, const QString &key, int depth)
{
    const auto it = chains.constFind(key);
    if (it == chains.constEnd() || depth > 16)
        return {};
    const TNftChain &chain = *it;
    const QString prefix = chain.Family + QLatin1Char(' ') + chain.Table + QLatin1Char(' ');
    for (const QJsonObject &rule : chain.Rules) {
        const auto [kind, target] = RuleVerdict(rule);
        if (kind == QLatin1String("accept"))
            return {TNftOutcome::Accept, chain.Name, -1};
        if (kind == QLatin1String("drop") || kind == QLatin1String("reject"))
            return {TNftOutcome::Drop, chain.Name, rule.value(QLatin1String("handle")).toInteger(-1)};
        if (kind == QLatin1String("return"))
            return {};
        if (kind == QLatin1String("jump") || kind == QLatin1String("goto")) {
            const TNftOutcome sub = RunChain(chains, prefix + target, depth + 1);
            if (sub.Kind != TNftOutcome::FallThrough || kind == QLatin1String("goto"))
                return sub;
        }
    }
    return {};
}

struct TNftDrop
{
    QString Family, Table, BaseChain, Chain;
    qint64 Handle = -1;
};

// The first base chain on the input path that drops our datagram; nothing
// when every one lets it through. False when the text is no ruleset.
bool FindDrop(const QByteArray &json, std::optional<TNftDrop> &drop)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.object().value(QLatin1String("nftables")).isArray())
        return false;
    QHash<QString, TNftChain> chains;
    QStringList order;
    for (const QJsonValue &item : doc.object().value(QLatin1String("nftables")).toArray()) {
        const QJsonObject o = item.toObject();
        if (o.contains(QLatin1String("chain"))) {
            const QJsonObject c = o.value(QLatin1String("chain")).toObject();
            TNftChain chain{c.value(QLatin1String("family")).toString(), c.value(QLatin1String("table")).toString(),
                            c.value(QLatin1String("name")).toString(), c.value(QLatin1String("hook")).toString(),
                            c.value(QLatin1String("policy")).toString(), {}};
            const QString key = chain.Family + QLatin1Char(' ') + chain.Table + QLatin1Char(' ') + chain.Name;
            chains.insert(key, chain);
            order.append(key);
        } else if (o.contains(QLatin1String("rule"))) {
            const QJsonObject r = o.value(QLatin1String("rule")).toObject();
            const QString key = r.value(QLatin1String("family")).toString() + QLatin1Char(' ')
                                + r.value(QLatin1String("table")).toString() + QLatin1Char(' ')
                                + r.value(QLatin1String("chain")).toString();
            if (chains.contains(key))
                chains[key].Rules.append(r);
        }
    }
    for (const QString &key : std::as_const(order)) {
        const TNftChain &c = chains[key];
        const bool ipv4 = c.Family == QLatin1String("ip") || c.Family == QLatin1String("inet");
        const bool inbound = c.Hook == QLatin1String("input") || c.Hook == QLatin1String("prerouting");
        if (!ipv4 || !inbound)
            continue;
        TNftOutcome out = RunChain(chains, key, 0);
        if (out.Kind == TNftOutcome::FallThrough && c.Policy == QLatin1String("drop"))
            out = {TNftOutcome::Drop, c.Name, -1};
        if (out.Kind == TNftOutcome::Drop) {
            drop = TNftDrop{c.Family, c.Table, c.Name, out.Chain, out.Handle};
            return true;
        }
    }
    return true;
}

// The profiles the package installs for ufw and firewalld carry this name.
const char kProfile[] = "swp-wizard";

QString UfwCommand()
{
    return QStringLiteral("sudo ufw allow %1").arg(QLatin1String(kProfile));
}

QString FirewalldCommand()
{
    return QStringLiteral("sudo firewall-cmd --permanent --add-service=%1 && sudo firewall-cmd --reload")
        .arg(QLatin1String(kProfile));
}

} // namespace

QList<TDiagFinding> CheckInterfaces(const QList<TDiagInterface> &interfaces, TDiagText text)
{
    QList<TDiagFinding> out;
    QList<const TDiagInterface *> wired;
    QStringList wirelessUp;
    for (const TDiagInterface &i : interfaces) {
        if (i.Tunnel)
            continue;
        if (!i.Wireless)
            wired.append(&i);
        else if (Usable(i))
            wirelessUp.append(i.Name);
    }
    const bool wiredUsable = std::any_of(wired.begin(), wired.end(), [](const auto *i) { return Usable(*i); });
    if (wired.isEmpty() && wirelessUp.isEmpty()) {
        out.append(Finding(text, TDiagCause::NoInterface, QString(), "DiagNoInterface",
                           "This PC has no network interface with an IPv4 address.", "DiagNoInterfaceFix",
                           "Connect the PC to the unit's network with a cable."));
        return out;
    }
    // With one wired interface in working order the unit is most likely on
    // it; the state of the others is shown among the checked lines only.
    if (!wiredUsable) {
        for (const TDiagInterface *i : std::as_const(wired)) {
            if (!i->Up)
                out.append(Finding(text, TDiagCause::InterfaceDown, i->Name, "DiagInterfaceDown",
                                   "The network interface %1 is switched off.", "DiagInterfaceDownFix",
                                   "Switch it on:", QStringLiteral("sudo ip link set dev %1 up").arg(i->Name)));
            else if (!i->Carrier)
                out.append(Finding(text, TDiagCause::NoCarrier, i->Name, "DiagNoCarrier",
                                   "The network interface %1 has no link: the cable is unplugged or the other "
                                   "end is switched off.",
                                   "DiagNoCarrierFix",
                                   "Plug the cable into %1 and into the unit (or its switch) and check that the "
                                   "unit is on."));
            else
                out.append(Finding(text, TDiagCause::NoAddress, i->Name, "DiagNoAddress",
                                   "The network interface %1 has a link but no IPv4 address.", "DiagNoAddressFix",
                                   "Give it an address, by DHCP or by hand:",
                                   QStringLiteral("sudo dhclient %1").arg(i->Name)));
        }
    }
    if (!wiredUsable && !wirelessUp.isEmpty())
        out.append(Finding(text, TDiagCause::OnlyWireless, wirelessUp.join(QStringLiteral(", ")), "DiagOnlyWireless",
                           "No wired interface with an address: this PC is on the network only by Wi-Fi (%1), "
                           "while the unit is set up through its cable.",
                           "DiagOnlyWirelessFix",
                           "Connect the PC by cable to the unit or to the switch the unit is plugged into."));
    return out;
}

QList<TDiagFinding> CheckDefaultRoute(const QString &procNetRoute, const QList<TDiagInterface> &interfaces,
                                      TDiagText text)
{
    QSet<QString> tunnels;
    for (const TDiagInterface &i : interfaces) {
        if (i.Tunnel || TunnelName(i.Name))
            tunnels.insert(i.Name);
    }
    // The default route that wins: a pair of /1 routes (as VPN clients set
    // them) beats any /0; among /0 routes the lowest metric.
    QString best;
    long bestMetric = -1;
    QString half;
    const QStringList lines = procNetRoute.split(QLatin1Char('\n'));
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QStringList f = lines[n].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (f.size() < 8)
            continue;
        bool ok1 = false, ok2 = false, ok3 = false, ok4 = false;
        const quint64 dest = f[1].toULongLong(&ok1, 16);
        const quint64 flags = f[3].toULongLong(&ok2, 16);
        const long metric = f[6].toLong(&ok3);
        const quint64 mask = f[7].toULongLong(&ok4, 16);
        if (!ok1 || !ok2 || !ok3 || !ok4 || !(flags & 1u))
            continue;
        if (mask == 0 && dest == 0 && (bestMetric < 0 || metric < bestMetric)) {
            best = f[0];
            bestMetric = metric;
        }
        // /proc/net/route prints addresses in memory order: 128.0.0.0 is "00000080".
        if (mask == 0x80 && tunnels.contains(f[0]))
            half = f[0];
    }
    const QString through = !half.isEmpty() ? half : best;
    QList<TDiagFinding> out;
    if (!through.isEmpty() && tunnels.contains(through))
        out.append(Finding(text, TDiagCause::VpnDefaultRoute, through, "DiagVpnRoute",
                           "All traffic of this PC goes through the VPN or tunnel interface %1.", "DiagVpnRouteFix",
                           "Disconnect the VPN while you set up the unit, then search again."));
    return out;
}

QList<TUdpSocketEntry> ParseProcNetUdp(const QString &text)
{
    QList<TUdpSocketEntry> out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QStringList f = lines[n].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() < 10)
            continue;
        const QStringList local = f[1].split(QLatin1Char(':'));
        bool okA = false, okP = false, okI = false;
        if (local.size() != 2)
            continue;
        const quint32 raw = local[0].toUInt(&okA, 16);
        const uint port = local[1].toUInt(&okP, 16);
        const quint64 inode = f[9].toULongLong(&okI);
        if (!okA || !okP || !okI || port > 0xFFFF)
            continue;
        // The address is printed in memory order (network order read as a
        // little-endian number).
        const quint32 host = ((raw & 0xFFu) << 24) | ((raw & 0xFF00u) << 8) | ((raw >> 8) & 0xFF00u) | (raw >> 24);
        out.append({host, static_cast<std::uint16_t>(port), inode});
    }
    return out;
}

QList<TDiagFinding> CheckPortHolders(const QString &procNetUdp, const QHash<std::uint64_t, TSocketOwner> &owners,
                                     qint64 ownPid, TDiagText text)
{
    QList<TDiagFinding> out;
    QSet<QString> named;
    for (const TUdpSocketEntry &e : ParseProcNetUdp(procNetUdp)) {
        if (e.LocalPort != CLIENT_PORT)
            continue;
        const TSocketOwner owner = owners.value(e.Inode);
        if (owner.Pid == ownPid && ownPid != 0)
            continue;
        const QString who = owner.Name.isEmpty()
                                ? Say(text, "DiagUnknownProgram", "a program of another user")
                                : QStringLiteral("%1 (%2)").arg(owner.Name).arg(owner.Pid);
        if (named.contains(who))
            continue;
        named.insert(who);
        out.append(Finding(text, TDiagCause::PortInUse, who, "DiagPortInUse",
                           "Another program holds UDP port 5433, where the replies of the units arrive: %1.",
                           "DiagPortInUseFix", "Quit %1 and search again."));
    }
    return out;
}

QList<TDiagFinding> CheckFirewall(const std::optional<QByteArray> &nftRuleset, bool ufwActive, bool firewalldActive,
                                  TDiagText text)
{
    QList<TDiagFinding> out;
    std::optional<TNftDrop> drop;
    if (nftRuleset && FindDrop(*nftRuleset, drop)) {
        if (!drop)
            return out;
        const QString where = QStringLiteral("%1 %2 %3").arg(drop->Family, drop->Table, drop->Chain);
        QString command = QStringLiteral("sudo nft insert rule %1 %2 %3 udp dport 5433 accept")
                              .arg(drop->Family, drop->Table, drop->BaseChain);
        if (firewalldActive)
            command = FirewalldCommand();
        else if (ufwActive)
            command = UfwCommand();
        TDiagFinding f = Finding(text, TDiagCause::FirewallDrops, where, "DiagFirewallDrops",
                                 "The firewall drops the replies of the units (UDP to port 5433) in chain %1.",
                                 "DiagFirewallDropsFix", "Let them through:", command);
        if (drop->Handle >= 0)
            f.Text += QLatin1Char(' ')
                      + Fill(Say(text, "DiagFirewallRule", "Rule handle %1."), QString::number(drop->Handle));
        out.append(f);
        return out;
    }
    if (firewalldActive)
        out.append(Finding(text, TDiagCause::FirewallLikely, QStringLiteral("firewalld"), "DiagFirewallLikely",
                           "The firewall %1 is active; it most likely drops the replies of the units, which "
                           "match no connection of this PC.",
                           "DiagFirewallLikelyFix", "Allow the wizard's service:", FirewalldCommand()));
    else if (ufwActive)
        out.append(Finding(text, TDiagCause::FirewallLikely, QStringLiteral("ufw"), "DiagFirewallLikely",
                           "The firewall %1 is active; it most likely drops the replies of the units, which "
                           "match no connection of this PC.",
                           "DiagFirewallLikelyFix", "Allow the wizard's service:", UfwCommand()));
    return out;
}

QList<TDiagFinding> CheckRejected(const TRejectCounts &counts, TDiagText text)
{
    QList<TDiagFinding> out;
    if (counts.OldVersion > 0)
        out.append(Finding(text, TDiagCause::OldVersionReplies, QString::number(counts.OldVersion),
                           "DiagOldVersion",
                           "%1 replies came from a unit with an older protocol version, which this wizard "
                           "cannot set up.",
                           "DiagOldVersionFix", "Use the setup program that came with that unit, or update its "
                           "firmware through its web page."));
    if (counts.Foreign > 0)
        out.append(Finding(text, TDiagCause::ForeignReplies, QString::number(counts.Foreign), "DiagForeign",
                           "%1 datagrams reached port 5433 that are not replies of a unit: another product on the "
                           "network uses the same port.",
                           "DiagForeignFix", "They are ignored; if no unit is listed, check its cable and power."));
    return out;
}

TDiagReport RunDiagnosis(const TDiagInput &input, TDiagText text)
{
    TDiagReport r;
    for (const TDiagInterface &i : input.Interfaces) {
        QStringList state;
        state << Say(text, i.Up ? "DiagUp" : "DiagDown", i.Up ? "up" : "down");
        state << Say(text, i.Carrier ? "DiagCable" : "DiagNoCable", i.Carrier ? "link" : "no link");
        state << (i.IPv4.isEmpty() ? Say(text, "DiagNoIPv4", "no IPv4 address") : i.IPv4.join(QLatin1Char(' ')));
        state << (i.Tunnel     ? Say(text, "DiagTunnel", "tunnel")
                  : i.Wireless ? Say(text, "DiagWireless", "wireless")
                               : Say(text, "DiagWired", "wired"));
        r.Checked << Fill(Say(text, "DiagCheckedInterface", "Interface %1: %2"), i.Name)
                         .replace(QLatin1String("%2"), state.join(QStringLiteral(", ")));
    }
    r.Findings << CheckInterfaces(input.Interfaces, text);
    // Each further line says what its check concluded.
    const auto verdict = [&](const QList<TDiagFinding> &found, const char *okKey, const char *ok, const char *badKey,
                             const char *bad) {
        r.Checked << (found.isEmpty() ? Say(text, okKey, ok) : Say(text, badKey, bad));
        r.Findings << found;
    };
    verdict(CheckDefaultRoute(input.ProcNetRoute, input.Interfaces, text), "DiagCheckedRoute",
            "Default route: no VPN or tunnel takes all traffic", "DiagCheckedRouteVpn",
            "Default route: through a VPN or tunnel");
    verdict(CheckPortHolders(input.ProcNetUdp, input.SocketOwners, input.OwnPid, text), "DiagCheckedPort",
            "UDP port 5433: no other program holds it", "DiagCheckedPortHeld", "UDP port 5433: held by another program");
    const QList<TDiagFinding> firewall = CheckFirewall(input.NftRuleset, input.UfwActive, input.FirewalldActive, text);
    if (input.NftRuleset && (firewall.isEmpty() || firewall.first().Cause == TDiagCause::FirewallDrops))
        verdict(firewall, "DiagCheckedRules", "Firewall rules: UDP to port 5433 is let through", "DiagCheckedRulesDrop",
                "Firewall rules: UDP to port 5433 is dropped");
    else
        verdict(firewall, "DiagCheckedServices",
                "Firewall rules unreadable without administrator rights; no ufw or firewalld is active",
                "DiagCheckedServicesOn", "Firewall rules unreadable without administrator rights; a firewall is active");
    r.Checked << Fill(Say(text, "DiagCheckedRejected", "Datagrams that reached the wizard but were not valid replies: %1"),
                      QString::number(input.Rejected.Foreign + input.Rejected.OldVersion));
    r.Findings << CheckRejected(input.Rejected, text);
    return r;
}

QStringList DiagnosisLines(const TDiagReport &report, TDiagText text)
{
    QStringList out;
    for (const QString &c : report.Checked)
        out << QStringLiteral("  checked: ") + c;
    if (report.Findings.isEmpty())
        out << QStringLiteral("  ") + Say(text, "DiagNothing",
                                          "Nothing wrong was found on this PC: check that the unit is powered and "
                                          "cabled to the same network, then search again.");
    for (const TDiagFinding &f : report.Findings) {
        out << QStringLiteral("  found: ") + f.Text;
        out << QStringLiteral("    ") + f.Advice;
        if (!f.Command.isEmpty())
            out << QStringLiteral("    ") + f.Command;
    }
    return out;
}
