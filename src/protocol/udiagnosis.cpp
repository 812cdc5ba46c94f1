/*
 * Works out why a search for units found nothing, from facts gathered beforehand: interfaces, the
 * kernel's route and UDP socket tables, socket owners, an nft JSON ruleset, the state of ufw and
 * firewalld, and counts of rejected datagrams. RunDiagnosis runs the checks in a fixed order,
 * adding one "checked" line per check and any findings, each with text, advice and an optional
 * shell command; DiagnosisLines turns the report into indented lines. The firewall check parses
 * the ruleset into chains and walks every IPv4 inbound base chain with CNftWalk, once for a reply
 * addressed to this PC and once for a broadcast. Matches are judged three-valued, so a drop counts
 * as certain only when nothing uncertain before it can let the datagram through. Every text goes
 * through the TDiagText callback, with the English text as fallback.
 */
#include "udiagnosis.h"

#include "upacket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <initializer_list>

namespace {

// Without a callback the English text is used as is; with one, the callback gets both the key and
// the English default and returns the text to show.
QString Say(TDiagText text, const char *key, const char *english)
{
    return text ? text(key, english) : QString::fromUtf8(english);
}

// A text from the INI may leave the placeholder out.
QString Fill(const QString &s, const QString &value)
{
    // QString::arg on a text with no placeholder would not insert the value, so such a text is
    // kept unchanged instead.
    return s.contains(QLatin1String("%1")) ? s.arg(value) : s;
}

// Text and advice both have %1 filled with the subject, and the command is kept verbatim. For
// example, subject "eth0" and "The network interface %1 is switched off." give "The network
// interface eth0 is switched off."
TDiagFinding Finding(TDiagText text, TDiagCause cause, const QString &subject, const char *key, const char *what,
                     const char *adviceKey, const char *advice, const QString &command = QString())
{
    return {cause, subject, Fill(Say(text, key, what), subject), Fill(Say(text, adviceKey, advice), subject), command};
}

bool Usable(const TDiagInterface &i)
{
    // An interface counts only when it is up, has carrier and holds at least one IPv4 address; if
    // any of the three is missing it is not usable.
    return i.Up && i.Carrier && !i.IPv4.isEmpty();
}

// Names VPN clients give their interfaces, for the ones that carry a
// hardware address all the same (tap, some WireGuard set-ups).
bool StartsWithAny(const QString &name, std::initializer_list<const char *> prefixes)
{
    // A plain prefix test, so "tun0" matches "tun" and "wg-home" matches "wg".
    return std::any_of(prefixes.begin(), prefixes.end(), [&name](const char *p) { return name.startsWith(QLatin1String(p)); });
}

bool TunnelName(const QString &name)
{
    // Used only by CheckDefaultRoute, together with the interface's own Tunnel flag.
    return StartsWithAny(name, {"tun", "tap", "wg", "vpn", "tailscale", "nordlynx", "zt", "utun"});
}

// Point-to-point links that are the PC's own way out (a modem, mobile
// broadband), not a tunnel through another network.
bool UplinkName(const QString &name)
{
    // These names are kept out of the tunnel set even when flagged as Tunnel, so a modem's or
    // mobile link's default route raises no VPN finding.
    return StartsWithAny(name, {"ppp", "wwan", "wwp"});
}

// ---- firewall rules ----------------------------------------------------
//
// The question put to the ruleset: would a reply of a unit, UDP from port
// 5432 to port 5433, get through the input path? To conntrack such a reply
// is new: the request went to the broadcast address, the reply comes from
// the unit's own address and so matches no outgoing connection. The reply
// reaches this PC addressed to it or to a broadcast address; each is asked
// on its own, since rules such as "fib daddr type local return" tell them
// apart.
//
// A match this check cannot decide (interface, address, an xt match that
// the JSON does not spell out, limit) makes its rule uncertain. An uncertain
// rule that could let the datagram through (accept, return, a jump or goto
// whose chain can accept or return) makes every later drop uncertain: the
// verdict is then "likely", never "drops". An uncertain drop is passed over,
// so a drop is only ever reported when something certainly reaches it.

enum class TTri { False, True, Unknown };

// One chain of the ruleset. Hook and Policy are empty when the chain object carries none; such
// chains are never taken as base chains and are reached only by jump or goto. Rules keep their
// order in the text, which is the order they are walked in.
struct TNftChain
{
    QString Family, Table, Name, Hook, Policy;
    QList<QJsonObject> Rules;
};

// What a chain can do with the datagram; more than one bit when it depends
// on what this check cannot see.
enum TNftEnd : unsigned { EndAccept = 1, EndDrop = 2, EndReturn = 4 };

// Ends holds TNftEnd bits for every way the chain can finish with the datagram. Only EndDrop with
// no other bit means a certain drop.
struct TNftResult
{
    unsigned Ends = 0;
    QString DropChain;      // where the first drop that can be reached is
    qint64 DropHandle = -1; // -1 for a chain's policy

    // A drop that can be reached; the first one found is the one named.
    void AddDrop(const QString &chain, qint64 handle)
    {
        // Only the first reachable drop is named. Any later drop only keeps the bit set.
        if (!(Ends & EndDrop))
            DropChain = chain, DropHandle = handle;
        Ends |= EndDrop;
    }
};

// The two addressings JudgeRuleset asks about. The choice changes only the answers for pkttype and
// for "fib daddr type".
struct TNftQuestion
{
    bool Broadcast = false; // to a broadcast address, else to this PC's own
};

// A value an expression takes for our datagram.
struct TNftValue
{
    // Unknown: the check cannot tell. Absent: the datagram lacks that header, so any match on it
    // fails. Known: Value holds what the kernel would compare.
    enum TKind { Unknown, Absent, Known };
    TKind Kind = Unknown;
    QJsonValue Value;   // a string or a number; an array for flag sets
};

TNftValue Known(const QJsonValue &v)
{
    return {TNftValue::Known, v};
}

// Maps the left side of a match to what a unit's reply carries: UDP over IPv4 from UNIT_PORT to
// CLIENT_PORT, conntrack state new in the original direction, and a packet or fib type that
// depends on the question. Addresses, interfaces, marks, lengths and anything else this function
// does not list evaluate to Unknown.
TNftValue Evaluate(const QJsonValue &left, const TNftQuestion &q)
{
    const QJsonObject o = left.toObject();
    if (o.contains(QLatin1String("payload"))) {
        const QJsonObject p = o.value(QLatin1String("payload")).toObject();
        const QString proto = p.value(QLatin1String("protocol")).toString();
        const QString field = p.value(QLatin1String("field")).toString();
        // "th" is the generic transport header, read the same as udp for ports. Any other UDP
        // field, such as length or checksum, stays Unknown.
        if (proto == QLatin1String("udp") || proto == QLatin1String("th")) {
            if (field == QLatin1String("dport"))
                return Known(int(CLIENT_PORT));
            if (field == QLatin1String("sport"))
                return Known(int(UNIT_PORT));
            return {};
        }
        // Only the IPv4 protocol field is known. Source and destination addresses depend on the
        // unit and the network, so they stay Unknown.
        if (proto == QLatin1String("ip"))
            return field == QLatin1String("protocol") ? Known(QStringLiteral("udp")) : TNftValue{};
        // Another header (ip6, tcp, icmp, ...): nft matches it only on
        // datagrams that have it, and ours has not.
        static const QSet<QString> absent = {QStringLiteral("ip6"),    QStringLiteral("tcp"),
                                             QStringLiteral("icmp"),   QStringLiteral("icmpv6"),
                                             QStringLiteral("sctp"),   QStringLiteral("dccp"),
                                             QStringLiteral("udplite"), QStringLiteral("arp"),
                                             QStringLiteral("igmp"),   QStringLiteral("esp"),
                                             QStringLiteral("ah"),     QStringLiteral("comp")};
        // A header not in this list, such as an Ethernet or VLAN header, stays Unknown rather than
        // Absent.
        return absent.contains(proto) ? TNftValue{TNftValue::Absent, {}} : TNftValue{};
    }
    if (o.contains(QLatin1String("meta"))) {
        const QString key = o.value(QLatin1String("meta")).toObject().value(QLatin1String("key")).toString();
        if (key == QLatin1String("l4proto"))
            return Known(QStringLiteral("udp"));
        if (key == QLatin1String("nfproto"))
            return Known(QStringLiteral("ipv4"));
        if (key == QLatin1String("protocol"))
            return Known(QStringLiteral("ip"));
        if (key == QLatin1String("pkttype"))
            return Known(q.Broadcast ? QStringLiteral("broadcast") : QStringLiteral("host"));
        return {};
    }
    if (o.contains(QLatin1String("ct"))) {
        const QString key = o.value(QLatin1String("ct")).toObject().value(QLatin1String("key")).toString();
        if (key == QLatin1String("state"))
            return Known(QStringLiteral("new"));
        if (key == QLatin1String("direction"))
            return Known(QStringLiteral("original"));
        // Nothing on this PC rewrote the unit's reply: no dnat or snat bit.
        if (key == QLatin1String("status"))
            return Known(QJsonArray());
        return {};
    }
    if (o.contains(QLatin1String("fib"))) {
        const QJsonObject f = o.value(QLatin1String("fib")).toObject();
        const QJsonArray flags = f.value(QLatin1String("flags")).toArray();
        // Only a destination-address type lookup is answered: "local" for a reply to this PC,
        // "broadcast" otherwise. Lookups that include saddr, or that ask for another result such
        // as an output interface, depend on routes and stay Unknown.
        if (f.value(QLatin1String("result")).toString() == QLatin1String("type")
            && flags.contains(QJsonValue(QStringLiteral("daddr"))) && !flags.contains(QJsonValue(QStringLiteral("saddr"))))
            return Known(q.Broadcast ? QStringLiteral("broadcast") : QStringLiteral("local"));
        return {};
    }
    return {};
}

// Walks the chains for one question. m_memo holds each chain's result once it is known, and
// m_walking holds the chains on the current jump stack so that a loop can be seen. m_exhausted is
// set once a loop or a depth above 64 is met. The chain table is held by reference and must
// outlive the walk, while the table's sets are a copy of their own.
class CNftWalk
{
public:
    CNftWalk(const QHash<QString, TNftChain> &chains, QHash<QString, QJsonValue> sets, TNftQuestion q)
        : m_chains(chains), m_sets(std::move(sets)), m_q(q)
    {
    }

    // The chain's result, each chain walked once per question: a ruleset
    // where every rule jumps to the next chain stays linear.
    TNftResult Chain(const QString &key, int depth);
    // True once any walk met a loop or too deep a stack. JudgeRuleset then gives up on the whole
    // ruleset.
    bool Exhausted() const { return m_exhausted; }

private:
    TTri Contains(const QJsonValue &right, const QJsonValue &v) const;
    TTri Match(const QJsonObject &m) const;
    void Apply(const QJsonObject &verdict, bool certain, const QString &prefix, const QJsonObject &rule,
               const QString &chain, int depth, TNftResult &r, bool &stop);

    const QHash<QString, TNftChain> &m_chains;
    QHash<QString, QJsonValue> m_sets; // of the chain's table
    TNftQuestion m_q;
    QHash<QString, TNftResult> m_memo;
    QSet<QString> m_walking;
    bool m_exhausted = false;
};

// Three-valued membership of v in right. True when some element equals v, False when every element
// surely differs, Unknown when none matched but at least one could not be judged. Example: [53,
// 5433] with 5433 gives True, while ["tcp", a prefix object] with "udp" gives Unknown.
TTri CNftWalk::Contains(const QJsonValue &right, const QJsonValue &v) const
{
    if (right.isString() && right.toString().startsWith(QLatin1Char('@'))) {
        // A named set, "@name", of the same table: its elements.
        const auto set = m_sets.constFind(right.toString().mid(1));
        // A name missing from this table's known sets is Unknown. This covers a set listed without
        // its elements and one that belongs to another table.
        return set == m_sets.constEnd() ? TTri::Unknown : Contains(*set, v);
    }
    if (right.isArray()) {
        TTri out = TTri::False;
        for (const QJsonValue &e : right.toArray()) {
            const TTri t = Contains(e, v);
            if (t == TTri::True)
                return t;
            if (t == TTri::Unknown)
                out = t;
        }
        return out;
    }
    if (right.isObject()) {
        const QJsonObject o = right.toObject();
        if (o.contains(QLatin1String("set")))
            return Contains(o.value(QLatin1String("set")), v);
        if (o.contains(QLatin1String("elem")))
            return Contains(o.value(QLatin1String("elem")).toObject().value(QLatin1String("val")), v);
        // Both ends of a range are included, so {"range": [5000, 6000]} contains 5433. A
        // non-numeric value or bound gives Unknown.
        if (o.contains(QLatin1String("range"))) {
            const QJsonArray r = o.value(QLatin1String("range")).toArray();
            if (!v.isDouble() || r.size() != 2 || !r[0].isDouble() || !r[1].isDouble())
                return TTri::Unknown;
            return r[0].toDouble() <= v.toDouble() && v.toDouble() <= r[1].toDouble() ? TTri::True : TTri::False;
        }
        // Prefixes, concatenations and the like: of addresses or of several
        // keys at once, which this check does not know.
        return TTri::Unknown;
    }
    // A protocol can appear as its IP protocol number, and 17 is UDP. So "udp" compared with 17
    // gives True, and compared with 6 gives False.
    if (v.isString() && v.toString() == QLatin1String("udp") && right.isDouble())
        return right.toInt() == 17 ? TTri::True : TTri::False;
    // Otherwise plain JSON equality. For example, "udp" against "tcp" is False, and so is a number
    // against a string.
    return right == v ? TTri::True : TTri::False;
}

// Decides one match expression; a missing op reads as "==". A match on an absent header is False
// whatever the operator, "!=" included, so "tcp dport != 22" never holds for our UDP datagram.
TTri CNftWalk::Match(const QJsonObject &m) const
{
    const QJsonValue left = m.value(QLatin1String("left"));
    const QJsonValue right = m.value(QLatin1String("right"));
    const QString op = m.value(QLatin1String("op")).toString(QStringLiteral("=="));
    const TNftValue v = Evaluate(left, m_q);
    const bool negated = op == QLatin1String("!=");
    if (v.Kind == TNftValue::Absent)
        return TTri::False;
    if (v.Kind == TNftValue::Unknown) {
        // A unit's reply never comes in on the loopback interface.
        const QString key =
            left.toObject().value(QLatin1String("meta")).toObject().value(QLatin1String("key")).toString();
        // A unit's reply arrives from the network, never on loopback. So "iifname == lo" is False
        // and "iifname != lo" is True; any other interface name stays Unknown.
        if ((key == QLatin1String("iifname") || key == QLatin1String("iif")) && right == QJsonValue(QStringLiteral("lo")))
            return negated ? TTri::True : TTri::False;
        return TTri::Unknown;
    }
    TTri in;
    // The datagram's conntrack status is an empty flag set, so a named flag is never found. An
    // entry that is not a flag name makes the result Unknown.
    if (v.Value.isArray()) {
        // A flag set (ct status): a flag test holds when a named flag is set.
        in = TTri::False;
        const QJsonArray wanted = right.isArray() ? right.toArray() : QJsonArray{right};
        for (const QJsonValue &w : wanted) {
            if (!w.isString())
                in = TTri::Unknown;
            else if (v.Value.toArray().contains(w))
                in = TTri::True;
        }
    } else if ((op == QLatin1String("<") || op == QLatin1String(">") || op == QLatin1String("<=")
                || op == QLatin1String(">="))) {
        // Ordered comparisons need numbers on both sides and are answered at once, without the
        // negation step below. For example, "udp dport >= 1024" with 5433 is True.
        if (!v.Value.isDouble() || !right.isDouble())
            return TTri::Unknown;
        const double a = v.Value.toDouble(), b = right.toDouble();
        const bool holds = op == QLatin1String("<") ? a < b : op == QLatin1String(">") ? a > b
                           : op == QLatin1String("<=") ? a <= b : a >= b;
        return holds ? TTri::True : TTri::False;
    } else {
        in = Contains(right, v.Value);
    }
    // "in" is read like "==". "!=" swaps True and False and keeps Unknown, and any other operator,
    // such as a bit mask, gives Unknown.
    if (op == QLatin1String("==") || op == QLatin1String("in"))
        return in;
    if (negated)
        return in == TTri::Unknown ? in : in == TTri::True ? TTri::False : TTri::True;
    return TTri::Unknown;
}

// A verdict object ({"accept": null}, {"jump": {"target": "x"}}) as a kind
// and a target; an empty kind for anything else.
std::pair<QString, QString> Verdict(const QJsonObject &e)
{
    // The kinds are tried in this order. The target is only set for jump and goto; for the other
    // kinds it is empty.
    static const char *const kinds[] = {"accept", "drop", "reject", "return", "jump", "goto"};
    for (const char *k : kinds) {
        const QString key = QLatin1String(k);
        if (e.contains(key))
            return {key, e.value(key).toObject().value(QLatin1String("target")).toString()};
    }
    // iptables-nft writes some targets as xt statements.
    const QJsonObject xt = e.value(QLatin1String("xt")).toObject();
    // An xt DROP is reported as "reject", and Apply treats reject and drop alike. Any other xt
    // target yields no verdict, so Harmless handles it as a statement.
    if (xt.value(QLatin1String("type")).toString() == QLatin1String("target")) {
        const QString name = xt.value(QLatin1String("name")).toString();
        if (name == QLatin1String("REJECT") || name == QLatin1String("DROP"))
            return {QStringLiteral("reject"), {}};
        if (name == QLatin1String("ACCEPT"))
            return {QStringLiteral("accept"), {}};
    }
    return {};
}

// A statement that neither decides the datagram's fate nor adds a condition of its own. An empty
// object counts as one, and an object is classed by its first key only.
bool Harmless(const QJsonObject &e)
{
    static const QSet<QString> harmless = {QStringLiteral("counter"), QStringLiteral("log"),
                                           QStringLiteral("mangle"),  QStringLiteral("notrack"),
                                           QStringLiteral("comment"), QStringLiteral("set"),
                                           QStringLiteral("ct helper"), QStringLiteral("ct timeout")};
    if (e.isEmpty())
        return true;
    const QJsonObject xt = e.value(QLatin1String("xt")).toObject();
    // Every xt target counts as harmless here, because Chain tests for a verdict first and so has
    // already taken ACCEPT, DROP and REJECT. An xt match is not harmless and makes its rule
    // uncertain.
    if (!xt.isEmpty())
        return xt.value(QLatin1String("type")).toString() == QLatin1String("target"); // LOG, MARK, ...
    return harmless.contains(e.constBegin().key());
}

// Records what one verdict does to r. certain means every earlier match in the rule held. Accept
// and return add their bit in any case but stop the chain only when certain. An uncertain drop or
// reject is left out altogether, so it can never be reported.
void CNftWalk::Apply(const QJsonObject &verdict, bool certain, const QString &prefix, const QJsonObject &rule,
                     const QString &chain, int depth, TNftResult &r, bool &stop)
{
    const auto [kind, target] = Verdict(verdict);
    if (kind == QLatin1String("accept")) {
        r.Ends |= EndAccept;
        stop = certain;
    } else if (kind == QLatin1String("drop") || kind == QLatin1String("reject")) {
        if (certain) {
            r.AddDrop(chain, rule.value(QLatin1String("handle")).toInteger(-1));
            stop = true;
        }
    } else if (kind == QLatin1String("return")) {
        r.Ends |= EndReturn;
        stop = certain;
    } else if (kind == QLatin1String("jump") || kind == QLatin1String("goto")) {
        // Jump targets are looked up in the calling chain's family and table.
        const TNftResult sub = Chain(prefix + target, depth + 1);
        const bool jump = kind == QLatin1String("jump");
        // A jump's return goes on with this chain; a goto's returns from it.
        unsigned ends = jump ? sub.Ends & ~EndReturn : sub.Ends;
        if (!certain)
            ends &= ~EndDrop;
        if (ends & EndDrop)
            r.AddDrop(sub.DropChain, sub.DropHandle);
        r.Ends |= ends;
        // Stops only when the rule is certain and control cannot come back here. That is always so
        // for a goto, and for a jump only when the sub-chain cannot return.
        stop = certain && (!jump || !(sub.Ends & EndReturn));
    }
}

// A chain's result depends only on the chain and the question, not on how it was reached: the
// calling rule's certainty is applied later by Apply. This is why one memo per question serves
// every caller.
TNftResult CNftWalk::Chain(const QString &key, int depth)
{
    if (const auto memo = m_memo.constFind(key); memo != m_memo.constEnd())
        return *memo;
    const auto it = m_chains.constFind(key);
    if (it == m_chains.constEnd())
        return {EndReturn, {}, -1};
    // The kernel refuses loops and deep jump stacks; a ruleset text that has
    // them anyway is not judged.
    if (depth > 64 || m_walking.contains(key)) {
        m_exhausted = true;
        return {EndReturn, {}, -1};
    }
    const TNftChain &chain = *it;
    // ufw's fixed chain that drops what is not addressed to this PC (not
    // local, broadcast or multicast); iptables-nft writes its address-type
    // matches as xt statements the JSON does not spell out. A unit's reply
    // is addressed to this PC, so the chain returns.
    if (chain.Name == QLatin1String("ufw-not-local")) {
        // The fixed result is stored in the memo, so every later jump to this chain sees it
        // without a walk.
        m_memo.insert(key, {EndReturn, {}, -1});
        return m_memo.value(key);
    }
    m_walking.insert(key);
    // The prefix resolves jump targets, and where, the full "family table name" key, names the
    // chain where a drop sits.
    const QString prefix = chain.Family + QLatin1Char(' ') + chain.Table + QLatin1Char(' ');
    const QString where = prefix + chain.Name;
    TNftResult r;
    bool stop = false;
    // In each rule the expressions are read left to right. Matches narrow the rule, and the first
    // verdict or vmap ends it. certain stays true only while every match so far was True.
    for (const QJsonObject &rule : chain.Rules) {
        bool certain = true;
        bool skip = false;
        for (const QJsonValue &ev : rule.value(QLatin1String("expr")).toArray()) {
            const QJsonObject e = ev.toObject();
            // A verdict ends the rule, so no expression after it is read.
            if (!Verdict(e).first.isEmpty()) {
                Apply(e, certain, prefix, rule, where, depth, r, stop);
                break;
            }
            if (e.contains(QLatin1String("match"))) {
                const TTri t = Match(e.value(QLatin1String("match")).toObject());
                // A False match means the rule never applies to this datagram. An Unknown one
                // keeps the rule but makes whatever it decides uncertain.
                skip = t == TTri::False;
                certain = certain && t == TTri::True;
                if (skip)
                    break;
                continue;
            }
            // In a verdict map each entry is a pair of a key and a verdict. Every entry whose key
            // may match is applied in order, until one stops the chain. Example: "udp dport vmap
            // {22: drop, 5433: accept}" skips 22 as False, then accepts 5433 with certainty and
            // stops.
            if (e.contains(QLatin1String("vmap"))) {
                const QJsonObject vm = e.value(QLatin1String("vmap")).toObject();
                const TNftValue v = Evaluate(vm.value(QLatin1String("key")), m_q);
                QJsonValue data = vm.value(QLatin1String("data"));
                // A named map is looked up among the table's sets. An unknown name leaves no
                // entries, so the vmap decides nothing.
                if (data.isString() && data.toString().startsWith(QLatin1Char('@')))
                    data = m_sets.value(data.toString().mid(1));
                const QJsonArray entries =
                    data.isArray() ? data.toArray() : data.toObject().value(QLatin1String("set")).toArray();
                for (const QJsonValue &entry : entries) {
                    const QJsonArray pair = entry.toArray();
                    // Malformed entries are skipped. After a certain verdict has stopped the
                    // chain, the remaining entries are skipped as well.
                    if (pair.size() != 2 || stop)
                        continue;
                    const TTri t = v.Kind == TNftValue::Known ? Contains(pair[0], v.Value)
                                   : v.Kind == TNftValue::Absent ? TTri::False
                                                                 : TTri::Unknown;
                    // A key that cannot be judged still applies its verdict, but only as
                    // uncertain; an absent key applies none.
                    if (t != TTri::False)
                        Apply(pair[1].toObject(), certain && t == TTri::True, prefix, rule, where, depth, r, stop);
                }
                // The vmap ends the rule, so any expressions after it are not read.
                break;
            }
            if (!Harmless(e))
                certain = false; // a statement with conditions of its own (limit, quota, an xt match, ...)
        }
        if (stop)
            break;
    }
    // A chain that runs to its end without a certain stop can fall back to its caller, or to the
    // policy of its base chain.
    if (!stop)
        r.Ends |= EndReturn;
    // The chain leaves the jump stack before its result is stored, so a later jump to it from
    // elsewhere is not taken for a loop.
    m_walking.remove(key);
    m_memo.insert(key, r);
    return r;
}

// Through: nothing drops the datagram. Drops: a certain drop is reached. Likely: a drop that only
// happens for one addressing, or a drop that comes after uncertain rules. BaseChain is the hooked
// chain that was walked, Chain is the chain holding the drop, and Handle is the rule's handle, or
// -1 for a policy.
struct TNftJudgement
{
    enum TKind { Through, Drops, Likely };
    TKind Kind = Through;
    QString Family, Table, BaseChain, Chain;
    qint64 Handle = -1;
};

// How the input path treats our datagram; nothing when the text is no
// ruleset or cannot be judged.
std::optional<TNftJudgement> JudgeRuleset(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Needs a JSON object with an "nftables" array. Anything else gives nullopt, and so does any
    // walk that meets a loop or too deep a stack.
    if (error.error != QJsonParseError::NoError || !doc.object().value(QLatin1String("nftables")).isArray())
        return std::nullopt;
    QHash<QString, TNftChain> chains;
    // Set names are looked up within the chain's table: "family table" ->
    // name -> elements.
    QHash<QString, QHash<QString, QJsonValue>> setsByTable;
    QStringList order;
    const auto tableOf = [](const QJsonObject &o) {
        return o.value(QLatin1String("family")).toString() + QLatin1Char(' ') + o.value(QLatin1String("table")).toString();
    };
    const auto keyOf = [&tableOf](const QJsonObject &o, const char *name) {
        return tableOf(o) + QLatin1Char(' ') + o.value(QLatin1String(name)).toString();
    };
    // Items are read in order, and chains are keyed by "family table name", for example "inet
    // filter input". A rule is kept only when its chain was listed before it.
    for (const QJsonValue &item : doc.object().value(QLatin1String("nftables")).toArray()) {
        const QJsonObject o = item.toObject();
        if (o.contains(QLatin1String("chain"))) {
            const QJsonObject c = o.value(QLatin1String("chain")).toObject();
            TNftChain chain{c.value(QLatin1String("family")).toString(), c.value(QLatin1String("table")).toString(),
                            c.value(QLatin1String("name")).toString(), c.value(QLatin1String("hook")).toString(),
                            c.value(QLatin1String("policy")).toString(), {}};
            const QString key = keyOf(c, "name");
            chains.insert(key, chain);
            order.append(key);
        } else if (o.contains(QLatin1String("rule"))) {
            const QJsonObject r = o.value(QLatin1String("rule")).toObject();
            const QString key = keyOf(r, "chain");
            if (chains.contains(key))
                chains[key].Rules.append(r);
        } else if (o.contains(QLatin1String("set")) || o.contains(QLatin1String("map"))) {
            const QJsonObject s = o.value(o.contains(QLatin1String("set")) ? QLatin1String("set") : QLatin1String("map"))
                                      .toObject();
            // A set without its elements in the text stays unknown.
            if (s.contains(QLatin1String("elem")))
                setsByTable[tableOf(s)].insert(s.value(QLatin1String("name")).toString(), s.value(QLatin1String("elem")));
        }
    }
    // asked[0] is for a reply addressed to this PC, asked[1] for a broadcast reply.
    TNftJudgement asked[2];
    for (const bool broadcast : {false, true}) {
        TNftJudgement &j = asked[broadcast];
        // Base chains are taken in text order, only those of the ip or inet family hooked at input
        // or prerouting. Each one gets a fresh walk, because the memo belongs to one question and
        // one table's sets.
        for (const QString &key : std::as_const(order)) {
            const TNftChain &c = chains[key];
            const bool ipv4 = c.Family == QLatin1String("ip") || c.Family == QLatin1String("inet");
            const bool inbound = c.Hook == QLatin1String("input") || c.Hook == QLatin1String("prerouting");
            if (!ipv4 || !inbound)
                continue;
            CNftWalk walk(chains, setsByTable.value(c.Family + QLatin1Char(' ') + c.Table), TNftQuestion{broadcast});
            TNftResult r = walk.Chain(key, 0);
            if (walk.Exhausted())
                return std::nullopt;
            // A base chain that falls through ends in its policy. A "drop" policy becomes a drop
            // at handle -1, and any other policy, or none, becomes an accept. Example: policy drop
            // with the single rule "udp dport 5433 accept" stops at a certain accept, so no drop
            // remains.
            if (r.Ends & EndReturn) {
                r.Ends &= ~EndReturn;
                if (c.Policy == QLatin1String("drop")) {
                    r.AddDrop(key, -1);
                } else {
                    r.Ends |= EndAccept;
                }
            }
            // A chain with no reachable drop leaves j as it is. Once j is Likely, only a certain
            // drop, Ends being exactly EndDrop, may replace it.
            if (!(r.Ends & EndDrop) || (j.Kind == TNftJudgement::Likely && r.Ends != EndDrop))
                continue;
            // Every base chain of the hook must let the datagram through: a
            // certain drop in any one of them decides.
            j = {r.Ends == EndDrop ? TNftJudgement::Drops : TNftJudgement::Likely, c.Family, c.Table, c.Name,
                 r.DropChain.section(QLatin1Char(' '), 2), r.DropHandle};
            if (j.Kind == TNftJudgement::Drops)
                break;
        }
    }
    // Dropped when addressed one way and let through the other: it depends
    // on how the unit addresses its reply.
    if (asked[0].Kind == TNftJudgement::Drops && asked[1].Kind == TNftJudgement::Drops)
        return asked[0];
    // Any other drop becomes Likely, and the reply-to-this-PC case is named first. Example: a lone
    // "fib daddr type broadcast drop" leaves asked[0] Through and asked[1] Drops, which is
    // reported as Likely.
    for (TNftJudgement &j : asked) {
        if (j.Kind != TNftJudgement::Through) {
            j.Kind = TNftJudgement::Likely;
            return j;
        }
    }
    return asked[0];
}

QString UfwCommand()
{
    return QStringLiteral("sudo ufw allow %1").arg(QLatin1String(DiagFirewallProfile));
}

QString FirewalldCommand()
{
    return QStringLiteral("sudo firewall-cmd --permanent --add-service=%1 && sudo firewall-cmd --reload")
        .arg(QLatin1String(DiagFirewallProfile));
}

// What the firewall check concluded, for its line among the checked ones.
enum class TFirewallSeen { Through, FirewalldAllows, Drops, Likely, Unreadable };

// Seen picks the checked line that RunDiagnosis shows. Findings holds at most one finding, since
// each branch of JudgeFirewall adds no more than one.
struct TFirewallCheck
{
    TFirewallSeen Seen = TFirewallSeen::Unreadable;
    QList<TDiagFinding> Findings;
};

// A readable ruleset decides first. Without one, firewalld's own answer about the service is used;
// without that, the mere fact that ufw or firewalld is active. The suggested command uses
// firewalld's before ufw's, and falls back to an nft rule inserted into the base chain when
// neither is active.
TFirewallCheck JudgeFirewall(const std::optional<QByteArray> &nftRuleset, bool ufwActive, bool firewalldActive,
                             TDiagText text, std::optional<bool> firewalldAllows)
{
    TFirewallCheck out;
    const std::optional<TNftJudgement> judged = nftRuleset ? JudgeRuleset(*nftRuleset) : std::nullopt;
    const QString manager = firewalldActive ? FirewalldCommand() : ufwActive ? UfwCommand() : QString();
    if (judged && judged->Kind == TNftJudgement::Through) {
        out.Seen = TFirewallSeen::Through;
    } else if (judged) {
        // where names the chain that holds the drop, while the nft command inserts into the base
        // chain. The two differ when the drop sits in a chain reached by a jump.
        const QString where = QStringLiteral("%1 %2 %3").arg(judged->Family, judged->Table, judged->Chain);
        const QString command = !manager.isEmpty()
                                    ? manager
                                    : QStringLiteral("sudo nft insert rule %1 %2 %3 udp dport 5433 accept")
                                          .arg(judged->Family, judged->Table, judged->BaseChain);
        TDiagFinding f =
            judged->Kind == TNftJudgement::Drops
                ? Finding(text, TDiagCause::FirewallDrops, where, "DiagFirewallDrops",
                          "The firewall drops the replies of the units (UDP to port 5433) in chain %1.",
                          "DiagFirewallDropsFix", "Let them through:", command)
                : Finding(text, TDiagCause::FirewallLikely, where, "DiagFirewallMaybe",
                          "The firewall likely drops the replies of the units (UDP to port 5433) in chain %1; "
                          "rules before it let some datagrams through on conditions this check cannot see "
                          "(interface, address, connection state).",
                          "DiagFirewallMaybeFix", "If no unit is listed, let them through:", command);
        // A drop by policy has handle -1 and gets no sentence about the rule handle.
        if (judged->Handle >= 0)
            f.Text += QLatin1Char(' ')
                      + Fill(Say(text, "DiagFirewallRule", "Rule handle %1."), QString::number(judged->Handle));
        out.Seen = judged->Kind == TNftJudgement::Drops ? TFirewallSeen::Drops : TFirewallSeen::Likely;
        out.Findings.append(f);
    } else if (firewalldActive && firewalldAllows.value_or(false)) {
        out.Seen = TFirewallSeen::FirewalldAllows;
    } else if (firewalldActive || ufwActive) {
        const QString name = firewalldActive ? QStringLiteral("firewalld") : QStringLiteral("ufw");
        out.Findings.append(Finding(text, TDiagCause::FirewallLikely, name, "DiagFirewallLikely",
                                    "The firewall %1 is active; it most likely drops the replies of the units, "
                                    "which match no connection of this PC.",
                                    "DiagFirewallLikelyFix", "Allow the wizard's service:", manager));
    }
    // With no readable ruleset and neither manager active, the result stays Unreadable with no
    // finding.
    return out;
}

} // namespace

// A fixed identifier for each cause, whatever the language of the texts. A value outside the
// enumerators gives "Unknown".
QString DiagCauseName(TDiagCause cause)
{
    switch (cause) {
    case TDiagCause::InterfaceDown: return QStringLiteral("InterfaceDown");
    case TDiagCause::NoCarrier: return QStringLiteral("NoCarrier");
    case TDiagCause::NoAddress: return QStringLiteral("NoAddress");
    case TDiagCause::OnlyWireless: return QStringLiteral("OnlyWireless");
    case TDiagCause::NoInterface: return QStringLiteral("NoInterface");
    case TDiagCause::VpnDefaultRoute: return QStringLiteral("VpnDefaultRoute");
    case TDiagCause::PortInUse: return QStringLiteral("PortInUse");
    case TDiagCause::FirewallDrops: return QStringLiteral("FirewallDrops");
    case TDiagCause::FirewallLikely: return QStringLiteral("FirewallLikely");
    case TDiagCause::ForeignReplies: return QStringLiteral("ForeignReplies");
    case TDiagCause::OtherVersionReplies: return QStringLiteral("OtherVersionReplies");
    case TDiagCause::NoSocket: return QStringLiteral("NoSocket");
    }
    return QStringLiteral("Unknown");
}

// Tunnels, virtual interfaces and bridge ports are left out. Every other wired interface is kept
// whether usable or not, while a wireless one is kept only when usable. There is no finding when
// some wired interface is usable. Otherwise each wired interface gets one finding, and an
// OnlyWireless finding is added when Wi-Fi is up.
QList<TDiagFinding> CheckInterfaces(const QList<TDiagInterface> &interfaces, TDiagText text, bool networkManager)
{
    QList<TDiagFinding> out;
    QList<const TDiagInterface *> wired;
    QStringList wirelessUp;
    for (const TDiagInterface &i : interfaces) {
        // No cable of this PC ends at a tunnel, a container's or a virtual
        // machine's interface; a bridge port's addresses are its bridge's.
        if (i.Tunnel || i.Virtual || !i.Master.isEmpty())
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
        // Each wired interface gets only the first failing condition, in the order: switched off,
        // no carrier, no address.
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
                // No DHCP server answered: a cable straight to a new unit has
                // none. The search is a broadcast, so a link-local address is
                // enough to find the unit.
                out.append(Finding(
                    text, TDiagCause::NoAddress, i->Name, "DiagNoAddress",
                    "The network interface %1 has a link but no IPv4 address: no DHCP server answered, as on a "
                    "cable straight to a new unit.",
                    "DiagNoAddressFix", "Give it a link-local address for the setup:",
                    networkManager
                        ? QStringLiteral("nmcli connection add type ethernet ifname %1 con-name swp-setup "
                                         "ipv4.method link-local ipv6.method ignore && nmcli connection up swp-setup")
                              .arg(i->Name)
                        : QStringLiteral("sudo ip address add 169.254.77.1/16 dev %1").arg(i->Name)));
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

// Reads the kernel's IPv4 routing table text. The header line is skipped, and the fields are read
// as interface, destination, flags, metric and mask, all in hex except the metric. A route counts
// only when flag bit 1, route up, is set.
QList<TDiagFinding> CheckDefaultRoute(const QString &procNetRoute, const QList<TDiagInterface> &interfaces,
                                      TDiagText text)
{
    QSet<QString> tunnels;
    for (const TDiagInterface &i : interfaces) {
        if ((i.Tunnel || TunnelName(i.Name)) && !UplinkName(i.Name))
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
        // Among default routes the lowest metric wins, and on a tie the first one listed. For
        // example, eth0 at metric 100 beats wlan0 at 600.
        if (mask == 0 && dest == 0 && (bestMetric < 0 || metric < bestMetric)) {
            best = f[0];
            bestMetric = metric;
        }
        // /proc/net/route prints addresses in memory order: 128.0.0.0 is "00000080".
        if (mask == 0x80 && tunnels.contains(f[0]))
            half = f[0];
    }
    // A tunnel's /1 route wins over any /0, as the longer prefix. The finding is raised only when
    // the interface that wins is a tunnel.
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
        if (local.size() != 2 || (local[0].size() != 8 && local[0].size() != 32))
            continue;
        static const QRegularExpression hex32(QStringLiteral("^[0-9A-Fa-f]{32}$"));
        bool okA = true, okP = false, okI = false;
        const bool v6 = local[0].size() == 32;
        const quint32 raw = v6 ? 0 : local[0].toUInt(&okA, 16);
        if (v6)
            okA = hex32.match(local[0]).hasMatch();
        const uint port = local[1].toUInt(&okP, 16);
        const quint64 inode = f[9].toULongLong(&okI);
        if (!okA || !okP || !okI || port > 0xFFFF)
            continue;
        // The address is printed in memory order (network order read as a
        // little-endian number).
        const quint32 host = ((raw & 0xFFu) << 24) | ((raw & 0xFF00u) << 8) | ((raw >> 8) & 0xFF00u) | (raw >> 24);
        out.append({v6, host, static_cast<std::uint16_t>(port), inode});
    }
    return out;
}

// Looks at every socket bound to CLIENT_PORT, IPv4 or IPv6, whatever its local address. This
// process's own sockets are skipped only when ownPid is not 0. Findings are keyed by the shown
// owner text, so a program holding several sockets is named once, and all owners without a name
// collapse into one finding.
QList<TDiagFinding> CheckPortHolders(const QString &procNetUdp, const QString &procNetUdp6,
                                     const QHash<std::uint64_t, TSocketOwner> &owners, qint64 ownPid, TDiagText text)
{
    QList<TDiagFinding> out;
    QSet<QString> named;
    for (const TUdpSocketEntry &e : ParseProcNetUdp(procNetUdp) + ParseProcNetUdp(procNetUdp6)) {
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

// Returns nothing once any socket was opened. Otherwise a single NoSocket finding names every
// holder, joined by commas, or names none when there is no holder.
QList<TDiagFinding> CheckSearchStart(bool socketsOpened, const QList<TDiagFinding> &portHolders, TDiagText text)
{
    if (socketsOpened)
        return {};
    QStringList holders;
    for (const TDiagFinding &f : portHolders)
        holders << f.Subject;
    if (holders.isEmpty())
        return {Finding(text, TDiagCause::NoSocket, QString(), "DiagNoSocket",
                        "The search could not open UDP port 5433 on any network interface.", "DiagNoSocketFix",
                        "Check that a network interface has an IPv4 address, then search again.")};
    return {Finding(text, TDiagCause::NoSocket, holders.join(QStringLiteral(", ")), "DiagNoSocketHeld",
                    "The search could not open UDP port 5433 on any network interface: %1 holds it.",
                    "DiagNoSocketHeldFix", "Quit %1 and search again.")};
}

// The same judgement as in RunDiagnosis, returning only its findings and dropping the checked-line
// state.
QList<TDiagFinding> CheckFirewall(const std::optional<QByteArray> &nftRuleset, bool ufwActive, bool firewalldActive,
                                  TDiagText text, std::optional<bool> firewalldAllows)
{
    return JudgeFirewall(nftRuleset, ufwActive, firewalldActive, text, firewalldAllows).Findings;
}

// Separate keys for a count of one let a translation phrase the singular on its own. Replies from
// another protocol version are listed before foreign datagrams.
QList<TDiagFinding> CheckRejected(const TRejectCounts &counts, TDiagText text)
{
    QList<TDiagFinding> out;
    if (const bool one = counts.OldVersion == 1; counts.OldVersion > 0)
        out.append(Finding(text, TDiagCause::OtherVersionReplies, QString::number(counts.OldVersion),
                           one ? "DiagOtherVersionOne" : "DiagOtherVersion",
                           one ? "1 reply came from a unit of another protocol version, which this wizard cannot "
                                 "set up."
                               : "%1 replies came from a unit of another protocol version, which this wizard cannot "
                                 "set up.",
                           "DiagOtherVersionFix",
                           "Use the setup program that came with that unit, or update its firmware through its "
                           "web page."));
    if (const bool one = counts.Foreign == 1; counts.Foreign > 0)
        out.append(Finding(text, TDiagCause::ForeignReplies, QString::number(counts.Foreign),
                           one ? "DiagForeignOne" : "DiagForeign",
                           one ? "1 datagram reached port 5433 that is not a reply of a unit: another product on the "
                                 "network uses the same port."
                               : "%1 datagrams reached port 5433 that are not replies of a unit: another product on "
                                 "the network uses the same port.",
                           "DiagForeignFix",
                           one ? "It is ignored; if no unit is listed, check its cable and power."
                               : "They are ignored; if no unit is listed, check its cable and power."));
    return out;
}

// Checks run in this order: interfaces, default route, port holders, search start, firewall,
// rejected datagrams. The order sets the order of both the checked lines and the findings. Every
// interface gets a checked line, including those CheckInterfaces leaves out.
TDiagReport RunDiagnosis(const TDiagInput &input, TDiagText text)
{
    TDiagReport r;
    for (const TDiagInterface &i : input.Interfaces) {
        QStringList state;
        state << Say(text, i.Up ? "DiagUp" : "DiagDown", i.Up ? "up" : "down");
        state << Say(text, i.Carrier ? "DiagCable" : "DiagNoCable", i.Carrier ? "link" : "no link");
        state << (i.IPv4.isEmpty() ? Say(text, "DiagNoIPv4", "no IPv4 address") : i.IPv4.join(QLatin1Char(' ')));
        state << (i.Tunnel     ? Say(text, "DiagTunnel", "tunnel")
                  : i.Virtual  ? Say(text, "DiagVirtual", "virtual")
                  : i.Wireless ? Say(text, "DiagWireless", "wireless")
                               : Say(text, "DiagWired", "wired"));
        if (!i.Master.isEmpty())
            state << Fill(Say(text, "DiagBridgePort", "port of bridge %1"), i.Master);
        // The interface name fills %1, and the joined state then replaces %2 as plain text. This
        // gives lines such as "Interface eth0: up, link, <its addresses>, wired".
        r.Checked << Fill(Say(text, "DiagCheckedInterface", "Interface %1: %2"), i.Name)
                         .replace(QLatin1String("%2"), state.join(QStringLiteral(", ")));
    }
    const QList<TDiagFinding> interfaces = CheckInterfaces(input.Interfaces, text, input.NetworkManagerActive);
    r.Findings << interfaces;
    // Each further line says what its check concluded.
    const auto verdict = [&](const QList<TDiagFinding> &found, const char *okKey, const char *ok, const char *badKey,
                             const char *bad) {
        r.Checked << (found.isEmpty() ? Say(text, okKey, ok) : Say(text, badKey, bad));
        r.Findings << found;
    };
    verdict(CheckDefaultRoute(input.ProcNetRoute, input.Interfaces, text), "DiagCheckedRoute",
            "Default route: no VPN or tunnel takes all traffic", "DiagCheckedRouteVpn",
            "Default route: through a VPN or tunnel");
    const QList<TDiagFinding> holders =
        CheckPortHolders(input.ProcNetUdp, input.ProcNetUdp6, input.SocketOwners, input.OwnPid, text);
    // Without a holder, an interface finding already says why no socket
    // could be opened.
    const QList<TDiagFinding> start =
        holders.isEmpty() && !interfaces.isEmpty() ? QList<TDiagFinding>()
                                                   : CheckSearchStart(input.SocketsOpened, holders, text);
    r.Checked << (holders.isEmpty() ? Say(text, "DiagCheckedPort", "UDP port 5433: no other program holds it")
                                    : Say(text, "DiagCheckedPortHeld", "UDP port 5433: held by another program"));
    // A holder that kept the search from starting is named once, there.
    if (start.isEmpty())
        r.Findings << holders;
    if (!input.SocketsOpened)
        r.Checked << Say(text, "DiagCheckedSearchFailed", "Search: no socket could be opened");
    r.Findings << start;
    const TFirewallCheck firewall = JudgeFirewall(input.NftRuleset, input.UfwActive, input.FirewalldActive, text,
                                                  input.FirewalldAllows);
    switch (firewall.Seen) {
    case TFirewallSeen::Through:
        r.Checked << Say(text, "DiagCheckedRules", "Firewall rules: UDP to port 5433 is let through");
        break;
    case TFirewallSeen::FirewalldAllows:
        r.Checked << Say(text, "DiagCheckedFirewalld", "Firewall: firewalld lets UDP to port 5433 in");
        break;
    case TFirewallSeen::Drops:
        r.Checked << Say(text, "DiagCheckedRulesDrop", "Firewall rules: UDP to port 5433 is dropped");
        break;
    case TFirewallSeen::Likely:
        r.Checked << Say(text, "DiagCheckedRulesMaybe",
                         "Firewall rules: UDP to port 5433 is likely dropped (some rules cannot be judged)");
        break;
    case TFirewallSeen::Unreadable:
        r.Checked << (firewall.Findings.isEmpty()
                          ? Say(text, "DiagCheckedServices",
                                "Firewall rules unreadable without administrator rights; no ufw or firewalld is active")
                          : Say(text, "DiagCheckedServicesOn",
                                "Firewall rules unreadable without administrator rights; a firewall is active"));
        break;
    }
    r.Findings << firewall.Findings;
    // The checked line shows the total of both kinds of rejected datagrams, even when it is 0.
    r.Checked << Fill(Say(text, "DiagCheckedRejected", "Datagrams that reached the wizard but were not valid replies: %1"),
                      QString::number(input.Rejected.Foreign + input.Rejected.OldVersion));
    r.Findings << CheckRejected(input.Rejected, text);
    return r;
}

// Checked lines come first, then each finding as its text, its advice and its command if there is
// one. When there are no findings, a general hint line stands in for them.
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
