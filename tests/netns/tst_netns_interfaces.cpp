// The interface list read inside a namespace built for the purpose, against
// what "ip -j addr" says about the same namespace: links of several kinds, up
// and down, with several addresses, a label of their own, a /31 and a
// point-to-point peer without broadcast.

#include "netnslab.h"
#include "platform/uipv4text.h"
#include "platform/unetinterfaces.h"
#include "protocol/uiphelp.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace {

QString MacColons(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(':'));
}

QString AddressesText(const TNetInterface &i)
{
    QStringList out;
    for (const TNetAddress &a : i.Addresses)
        out << CIPv4Text::Format(a.Ip) + '/' + QString::number(a.PrefixLength)
                   + (a.Broadcast ? QStringLiteral(" brd ") + CIPv4Text::Format(*a.Broadcast) : QString());
    return out.join(QStringLiteral(", "));
}

QString ExpectedAddresses(const QJsonObject &link)
{
    QStringList out;
    for (const QJsonValue v : link.value(QLatin1String("addr_info")).toArray()) {
        const QJsonObject a = v.toObject();
        if (a.value(QLatin1String("family")).toString() != QLatin1String("inet"))
            continue;
        out << a.value(QLatin1String("local")).toString() + '/'
                   + QString::number(a.value(QLatin1String("prefixlen")).toInt())
                   + (a.contains(QLatin1String("broadcast"))
                          ? QStringLiteral(" brd ") + a.value(QLatin1String("broadcast")).toString()
                          : QString());
    }
    return out.join(QStringLiteral(", "));
}

// The kernel calls a link running when it is up and its operational state
// is up or unknown; "ip" shows LOWER_UP and the state instead.
unsigned ExpectedFlags(const QJsonObject &link)
{
    const QJsonArray kernel = link.value(QLatin1String("flags")).toArray();
    unsigned f = 0;
    if (kernel.contains(QLatin1String("UP"))) {
        f |= TNetInterface::Up;
        const QString state = link.value(QLatin1String("operstate")).toString();
        if (state == QLatin1String("UP") || state == QLatin1String("UNKNOWN"))
            f |= TNetInterface::Running;
    }
    if (kernel.contains(QLatin1String("BROADCAST")))
        f |= TNetInterface::CanBroadcast;
    if (kernel.contains(QLatin1String("LOOPBACK")))
        f |= TNetInterface::Loopback;
    if (kernel.contains(QLatin1String("POINTOPOINT")))
        f |= TNetInterface::PointToPoint;
    return f;
}

} // namespace

class TestNetnsInterfaces : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sameAsIp();
    void adaptersOfTheScan();
    void findByName();

private:
    QJsonArray IpAddr();

    std::unique_ptr<CNetnsLab> m_lab;
    QString m_ns;
};

void TestNetnsInterfaces::init()
{
    SWP_REQUIRE_NETNS();
    m_lab = std::make_unique<CNetnsLab>();
    m_ns = m_lab->AddNamespace(QStringLiteral("if"));
    QVERIFY(!m_ns.isEmpty());
    const QList<QStringList> steps{
        // A veth pair: "va" with two addresses, one of them without a
        // broadcast address, and a third under a label of its own; "vb" on
        // a /31, which has no broadcast address.
        {"link", "add", "va", "type", "veth", "peer", "name", "vb"},
        {"addr", "add", "10.61.0.1/24", "brd", "+", "dev", "va"},
        {"addr", "add", "10.61.128.1/17", "dev", "va"},
        {"addr", "add", "10.61.9.1/24", "brd", "+", "label", "va:1", "dev", "va"},
        {"link", "set", "va", "address", "02:61:00:00:00:0a", "up"},
        {"addr", "add", "10.62.0.0/31", "dev", "vb"},
        {"link", "set", "vb", "up"},
        // A link that stays down although it has an address.
        {"link", "add", "dn", "type", "bridge"},
        {"addr", "add", "10.64.0.1/24", "brd", "+", "dev", "dn"},
        // A link with nothing behind it: up, never running, no address.
        {"link", "add", "em", "type", "bridge"},
        {"link", "set", "em", "up"},
        // Point-to-point with a peer, no hardware address and no broadcast.
        {"tuntap", "add", "pp", "mode", "tun"},
        {"addr", "add", "10.63.0.1", "peer", "10.63.0.2", "dev", "pp"},
        {"link", "set", "pp", "up"},
    };
    for (const QStringList &step : steps)
        QVERIFY2(m_lab->IpIn(m_ns, step), qPrintable(m_lab->LastError()));
}

void TestNetnsInterfaces::cleanup()
{
    m_lab.reset();
}

QJsonArray TestNetnsInterfaces::IpAddr()
{
    QProcess p;
    p.start(QStringLiteral("ip"), {QStringLiteral("-n"), m_ns, QStringLiteral("-j"), QStringLiteral("addr")});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

void TestNetnsInterfaces::sameAsIp()
{
    std::optional<QList<TNetInterface>> list;
    QVERIFY(m_lab->In(m_ns, [&] { list = CNetInterfaces::Read(); }));
    const QJsonArray ip = IpAddr();
    QVERIFY(list);
    QCOMPARE(ip.size(), 6);
    QCOMPARE(list->size(), ip.size());
    int lastIndex = 0;
    for (qsizetype n = 0; n < list->size(); ++n) {
        const TNetInterface &i = list->at(n);
        const QJsonObject link = ip.at(n).toObject();
        QCOMPARE(i.Name, link.value(QLatin1String("ifname")).toString());
        QCOMPARE(i.Index, link.value(QLatin1String("ifindex")).toInt());
        QVERIFY(i.Index > lastIndex);
        lastIndex = i.Index;
        QCOMPARE(i.Flags, ExpectedFlags(link));
        // A tunnel has no link address; "ip" leaves the key out.
        QCOMPARE(MacColons(i.HardwareAddress), link.value(QLatin1String("address")).toString());
        QCOMPARE(AddressesText(i), ExpectedAddresses(link));
    }
    // What the list must hold, whatever "ip" says.
    const auto va = std::find_if(list->begin(), list->end(), [](const TNetInterface &i) { return i.Name == "va"; });
    QVERIFY(va != list->end());
    QCOMPARE(AddressesText(*va),
             QStringLiteral("10.61.0.1/24 brd 10.61.0.255, 10.61.128.1/17, 10.61.9.1/24 brd 10.61.9.255"));
    QCOMPARE(va->Addresses.at(1).Netmask, 0xFFFF8000u);
    QCOMPARE(MacColons(va->HardwareAddress), QStringLiteral("02:61:00:00:00:0a"));
    QVERIFY(va->Has(TNetInterface::Running));
}

void TestNetnsInterfaces::adaptersOfTheScan()
{
    std::optional<QList<TAdapterInfo>> adapters;
    QVERIFY(m_lab->In(m_ns, [&] { adapters = ReadAdapters(); }));
    QVERIFY(adapters);
    // Loopback, the link that is down and the point-to-point link are left
    // out; the empty bridge stays, with no address.
    QStringList got;
    for (const TAdapterInfo &a : *adapters) {
        QStringList addresses;
        for (const TAdapterAddress &addr : a.Addresses)
            addresses << addr.Address + ' ' + addr.Mask;
        got << QStringLiteral("%1 %2 [%3]").arg(a.Description, MacColons(QByteArray(reinterpret_cast<const char *>(a.Mac), 6)),
                                                addresses.join(QStringLiteral(", ")));
    }
    const QHash<QString, QString> wanted{
        {QStringLiteral("va"), QStringLiteral("va 02:61:00:00:00:0a [10.61.0.1 255.255.255.0, 10.61.128.1 "
                                              "255.255.128.0, 10.61.9.1 255.255.255.0]")},
        {QStringLiteral("vb"), QStringLiteral("vb {mac} [10.62.0.0 255.255.255.254]")},
        {QStringLiteral("em"), QStringLiteral("em {mac} []")}};
    // In index order, as "ip" lists the links; the peer and the bridge get
    // hardware addresses of the kernel's choosing.
    QStringList expected;
    for (const QJsonValue v : IpAddr()) {
        const QJsonObject link = v.toObject();
        const QString name = link.value(QLatin1String("ifname")).toString();
        if (wanted.contains(name))
            expected << QString(wanted.value(name)).replace(QStringLiteral("{mac}"), link.value(QLatin1String("address")).toString());
    }
    QCOMPARE(got, expected);
}

void TestNetnsInterfaces::findByName()
{
    std::optional<TNetInterface> pp, alias, none;
    QVERIFY(m_lab->In(m_ns, [&] {
        pp = CNetInterfaces::Find(QStringLiteral("pp"));
        alias = CNetInterfaces::Find(QStringLiteral("va:1"));
        none = CNetInterfaces::Find(QStringLiteral("eth9"));
    }));
    QVERIFY(pp);
    QVERIFY(pp->Has(TNetInterface::PointToPoint));
    QVERIFY(!pp->Has(TNetInterface::CanBroadcast));
    QVERIFY(pp->HardwareAddress.isEmpty());
    QCOMPARE(AddressesText(*pp), QStringLiteral("10.63.0.1/32"));
    // A label names an address, not a link.
    QVERIFY(!alias);
    QVERIFY(!none);
}

QTEST_GUILESS_MAIN(TestNetnsInterfaces)
#include "tst_netns_interfaces.moc"
