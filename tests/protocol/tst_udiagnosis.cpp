// The checks behind "Why is no unit listed?", fed with crafted system texts,
// and the engine's count of datagrams that failed its receive checks.

#include "protocol/udiagnosis.h"

#include "../support/fakeudp.h"

#include <QFile>
#include <QSet>
#include <QTest>

namespace {

// "eth0 up carrier 192.168.0.10; wlan0 up carrier wireless 10.0.0.5;
// docker0 up virtual; eth1 up carrier port:br0":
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
            else if (p == QLatin1String("virtual"))
                i.Virtual = true;
            else if (p.startsWith(QLatin1String("port:")))
                i.Master = p.mid(5);
            else
                i.IPv4.append(p);
        }
        out.append(i);
    }
    return out;
}

// "Cause:Subject" of each finding.
QStringList Names(const QList<TDiagFinding> &findings)
{
    QStringList out;
    for (const TDiagFinding &f : findings)
        out << DiagCauseName(f.Cause) + QLatin1Char(':') + f.Subject;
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
QByteArray Ruleset(const QStringList &chains, const QStringList &rules, const QStringList &more = {})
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
    items << more;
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

// A named set of ports in table "inet t", as the JSON lists it.
QString PortSet(const char *name, const char *elements)
{
    return QStringLiteral("{\"set\": {\"family\": \"inet\", \"name\": \"%1\", \"table\": \"t\", \"type\": "
                          "\"inet_service\", \"handle\": 9, \"elem\": [%2]}}")
        .arg(QLatin1String(name), QLatin1String(elements));
}

QString Match(const char *left, const char *right)
{
    return QStringLiteral("{\"match\": {\"op\": \"==\", \"left\": %1, \"right\": %2}}")
        .arg(QLatin1String(left), QLatin1String(right));
}

QByteArray Corpus(const char *name)
{
    QFile f(QStringLiteral(SWP_FIREWALL_CORPUS "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing ") + name;
}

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
    void noAddressAdvice_data();
    void noAddressAdvice();
    void defaultRoute_data();
    void defaultRoute();
    void procNetUdpAddress();
    void portHolders_data();
    void portHolders();
    void firewall_data();
    void firewall();
    void firewalldAnswers_data();
    void firewalldAnswers();
    void searchStart_data();
    void searchStart();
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
    QTest::newRow("wi-fi and docker with a container")
        << "wlan0 up carrier wireless 10.0.0.5; docker0 up carrier virtual 172.17.0.1; veth1a2b up carrier virtual"
        << QStringList{"OnlyWireless:wlan0"};
    QTest::newRow("wi-fi and an idle docker0") << "wlan0 up carrier wireless 10.0.0.5; docker0 up virtual 172.17.0.1"
                                               << QStringList{"OnlyWireless:wlan0"};
    QTest::newRow("a veth without an address") << "wlan0 up carrier wireless 10.0.0.5; vethab12 up carrier virtual"
                                               << QStringList{"OnlyWireless:wlan0"};
    QTest::newRow("libvirt's bridge beside a working cable")
        << "eth0 up carrier 192.168.0.10; virbr0 up virtual 192.168.122.1; tap0 up carrier tunnel" << QStringList();
    QTest::newRow("the cable is a bridge's port: the bridge is asked")
        << "br0 up carrier; eth0 up carrier port:br0" << QStringList{"NoAddress:br0"};
    QTest::newRow("only virtual interfaces") << "docker0 up carrier virtual 172.17.0.1" << QStringList{"NoInterface:"};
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

// A cable straight to a new unit meets no DHCP server: the advice is an
// address that works without one, through NetworkManager where it runs.
void TestDiagnosis::noAddressAdvice_data()
{
    QTest::addColumn<bool>("networkManager");
    QTest::addColumn<QString>("command");
    QTest::newRow("NetworkManager") << true
                                    << "nmcli connection add type ethernet ifname eth0 con-name swp-setup ipv4.method "
                                       "link-local ipv6.method ignore && nmcli connection up swp-setup";
    QTest::newRow("without NetworkManager") << false << "sudo ip address add 169.254.77.1/16 dev eth0";
}

void TestDiagnosis::noAddressAdvice()
{
    QFETCH(bool, networkManager);
    QFETCH(QString, command);
    const QList<TDiagFinding> found = CheckInterfaces(Interfaces(QStringLiteral("eth0 up carrier")), nullptr,
                                                      networkManager);
    QCOMPARE(Names(found), QStringList{"NoAddress:eth0"});
    QCOMPARE(found[0].Command, command);
    QVERIFY(!found[0].Text.contains(QLatin1String("dhclient")) && !found[0].Command.contains(QLatin1String("dhclient")));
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
    QTest::newRow("a modem's ppp0 is no VPN") << Route("ppp0", "00000000", "0001", 0, "00000000")
                                             << "ppp0 up carrier tunnel 10.64.1.2" << QStringList();
    QTest::newRow("mobile broadband's wwan0 is no VPN") << Route("wwan0", "00000000", "0001", 0, "00000000")
                                                        << "wwan0 up carrier tunnel 10.65.1.2" << QStringList();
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
    QTest::addColumn<QString>("sockets6");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("another program") << Udp("00000000:1539", 500) << QString() << QStringList{"PortInUse:other-tool (4242)"};
    QTest::newRow("the wizard's own sockets") << Udp("0A00A8C0:1539", 100) + Udp("0B00A8C0:1539", 101) << QString()
                                              << QStringList();
    QTest::newRow("the unit's port is no concern") << Udp("00000000:1538", 500) << QString() << QStringList();
    QTest::newRow("a program of another user") << Udp("00000000:1539", 900) << QString()
                                               << QStringList{"PortInUse:a program of another user"};
    QTest::newRow("one program with two sockets, named once")
        << Udp("0A00A8C0:1539", 500) + Udp("0B00A8C0:1539", 501) << QString() << QStringList{"PortInUse:other-tool (4242)"};
    QTest::newRow("a dual-stack program on [::]") << QString() << Udp("00000000000000000000000000000000:1539", 500)
                                                  << QStringList{"PortInUse:other-tool (4242)"};
    QTest::newRow("the same program on both") << Udp("00000000:1539", 501)
                                              << Udp("00000000000000000000000000000000:1539", 500)
                                              << QStringList{"PortInUse:other-tool (4242)"};
    QTest::newRow("the wizard's own IPv6 socket") << QString() << Udp("0000000000000000FFFF00000A00A8C0:1539", 100)
                                                  << QStringList();
    QTest::newRow("an IPv6 address of a wrong length") << QString() << Udp("0000000000000000000000000000000:1539", 500)
                                                       << QStringList();
    QTest::newRow("a broken line") << QStringLiteral("  7: zz:1539 00000000:0000 07\n") << QString() << QStringList();
}

void TestDiagnosis::portHolders()
{
    QFETCH(QString, sockets);
    QFETCH(QString, sockets6);
    QFETCH(QStringList, expected);
    const QHash<std::uint64_t, TSocketOwner> owners = {{100, {1000, QStringLiteral("swp-wizard")}},
                                                       {101, {1000, QStringLiteral("swp-wizard")}},
                                                       {500, {4242, QStringLiteral("other-tool")}},
                                                       {501, {4242, QStringLiteral("other-tool")}}};
    QCOMPARE(Names(CheckPortHolders(QLatin1String(kUdpHead) + sockets, QLatin1String(kUdpHead) + sockets6, owners,
                                    1000)),
             expected);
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

    // Rules that let the datagram through on a condition this check cannot
    // see: a later drop is likely, not certain.
    const QString udpPort = QStringLiteral("{\"payload\": {\"protocol\": \"udp\", \"field\": \"dport\"}}");
    const QString fib = QStringLiteral("{\"fib\": {\"result\": \"type\", \"flags\": [\"daddr\"]}}");
    QTest::newRow("an interface accepted before the policy drop")
        << Ruleset(inputDrop, {"inet t input 2 " + kEstablished, "inet t input 3 " + Expr({kIifEth0, kAccept})}) << false
        << false << QStringList{"FirewallLikely:inet t input"} << QStringList{insert};
    QTest::newRow("a source network accepted before the policy drop")
        << Ruleset(inputDrop, {"inet t input 3 " + Expr({Match("{\"payload\": {\"protocol\": \"ip\", \"field\": \"saddr\"}}",
                                                               "{\"prefix\": {\"addr\": \"192.168.0.0\", \"len\": 16}}"),
                                                         kAccept})})
        << false << false << QStringList{"FirewallLikely:inet t input"} << QStringList{insert};
    QTest::newRow("loopback accepted before the policy drop: a unit never comes in there")
        << Ruleset(inputDrop, {"inet t input 3 " + Expr({QString(kIifEth0).replace(QLatin1String("eth0"),
                                                                                     QLatin1String("lo")),
                                                         kAccept})})
        << false << false << QStringList{"FirewallDrops:inet t input"} << QStringList{insert};
    QTest::newRow("a drop behind a rule this check cannot judge")
        << Ruleset(input, {"inet t input 2 " + Expr({kIifEth0, kAccept}), "inet t input 3 " + Expr({kDport5433, kDrop})})
        << false << false << QStringList{"FirewallLikely:inet t input"} << QStringList{insert};
    QTest::newRow("the zone chosen by interface (goto), the port open in one zone")
        << Ruleset({QStringLiteral("inet t input input accept"), QStringLiteral("inet t zones"),
                    QStringLiteral("inet t home"), QStringLiteral("inet t public")},
                   {"inet t input 2 " + Expr({QStringLiteral("{\"jump\": {\"target\": \"zones\"}}")}),
                    "inet t input 3 [{\"reject\": {\"type\": \"icmpx\"}}]",
                    "inet t zones 4 " + Expr({kIifEth0, QStringLiteral("{\"goto\": {\"target\": \"home\"}}")}),
                    "inet t zones 5 " + Expr({QStringLiteral("{\"goto\": {\"target\": \"public\"}}")}),
                    "inet t home 6 " + Expr({kDport5433, kAccept})})
        << false << true << QStringList{"FirewallLikely:inet t input"} << QStringList{firewalld};
    QTest::newRow("the zone chosen by interface (goto), the port closed in every zone")
        << Ruleset({QStringLiteral("inet t input input accept"), QStringLiteral("inet t zones"),
                    QStringLiteral("inet t home"), QStringLiteral("inet t public")},
                   {"inet t input 2 " + Expr({QStringLiteral("{\"jump\": {\"target\": \"zones\"}}")}),
                    "inet t input 3 [{\"reject\": {\"type\": \"icmpx\"}}]",
                    "inet t zones 4 " + Expr({kIifEth0, QStringLiteral("{\"goto\": {\"target\": \"home\"}}")}),
                    "inet t zones 5 " + Expr({QStringLiteral("{\"goto\": {\"target\": \"public\"}}")})})
        << false << true << QStringList{"FirewallDrops:inet t input"} << QStringList{firewalld};
    // ufw's layout: what is not addressed to this PC is dropped, then the
    // user's rules.
    const QStringList ufwChains = {QStringLiteral("ip filter INPUT input drop"), QStringLiteral("ip filter before"),
                                   QStringLiteral("ip filter not-local"), QStringLiteral("ip filter user")};
    const QStringList ufwRules = {
        "ip filter INPUT 2 " + Expr({QStringLiteral("{\"jump\": {\"target\": \"before\"}}")}),
        "ip filter before 3 " + Expr({QStringLiteral("{\"jump\": {\"target\": \"not-local\"}}")}),
        "ip filter before 4 " + Expr({QStringLiteral("{\"jump\": {\"target\": \"user\"}}")}),
        "ip filter not-local 5 " + Expr({Match(qPrintable(fib), "\"local\""), QStringLiteral("{\"return\": null}")}),
        "ip filter not-local 6 " + Expr({Match(qPrintable(fib), "\"multicast\""), QStringLiteral("{\"return\": null}")}),
        "ip filter not-local 7 " + Expr({Match(qPrintable(fib), "\"broadcast\""), QStringLiteral("{\"return\": null}")}),
        "ip filter not-local 8 " + Expr({kDrop})};
    QTest::newRow("ufw's layout, the port allowed")
        << Ruleset(ufwChains, ufwRules + QStringList{"ip filter user 9 " + Expr({kDport5433, kAccept})}) << true
        << false << QStringList() << QStringList();
    QTest::newRow("ufw's layout, nothing allowed") << Ruleset(ufwChains, ufwRules) << true << false
                                                   << QStringList{"FirewallDrops:ip filter INPUT"} << QStringList{ufw};
    QTest::newRow("ufw's layout, the port allowed, chain names as ufw's")
        << Ruleset(QStringList(ufwChains).replaceInStrings(QStringLiteral("not-local"), QStringLiteral("ufw-not-local")),
                   QStringList(ufwRules).replaceInStrings(QStringLiteral("not-local"), QStringLiteral("ufw-not-local"))
                       + QStringList{"ip filter user 9 " + Expr({kDport5433, kAccept})})
        << true << false << QStringList() << QStringList();
    QTest::newRow("broadcasts dropped, replies to this PC let through")
        << Ruleset(input, {"inet t input 2 " + Expr({Match(qPrintable(fib), "\"broadcast\""), kDrop})}) << false
        << false << QStringList{"FirewallLikely:inet t input"} << QStringList{insert};

    // Named sets.
    QTest::newRow("a named set holding the port is dropped")
        << Ruleset(input, {"inet t input 2 " + Expr({Match(qPrintable(udpPort), "\"@blocked\""), kDrop})},
                   {PortSet("blocked", "22, 5433")})
        << false << false << QStringList{"FirewallDrops:inet t input"} << QStringList{insert};
    QTest::newRow("a named set with a range holding the port is dropped")
        << Ruleset(input, {"inet t input 2 " + Expr({Match(qPrintable(udpPort), "\"@blocked\""), kDrop})},
                   {PortSet("blocked", "{\"range\": [5000, 6000]}")})
        << false << false << QStringList{"FirewallDrops:inet t input"} << QStringList{insert};
    QTest::newRow("a named set without the port")
        << Ruleset(input, {"inet t input 2 " + Expr({Match(qPrintable(udpPort), "\"@blocked\""), kDrop})},
                   {PortSet("blocked", "22, 5432")})
        << false << false << QStringList() << QStringList();
    QTest::newRow("a named set holding the port is accepted before the policy drop")
        << Ruleset(inputDrop, {"inet t input 2 " + Expr({Match(qPrintable(udpPort), "\"@allowed\""), kAccept})},
                   {PortSet("allowed", "5433")})
        << false << false << QStringList() << QStringList();
    QTest::newRow("a set that is not in the text is not known")
        << Ruleset(inputDrop, {"inet t input 2 " + Expr({Match(qPrintable(udpPort), "\"@allowed\""), kAccept})})
        << false << false << QStringList{"FirewallLikely:inet t input"} << QStringList{insert};

    // Six rules per chain, each jumping to the next chain: walked once per
    // chain, not once per path.
    QStringList deepChains = input;
    QStringList deepRules = {"inet t input 2 " + Expr({QStringLiteral("{\"jump\": {\"target\": \"c0\"}}")})};
    for (int level = 0; level < 24; ++level) {
        deepChains << QStringLiteral("inet t c%1").arg(level);
        for (int n = 0; n < 6; ++n)
            deepRules << QStringLiteral("inet t c%1 %2 [{\"jump\": {\"target\": \"c%3\"}}]")
                             .arg(level)
                             .arg(100 + level * 6 + n)
                             .arg(level + 1);
    }
    deepChains << QStringLiteral("inet t c24");
    deepRules << "inet t c24 999 " + Expr({kDport5433, kDrop});
    QTest::newRow("24 chains deep, six jumps each") << Ruleset(deepChains, deepRules) << false << false
                                                    << QStringList{"FirewallDrops:inet t c24"} << QStringList{insert};

    // Rulesets as ufw and firewalld leave them on a desktop.
    QTest::newRow("ufw, default deny") << Corpus("ufw-default-deny.json") << true << false
                                       << QStringList{"FirewallLikely:ip filter INPUT"} << QStringList{ufw};
    QTest::newRow("ufw, port allowed") << Corpus("ufw-allow-5433-udp.json") << true << false << QStringList()
                                       << QStringList();
    QTest::newRow("firewalld, default zone") << Corpus("firewalld-default.json") << false << true
                                             << QStringList{"FirewallDrops:inet firewalld filter_IN_public"}
                                             << QStringList{firewalld};
    QTest::newRow("firewalld, port added") << Corpus("firewalld-allow-5433-udp.json") << false << true << QStringList()
                                           << QStringList();
}

// Without the rights to read the rules, firewalld answers itself.
void TestDiagnosis::firewalldAnswers_data()
{
    QTest::addColumn<int>("answer"); // -1 not asked, 0 no, 1 yes
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("not asked") << -1 << QStringList{"FirewallLikely:firewalld"};
    QTest::newRow("the port is not open") << 0 << QStringList{"FirewallLikely:firewalld"};
    QTest::newRow("the port or the service is open") << 1 << QStringList();
}

void TestDiagnosis::firewalldAnswers()
{
    QFETCH(int, answer);
    QFETCH(QStringList, expected);
    TDiagInput in;
    in.Interfaces = Interfaces(QStringLiteral("eth0 up carrier 192.168.0.10"));
    in.FirewalldActive = true;
    if (answer >= 0)
        in.FirewalldAllows = answer == 1;
    const TDiagReport r = RunDiagnosis(in);
    QCOMPARE(Names(r.Findings), expected);
    QCOMPARE(r.Checked.contains(QStringLiteral("Firewall: firewalld lets UDP to port 5433 in")), answer == 1);
}

// A search that could not open a single socket is a finding of its own,
// naming the holder of the port where it is known.
const QString kWired = QStringLiteral("eth0 up carrier 192.168.0.10");

void TestDiagnosis::searchStart_data()
{
    QTest::addColumn<QString>("interfaces");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("sockets6");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("opened, nobody holds the port") << kWired << true << QString() << QStringList();
    QTest::newRow("not opened, a dual-stack holder") << kWired << false << Udp("00000000000000000000000000000000:1539", 500)
                                                    << QStringList{"NoSocket:other-tool (4242)"};
    QTest::newRow("not opened, no holder seen") << kWired << false << QString() << QStringList{"NoSocket:"};
    QTest::newRow("opened, yet a holder") << kWired << true << Udp("00000000000000000000000000000000:1539", 500)
                                          << QStringList{"PortInUse:other-tool (4242)"};
    QTest::newRow("not opened: the interface without an address says why") << "eth0 up carrier" << false << QString()
                                                                           << QStringList{"NoAddress:eth0"};
    QTest::newRow("not opened, no address and a holder") << "eth0 up carrier" << false
                                                         << Udp("00000000000000000000000000000000:1539", 500)
                                                         << QStringList{"NoAddress:eth0", "NoSocket:other-tool (4242)"};
}

void TestDiagnosis::searchStart()
{
    QFETCH(QString, interfaces);
    QFETCH(bool, opened);
    QFETCH(QString, sockets6);
    QFETCH(QStringList, expected);
    TDiagInput in;
    in.Interfaces = Interfaces(interfaces);
    in.ProcNetUdp6 = QLatin1String(kUdpHead) + sockets6;
    in.SocketOwners = {{500, {4242, QStringLiteral("other-tool")}}};
    in.OwnPid = 1000;
    in.SocketsOpened = opened;
    const TDiagReport r = RunDiagnosis(in);
    QCOMPARE(Names(r.Findings), expected);
    if (!expected.isEmpty() && expected.last().startsWith(QLatin1String("NoSocket")))
        QVERIFY(DiagnosisLines(r).join(QLatin1Char('\n')).contains(QLatin1String("could not open UDP port 5433")));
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
    QTest::newRow("a unit of another version") << 0 << 1 << QStringList{"OtherVersionReplies:1"};
    QTest::newRow("both") << 2 << 4 << QStringList{"OtherVersionReplies:4", "ForeignReplies:2"};
    QTest::newRow("one of each") << 1 << 1 << QStringList{"OtherVersionReplies:1", "ForeignReplies:1"};
}

void TestDiagnosis::rejected()
{
    QFETCH(int, foreign);
    QFETCH(int, old);
    QFETCH(QStringList, expected);
    const QList<TDiagFinding> found = CheckRejected({foreign, old});
    QCOMPARE(Names(found), expected);
    for (const TDiagFinding &f : found) {
        QVERIFY(f.Text.startsWith(f.Subject + QLatin1Char(' ')));
        // "1 reply", "1 datagram"; a version other than 2 may be newer.
        const bool one = f.Subject == QLatin1String("1");
        QCOMPARE(f.Text.contains(QLatin1String("1 replies")) || f.Text.contains(QLatin1String("1 datagrams")), false);
        QCOMPARE(f.Text.startsWith(QLatin1String("1 reply ")) || f.Text.startsWith(QLatin1String("1 datagram ")), one);
        QVERIFY(!f.Text.contains(QLatin1String("older")));
    }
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
                                             "FirewallLikely:ufw", "OtherVersionReplies:1", "ForeignReplies:2"}));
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
