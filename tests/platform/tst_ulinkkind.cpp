// Which interfaces are cables, Wi-Fi or made by software, read from sysfs
// trees built for each case.

#include "platform/unetinterfaces.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// "eth0:device; wlan0:device,phy80211; br0:bridge,brif=eth0; eth0:brport,master=br0;
// docker0:virtual,bridge": each interface with its sysfs entries.
bool BuildTree(const QString &root, const QString &layout)
{
    for (const QString &part : layout.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = part.section(QLatin1Char(':'), 0, 0).trimmed();
        const QDir dir(root + QStringLiteral("/class/net/") + name);
        if (!QDir().mkpath(dir.path()))
            return false;
        for (const QString &entry : part.section(QLatin1Char(':'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString key = entry.section(QLatin1Char('='), 0, 0);
            const QString value = entry.section(QLatin1Char('='), 1);
            bool ok = true;
            if (key == QLatin1String("virtual"))
                ok = QDir().mkpath(root + QStringLiteral("/devices/virtual/net/") + name);
            else if (key == QLatin1String("brif"))
                ok = QDir().mkpath(dir.filePath(QStringLiteral("brif/") + value));
            else if (key == QLatin1String("master"))
                ok = QFile::link(QStringLiteral("../") + value, dir.filePath(QStringLiteral("master")));
            else if (key == QLatin1String("tun_flags")) {
                QFile f(dir.filePath(key));
                ok = f.open(QIODevice::WriteOnly) && f.write("0x1002\n") > 0;
            } else
                ok = QDir().mkpath(dir.filePath(key));
            if (!ok)
                return false;
        }
    }
    return true;
}

QString Describe(const TLinkKind &k)
{
    if (!k.Known)
        return QStringLiteral("unknown");
    QStringList out;
    out << (k.Virtual ? QStringLiteral("virtual") : QStringLiteral("physical"));
    if (k.Wireless)
        out << QStringLiteral("wireless");
    if (k.Tunnel)
        out << QStringLiteral("tunnel");
    if (!k.Master.isEmpty())
        out << QStringLiteral("in ") + k.Master;
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestLinkKind : public QObject
{
    Q_OBJECT
private slots:
    void kind_data();
    void kind();
};

void TestLinkKind::kind_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a network card") << "eth0:device" << "eth0" << "physical";
    QTest::newRow("Wi-Fi with wireless extensions") << "wlan0:device,wireless" << "wlan0" << "physical wireless";
    QTest::newRow("Wi-Fi without them (phy80211 only)") << "wlp2s0:device,phy80211" << "wlp2s0" << "physical wireless";
    QTest::newRow("docker0") << "docker0:virtual,bridge" << "docker0" << "virtual";
    QTest::newRow("docker0 with a container's veth")
        << "docker0:virtual,bridge,brif=veth1a2b; veth1a2b:virtual,brport,master=docker0" << "docker0" << "virtual";
    QTest::newRow("the container's veth") << "docker0:virtual,bridge,brif=veth1a2b; veth1a2b:virtual,brport,master=docker0"
                                          << "veth1a2b" << "virtual in docker0";
    QTest::newRow("virbr0 with its tap")
        << "virbr0:virtual,bridge,brif=vnet0; vnet0:virtual,tun_flags,brport,master=virbr0" << "virbr0" << "virtual";
    QTest::newRow("a tap") << "tap0:virtual,tun_flags" << "tap0" << "virtual tunnel";
    QTest::newRow("ZeroTier's zt interface") << "ztabcdef12:virtual,tun_flags" << "ztabcdef12" << "virtual tunnel";
    QTest::newRow("a bridge over the cable counts as the cable")
        << "br0:virtual,bridge,brif=eth0; eth0:device,brport,master=br0" << "br0" << "physical";
    QTest::newRow("the cable in the bridge") << "br0:virtual,bridge,brif=eth0; eth0:device,brport,master=br0" << "eth0"
                                             << "physical in br0";
    QTest::newRow("a bridge over Wi-Fi only")
        << "br0:virtual,bridge,brif=wlan0; wlan0:device,phy80211,brport,master=br0" << "br0" << "physical wireless";
    QTest::newRow("a bridge over a cable and Wi-Fi")
        << "br0:virtual,bridge,brif=eth0,brif=wlan0; eth0:device,brport,master=br0; wlan0:device,phy80211,brport,master=br0"
        << "br0" << "physical";
    QTest::newRow("a bridge's port list naming itself") << "br0:virtual,bridge,brif=br0" << "br0" << "virtual";
    QTest::newRow("a veth beside a network card") << "eth0:device; veth1a2b:virtual" << "veth1a2b" << "virtual";
    QTest::newRow("a veth beside Wi-Fi") << "wlan0:device,phy80211; veth1a2b:virtual" << "veth1a2b" << "virtual";
    QTest::newRow("a container: its veth is its cable") << "lo:virtual; eth0:virtual" << "eth0" << "physical";
    QTest::newRow("a container: a tun is still a tunnel") << "eth0:virtual; tun0:virtual,tun_flags" << "tun0"
                                                          << "virtual tunnel";
    QTest::newRow("not in this sysfs") << "eth0:device" << "eth1" << "unknown";
    QTest::newRow("a name with a slash") << "eth0:device" << "../net/eth0" << "unknown";
}

void TestLinkKind::kind()
{
    QFETCH(QString, tree);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QVERIFY(BuildTree(root.path(), tree));
    QCOMPARE(Describe(CNetInterfaces::Kind(name, root.path())), expected);
}

QTEST_GUILESS_MAIN(TestLinkKind)
#include "tst_ulinkkind.moc"
