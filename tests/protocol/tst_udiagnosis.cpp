// The checks behind "Why is no unit listed?", fed with crafted system texts,
// and the engine's count of datagrams that failed its receive checks.

#include "protocol/udiagnosis.h"

#include "../support/fakeudp.h"

#include <QSet>
#include <QTest>

namespace {

// "eth0 up carrier 192.168.0.10; wlan0 up carrier wireless 10.0.0.5":
// interfaces separated by ";", each a name and its properties.
QList<TDiagInterface> Interfaces(const QString &layout)
{
    QList<TDiagInterface> out;
    for (const QString &part : layout.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList w = part.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        TDiagInterface i;
        i.Name = w.value(0);
        for (const QString &p : w.mid(1)) {
            if (p == QLatin1String("up"))
                i.Up = true;
            else if (p == QLatin1String("carrier"))
                i.Carrier = true;
            else if (p == QLatin1String("wireless"))
                i.Wireless = true;
            else if (p == QLatin1String("tunnel"))
                i.Tunnel = true;
            else
                i.IPv4.append(p);
        }
        out.append(i);
    }
    return out;
}

const char *CauseName(TDiagCause c)
{
    switch (c) {
    case TDiagCause::InterfaceDown: return "InterfaceDown";
    case TDiagCause::NoCarrier: return "NoCarrier";
    case TDiagCause::NoAddress: return "NoAddress";
    case TDiagCause::OnlyWireless: return "OnlyWireless";
    case TDiagCause::NoInterface: return "NoInterface";
    case TDiagCause::VpnDefaultRoute: return "VpnDefaultRoute";
    case TDiagCause::PortInUse: return "PortInUse";
    case TDiagCause::FirewallDrops: return "FirewallDrops";
    case TDiagCause::FirewallLikely: return "FirewallLikely";
    case TDiagCause::ForeignReplies: return "ForeignReplies";
    case TDiagCause::OldVersionReplies: return "OldVersionReplies";
    }
    return "?";
}

// "Cause:Subject" of each finding.
QStringList Names(const QList<TDiagFinding> &findings)
{
    QStringList out;
    for (const TDiagFinding &f : findings)
        out << QString::fromLatin1(CauseName(f.Cause)) + QLatin1Char(':') + f.Subject;
    return out;
}

QStringList Commands(const QList<TDiagFinding> &findings)
{
    QStringList out;
    for (const TDiagFinding &f : findings)
        out << f.Command;
    return out;
}

const char kRouteHead[] = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

QString Route(const char *iface, const char *dest, const char *flags, int metric, const char *mask)
{
    return QStringLiteral("%1\t%2\t0100A8C0\t%3\t0\t0\t%4\t%5\t0\t0\t0\n")
        .arg(QLatin1String(iface), QLatin1String(dest), QLatin1String(flags))
        .arg(metric)
        .arg(QLatin1String(mask));
}

const char kUdpHead[] = "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
                        "inode ref pointer drops\n";

QString Udp(const char *local, quint64 inode)
{
    return QStringLiteral("  100: %1 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 %2 2 "
                          "0000000000000000 0\n")
        .arg(QLatin1String(local))
        .arg(inode);
}

// An nftables ruleset as "nft -j list ruleset" prints it: base chains
// "family table name hook policy", other chains "family table name", rules
// "family table chain handle [expr...]".
QByteArray Ruleset(const QStringList &chains, const QStringList &rules)
{
    QStringList items = {QStringLiteral("{\"metainfo\": {\"version\": \"1.0.6\", \"json_schema_version\": 1}}")};
    QSet<QString> tables;
    for (const QString &c : chains) {
        const QStringList w = c.split(QLatin1Char(' '));
        const QString table = w[0] + QLatin1Char(' ') + w[1];
        if (!tables.contains(table))
            items << QStringLiteral("{\"table\": {\"family\": \"%1\", \"name\": \"%2\", \"handle\": 1}}").arg(w[0], w[1]);
        tables.insert(table);
        if (w.size() == 5)
            items << QStringLiteral("{\"chain\": {\"family\": \"%1\", \"table\": \"%2\", \"name\": \"%3\", \"handle\": 1, "
                                    "\"type\": \"filter\", \"hook\": \"%4\", \"prio\": 0, \"policy\": \"%5\"}}")
                         .arg(w[0], w[1], w[2], w[3], w[4]);
        else
            items << QStringLiteral("{\"chain\": {\"family\": \"%1\", \"table\": \"%2\", \"name\": \"%3\", \"handle\": 2}}")
                         .arg(w[0], w[1], w[2]);
    }
    for (const QString &r : rules) {
        const QStringList w = r.split(QLatin1Char(' '));
        const QString expr = r.section(QLatin1Char(' '), 4);
        items << QStringLiteral("{\"rule\": {\"family\": \"%1\", \"table\": \"%2\", \"chain\": \"%3\", \"handle\": %4, "
                                "\"expr\": %5}}")
                     .arg(w[0], w[1], w[2], w[3], expr);
    }
    return (QStringLiteral("{\"nftables\": [") + items.join(QStringLiteral(", ")) + QStringLiteral("]}")).toUtf8();
}

const QString kDport5433 =
    QStringLiteral("{\"match\": {\"op\": \"==\", \"left\": {\"payload\": {\"protocol\": \"udp\", \"field\": \"dport\"}}, "
                   "\"right\": 5433}}");
const QString kDrop = QStringLiteral("{\"drop\": null}");
const QString kAccept = QStringLiteral("{\"accept\": null}");
const QString kEstablished =
    QStringLiteral("[{\"match\": {\"op\": \"in\", \"left\": {\"ct\": {\"key\": \"state\"}}, \"right\": [\"established\", "
                   "\"related\"]}}, {\"accept\": null}]");
const QString kIifEth0 =
    QStringLiteral("{\"match\": {\"op\": \"==\", \"left\": {\"meta\": {\"key\": \"iifname\"}}, \"right\": \"eth0\"}}");

QString Expr(const QStringList &parts)
{
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString English(const char *, const char *english)
{
    return QString::fromUtf8(english);
}

QString Translated(const char *key, const char *english)
{
    if (qstrcmp(key, "DiagInterfaceDown") == 0)
        return QStringLiteral("Schnittstelle %1 ist aus.");
    return QString::fromUtf8(english);
}

} // namespace

class TestDiagnosis : public QObject
{
    Q_OBJECT
private slots:
    void interfaces_data();
    void interfaces();
    void defaultRoute_data();
    void defaultRoute();
    void procNetUdpAddress();
    void portHolders_data();
    void portHolders();
    void firewall_data();
    void firewall();
    void rejected_data();
    void rejected();
    void engineCountsRejected_data();
    void engineCountsRejected();
    void nothingWrongSaysSo();
    void checkedLinesSayWhatWasFound();
    void textsFromIni();
};

void TestDiagnosis::interfaces_data()
{
    QTest::addColumn<QString>("interfaces");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("wired, in order") << "eth0 up carrier 192.168.0.10" << QStringList();
    QTest::newRow("switched off") << "eth0 192.168.0.10" << QStringList{"InterfaceDown:eth0"};
    QTest::newRow("cable unplugged") << "eth0 up 192.168.0.10" << QStringList{"NoCarrier:eth0"};
    QTest::newRow("no address") << "eth0 up carrier" << QStringList{"NoAddress:eth0"};
    QTest::newRow("laptop on wi-fi") << "eth0 up; wlan0 up carrier wireless 10.0.0.5"
                                     << QStringList{"NoCarrier:eth0", "OnlyWireless:wlan0"};
    QTest::newRow("wi-fi, no wired port") << "wlan0 up carrier wireless 10.0.0.5" << QStringList{"OnlyWireless:wlan0"};
    QTest::newRow("one wired port in order, another unplugged")
        << "eth0 up carrier 192.168.0.10; eth1 up" << QStringList();
    QTest::newRow("wi-fi off beside a working cable")
        << "eth0 up carrier 192.168.0.10; wlan0 wireless" << QStringList();
    QTest::newRow("no interface at all") << "" << QStringList{"NoInterface:"};
    QTest::newRow("a tunnel is no way to the unit") << "tun0 up carrier tunnel 10.8.0.2" << QStringList{"NoInterface:"};
    QTest::newRow("two wired ports, both unplugged")
        << "eth0 up 192.168.0.10; eth1 up" << QStringList{"NoCarrier:eth0", "NoCarrier:eth1"};
}

void TestDiagnosis::interfaces()
{
    QFETCH(QString, interfaces);
    QFETCH(QStringList, expected);
    const QList<TDiagFinding> found = CheckInterfaces(Interfaces(interfaces));
    QCOMPARE(Names(found), expected);
    for (const TDiagFinding &f : found) {
        QVERIFY(!f.Text.isEmpty() && !f.Advice.isEmpty());
        QVERIFY2(!f.Text.contains(QLatin1String("%1")), qPrintable(f.Text));
    }
    if (expected == QStringList{"InterfaceDown:eth0"})
        QCOMPARE(found[0].Command, QStringLiteral("sudo ip link set dev eth0 up"));
}

void TestDiagnosis::defaultRoute_data()
{
    QTest::addColumn<QString>("routes");
    QTest::addColumn<QString>("interfaces");
    QTest::addColumn<QStringList>("expected");
    const QString lan = Route("eth0", "0000A8C0", "0001", 0, "00FFFFFF");
    const QString ifaces = QStringLiteral("eth0 up carrier 192.168.0.10; tun0 up carrier tunnel 10.8.0.2; "
                                          "wg0 up carrier 10.9.0.2");
    QTest::newRow("default through the LAN") << lan + Route("eth0", "00000000", "0003", 100, "00000000") << ifaces
                                             << QStringList();
    QTest::newRow("default through a tun device")
        << lan + Route("tun0", "00000000", "0003", 50, "00000000") << ifaces << QStringList{"VpnDefaultRoute:tun0"};
    QTest::newRow("tunnel known by its name only")
        << Route("wg0", "00000000", "0001", 0, "00000000") << ifaces << QStringList{"VpnDefaultRoute:wg0"};
    QTest::newRow("the lower metric wins: LAN")
        << Route("tun0", "00000000", "0003", 600, "00000000") + Route("eth0", "00000000", "0003", 100, "00000000")
        << ifaces << QStringList();
    QTest::newRow("the lower metric wins: tunnel")
        << Route("eth0", "00000000", "0003", 100, "00000000") + Route("tun0", "00000000", "0003", 50, "00000000")
        << ifaces << QStringList{"VpnDefaultRoute:tun0"};
    QTest::newRow("two halves through the tunnel beat the default")
        << Route("eth0", "00000000", "0003", 100, "00000000") + Route("tun0", "00000000", "0003", 0, "00000080")
               + Route("tun0", "00000080", "0003", 0, "00000080")
        << ifaces << QStringList{"VpnDefaultRoute:tun0"};
    QTest::newRow("a route that is not up") << Route("tun0", "00000000", "0000", 0, "00000000") << ifaces
                                            << QStringList();
    QTest::newRow("no default route") << lan << ifaces << QStringList();
    QTest::newRow("empty text") << QString() << ifaces << QStringList();
}

void TestDiagnosis::defaultRoute()
{
    QFETCH(QString, routes);
    QFETCH(QString, interfaces);
    QFETCH(QStringList, expected);
    QCOMPARE(Names(CheckDefaultRoute(QLatin1String(kRouteHead) + routes, Interfaces(interfaces))), expected);
}

void TestDiagnosis::procNetUdpAddress()
{
    const QList<TUdpSocketEntry> e = ParseProcNetUdp(QLatin1String(kUdpHead) + Udp("0A00A8C0:1539", 77));
    QCOMPARE(e.size(), 1);
    QCOMPARE(e[0].LocalAddress, 0xC0A8000Au);
    QCOMPARE(e[0].LocalPort, std::uint16_t(5433));
    QCOMPARE(e[0].Inode, quint64(77));
}

void TestDiagnosis::portHolders_data()
{
    QTest::addColumn<QString>("sockets");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("another program") << Udp("00000000:1539", 500) << QStringList{"PortInUse:other-tool (4242)"};
    QTest::newRow("the wizard's own sockets") << Udp("0A00A8C0:1539", 100) + Udp("0B00A8C0:1539", 101)
                                              << QStringList();
    QTest::newRow("the unit's port is no concern") << Udp("00000000:1538", 500) << QStringList();
    QTest::newRow("a program of another user") << Udp("00000000:1539", 900)
                                               << QStringList{"PortInUse:a program of another user"};
    QTest::newRow("one program with two sockets, named once")
        << Udp("0A00A8C0:1539", 500) + Udp("0B00A8C0:1539", 501) << QStringList{"PortInUse:other-tool (4242)"};
    QTest::newRow("a broken line") << QStringLiteral("  7: zz:1539 00000000:0000 07\n") << QStringList();
}

void TestDiagnosis::portHolders()
{
    QFETCH(QString, sockets);
    QFETCH(QStringList, expected);
    const QHash<std::uint64_t, TSocketOwner> owners = {{100, {1000, QStringLiteral("swp-wizard")}},
                                                       {101, {1000, QStringLiteral("swp-wizard")}},
                                                       {500, {4242, QStringLiteral("other-tool")}},
                                                       {501, {4242, QStringLiteral("other-tool")}}};
    QCOMPARE(Names(CheckPortHolders(QLatin1String(kUdpHead) + sockets, owners, 1000)), expected);
}

void TestDiagnosis::firewall_data()
{
    QTest::addColumn<QByteArray>("ruleset");
    QTest::addColumn<bool>("ufw");
    QTest::addColumn<bool>("firewalld");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("commands");
    const QStringList input = {QStringLiteral("inet t input input accept")};
    const QStringList inputDrop = {QStringLiteral("inet t input input drop")};
    const QString insert = QStringLiteral("sudo nft insert rule inet t input udp dport 5433 accept");
    const QString ufw = QStringLiteral("sudo ufw allow swp-wizard");
    const QString firewalld =
        QStringLiteral("sudo firewall-cmd --permanent --add-service=swp-wizard && sudo firewall-cmd --reload");
    const QByteArray dropRule = Ruleset(input, {"inet t input 2 " + Expr({kDport5433, kDrop})});

    QTest::newRow("no rules") << Ruleset({}, {}) << false << false << QStringList() << QStringList();
    QTest::newRow("a rule drops the port") << dropRule << false << false << QStringList{"FirewallDrops:inet t input"}
                                           << QStringList{insert};
    QTest::newRow("a set with a range rejects it")
        << Ruleset(input, {"inet t input 2 "
                           + Expr({QStringLiteral("{\"match\": {\"op\": \"==\", \"left\": {\"payload\": {\"protocol\": "
                                                  "\"udp\", \"field\": \"dport\"}}, \"right\": {\"set\": [22, "
                                                  "{\"range\": [5430, 5440]}]}}}"),
                                   QStringLiteral("{\"reject\": {\"type\": \"icmpx\"}}")})})
        << false << false << QStringList{"FirewallDrops:inet t input"} << QStringList{insert};
    QTest::newRow("another port is dropped")
        << Ruleset(input, {"inet t input 2 " + Expr({QString(kDport5433).replace(QLatin1String("5433"),
                                                                                  QLatin1String("5432")),
                                                     kDrop})})
        << false << false << QStringList() << QStringList();
    QTest::newRow("everything but the port is dropped")
        << Ruleset(input, {"inet t input 2 " + Expr({QString(kDport5433).replace(QLatin1String("\"==\""),
                                                                                  QLatin1String("\"!=\"")),
                                                     kDrop})})
        << false << false << QStringList() << QStringList();
    QTest::newRow("desktop default: established only, policy drop")
        << Ruleset(inputDrop, {"inet t input 2 " + kEstablished}) << false << false
        << QStringList{"FirewallDrops:inet t input"} << QStringList{insert};
    QTest::newRow("the port is let in before the policy")
        << Ruleset(inputDrop, {"inet t input 2 " + kEstablished, "inet t input 3 " + Expr({kDport5433, kAccept})})
        << false << false << QStringList() << QStringList();
    QTest::newRow("a drop under a condition that cannot be known")
        << Ruleset(input, {"inet t input 2 " + Expr({kIifEth0, kDport5433, kDrop})}) << false << false
        << QStringList() << QStringList();
    QTest::newRow("a jump to a chain that drops")
        << Ruleset(input + QStringList{"inet t foo"},
                   {"inet t input 2 " + Expr({QStringLiteral("{\"jump\": {\"target\": \"foo\"}}")}),
                    "inet t foo 3 " + Expr({QStringLiteral("{\"match\": {\"op\": \"==\", \"left\": {\"meta\": "
                                                           "{\"key\": \"l4proto\"}}, \"right\": \"udp\"}}"),
                                            QStringLiteral("{\"counter\": {\"packets\": 0, \"bytes\": 0}}"), kDrop})})
        << false << false << QStringList{"FirewallDrops:inet t foo"} << QStringList{insert};
    QTest::newRow("a vmap on the state drops new datagrams")
        << Ruleset(input, {"inet t input 2 [{\"vmap\": {\"key\": {\"ct\": {\"key\": \"state\"}}, \"data\": {\"set\": "
                           "[[\"invalid\", {\"drop\": null}], [\"new\", {\"drop\": null}]]}}}]"})
        << false << false << QStringList{"FirewallDrops:inet t input"} << QStringList{insert};
    QTest::newRow("a vmap that drops only invalid ones")
        << Ruleset(input, {"inet t input 2 [{\"vmap\": {\"key\": {\"ct\": {\"key\": \"state\"}}, \"data\": {\"set\": "
                           "[[\"invalid\", {\"drop\": null}]]}}}]"})
        << false << false << QStringList() << QStringList();
    QTest::newRow("output chains do not see replies")
        << Ruleset({QStringLiteral("inet t out output drop")}, {}) << false << false << QStringList() << QStringList();
    QTest::newRow("IPv6 only") << Ruleset({QStringLiteral("ip6 t input input drop")}, {}) << false << false
                               << QStringList() << QStringList();
    QTest::newRow("rules read, firewalld manages them") << dropRule << false << true
                                                        << QStringList{"FirewallDrops:inet t input"}
                                                        << QStringList{firewalld};
    QTest::newRow("rules read, ufw manages them") << dropRule << true << false
                                                  << QStringList{"FirewallDrops:inet t input"} << QStringList{ufw};
    QTest::newRow("rules read and fine, ufw on") << Ruleset(input, {}) << true << false << QStringList()
                                                 << QStringList();
    QTest::newRow("rules unreadable, ufw on") << QByteArray() << true << false << QStringList{"FirewallLikely:ufw"}
                                              << QStringList{ufw};
    QTest::newRow("rules unreadable, firewalld on") << QByteArray() << false << true
                                                    << QStringList{"FirewallLikely:firewalld"}
                                                    << QStringList{firewalld};
    QTest::newRow("rules unreadable, no firewall service") << QByteArray() << false << false << QStringList()
                                                           << QStringList();
    QTest::newRow("not a ruleset, ufw on") << QByteArray("Error: Operation not permitted") << true << false
                                           << QStringList{"FirewallLikely:ufw"} << QStringList{ufw};
}

void TestDiagnosis::firewall()
{
    QFETCH(QByteArray, ruleset);
    QFETCH(bool, ufw);
    QFETCH(bool, firewalld);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, commands);
    // An empty text stands for rules that could not be read.
    const std::optional<QByteArray> rules = ruleset.isEmpty() ? std::nullopt : std::optional<QByteArray>(ruleset);
    const QList<TDiagFinding> found = CheckFirewall(rules, ufw, firewalld);
    QCOMPARE(Names(found), expected);
    QCOMPARE(Commands(found), commands);
}

void TestDiagnosis::rejected_data()
{
    QTest::addColumn<int>("foreign");
    QTest::addColumn<int>("old");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("nothing arrived") << 0 << 0 << QStringList();
    QTest::newRow("another product") << 3 << 0 << QStringList{"ForeignReplies:3"};
    QTest::newRow("an older unit") << 0 << 1 << QStringList{"OldVersionReplies:1"};
    QTest::newRow("both") << 2 << 4 << QStringList{"OldVersionReplies:4", "ForeignReplies:2"};
}

void TestDiagnosis::rejected()
{
    QFETCH(int, foreign);
    QFETCH(int, old);
    QFETCH(QStringList, expected);
    const QList<TDiagFinding> found = CheckRejected({foreign, old});
    QCOMPARE(Names(found), expected);
    for (const TDiagFinding &f : found)
        QVERIFY(f.Text.startsWith(f.Subject + QLatin1Char(' ')));
}

void TestDiagnosis::engineCountsRejected_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("foreign");
    QTest::addColumn<int>("old");
    const QByteArray reply = UnitDatagram(kUnitA, OP_DISCOVER, TlvText(Tlv::DEV_NAME, "unit"), {});
    QByteArray version1 = reply;
    version1[8] = 1;
    QByteArray otherMagic = reply;
    otherMagic[0] = 'X';
    QByteArray echo = reply;
    echo.replace(9, 6, QByteArray("\x02\x00\x00\x00\x00\x01", 6));
    QTest::newRow("a valid reply") << reply << 0 << 0;
    QTest::newRow("a unit of protocol version 1") << version1 << 0 << 1;
    QTest::newRow("another product's magic") << otherMagic << 1 << 0;
    QTest::newRow("shorter than a header") << reply.left(10) << 1 << 0;
    QTest::newRow("a length that does not add up") << reply + QByteArray("xx") << 1 << 0;
    QTest::newRow("the wizard's own request, echoed") << echo << 0 << 0;
}

void TestDiagnosis::engineCountsRejected()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, foreign);
    QFETCH(int, old);
    MessageSink sink;
    FakeWire wire;
    auto udp = MakeFakeEngine(wire, {MakeAdapter(QStringLiteral("eth0"), 1, {{"192.168.1.10", "255.255.255.0"}})});
    QVERIFY(udp->SendDiscover(0, true));
    udp->State = REQ_DISCOVER;
    FakeInterface(*udp, 0)->Deliver(datagram);
    FakeInterface(*udp, 0)->Deliver(datagram);
    QCOMPARE(udp->Rejected().Foreign, 2 * foreign);
    QCOMPARE(udp->Rejected().OldVersion, 2 * old);
    // A new search counts afresh.
    QVERIFY(udp->SendDiscover(0, true));
    QCOMPARE(udp->Rejected().Foreign + udp->Rejected().OldVersion, 0);
}

void TestDiagnosis::nothingWrongSaysSo()
{
    TDiagInput in;
    in.Interfaces = Interfaces(QStringLiteral("eth0 up carrier 192.168.0.10"));
    in.ProcNetRoute = QLatin1String(kRouteHead) + Route("eth0", "00000000", "0003", 100, "00000000");
    in.ProcNetUdp = QLatin1String(kUdpHead) + Udp("0A00A8C0:1539", 100);
    in.SocketOwners = {{100, {7, QStringLiteral("swp-wizard")}}};
    in.OwnPid = 7;
    in.NftRuleset = Ruleset({}, {});
    const TDiagReport r = RunDiagnosis(in, English);
    QCOMPARE(Names(r.Findings), QStringList());
    QCOMPARE(r.Checked, (QStringList{"Interface eth0: up, link, 192.168.0.10, wired",
                                     "Default route: no VPN or tunnel takes all traffic",
                                     "UDP port 5433: no other program holds it",
                                     "Firewall rules: UDP to port 5433 is let through",
                                     "Datagrams that reached the wizard but were not valid replies: 0"}));
    const QStringList lines = DiagnosisLines(r);
    QVERIFY(lines.contains(QStringLiteral("  Nothing wrong was found on this PC: check that the unit is powered and "
                                          "cabled to the same network, then search again.")));
    QVERIFY(!lines.join(QLatin1Char('\n')).contains(QLatin1String("found:")));
}

void TestDiagnosis::checkedLinesSayWhatWasFound()
{
    TDiagInput in;
    in.Interfaces = Interfaces(QStringLiteral("eth0 up carrier 192.168.0.10; tun0 up carrier tunnel 10.8.0.2"));
    in.ProcNetRoute = QLatin1String(kRouteHead) + Route("tun0", "00000000", "0001", 0, "00000000");
    in.ProcNetUdp = QLatin1String(kUdpHead) + Udp("00000000:1539", 500);
    in.SocketOwners = {{500, {4242, QStringLiteral("other-tool")}}};
    in.UfwActive = true;
    in.Rejected = {2, 1};
    const TDiagReport r = RunDiagnosis(in);
    QCOMPARE(Names(r.Findings), (QStringList{"VpnDefaultRoute:tun0", "PortInUse:other-tool (4242)",
                                             "FirewallLikely:ufw", "OldVersionReplies:1", "ForeignReplies:2"}));
    QCOMPARE(r.Checked.mid(2), (QStringList{"Default route: through a VPN or tunnel",
                                            "UDP port 5433: held by another program",
                                            "Firewall rules unreadable without administrator rights; a firewall is "
                                            "active",
                                            "Datagrams that reached the wizard but were not valid replies: 3"}));
    QCOMPARE(r.Checked[1], QStringLiteral("Interface tun0: up, link, 10.8.0.2, tunnel"));
}

void TestDiagnosis::textsFromIni()
{
    TDiagInput in;
    in.Interfaces = Interfaces(QStringLiteral("eth0"));
    const TDiagReport r = RunDiagnosis(in, Translated);
    QCOMPARE(Names(r.Findings), QStringList{"InterfaceDown:eth0"});
    QCOMPARE(r.Findings[0].Text, QStringLiteral("Schnittstelle eth0 ist aus."));
    const QStringList lines = DiagnosisLines(r, Translated);
    QVERIFY(lines.contains(QStringLiteral("  found: Schnittstelle eth0 ist aus.")));
    QVERIFY(lines.contains(QStringLiteral("    sudo ip link set dev eth0 up")));
}

QTEST_GUILESS_MAIN(TestDiagnosis)
#include "tst_udiagnosis.moc"
