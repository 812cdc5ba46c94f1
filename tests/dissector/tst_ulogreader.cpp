// swp-log2pcap's reading of the debug log: which datagrams, with which
// addresses, ports and times, from the log's lines.

#include "ulogreader.h"

#include <QDateTime>
#include <QTest>

namespace {

// One datagram as a line: direction, from, to, time of day with the day
// offset from the log's last date, bytes.
QString Describe(const LogDatagram &d, const QDate &lastDate)
{
    const auto end = [](const PcapEndpoint &e) {
        return QStringLiteral("%1.%2.%3.%4:%5/%6")
            .arg(e.Ip >> 24)
            .arg(e.Ip >> 16 & 0xFF)
            .arg(e.Ip >> 8 & 0xFF)
            .arg(e.Ip & 0xFF)
            .arg(e.Port)
            .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(e.Mac.data()), 6).toHex(':')));
    };
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(d.UsecSinceEpoch / 1000);
    return QStringLiteral("%1 %2 > %3 %4%5 %6")
        .arg(d.Sent ? QStringLiteral("tx") : QStringLiteral("rx"), end(d.From), end(d.To))
        .arg(lastDate.daysTo(when.date()))
        .arg(when.time().toString(QStringLiteral("'d 'hh:mm:ss.zzz")), QString::fromLatin1(d.Bytes.toHex(' ')));
}

// "(hh:mm:ss:mmm 0x1A4) text" lines, as the wizard writes them.
QByteArray Log(const QStringList &lines)
{
    QByteArray out = "\r\n";
    for (const QString &l : lines)
        out += (l.startsWith(QLatin1Char('(')) ? l : QStringLiteral("(10:00:00:000 0x1A4) ") + l).toLatin1()
            + "\r\n";
    return out;
}

const char kHeader[] = "53 57 50 31 32 33 34 35 02 AA AA AA AA AA AA ";

} // namespace

class TestLogReader : public QObject
{
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void badLines_data();
    void badLines();
};

void TestLogReader::read_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("datagrams");
    QTest::addColumn<int>("problems");
    const QString discover = QLatin1String(kHeader) + QStringLiteral("00 00 00 ");
    const QString discoverHex = QStringLiteral("53 57 50 31 32 33 34 35 02 %1 00 00 00");
    const QString eth0 = QStringLiteral("Addr=02:00:00:00:00:10, IP=192.168.0.10, Iface=eth0");
    const QString eth1 = QStringLiteral("Addr=02:00:00:00:00:11, IP=192.168.0.11, Iface=eth1");
    // The discovery request as sent from 192.168.0.<host> with MAC ...:<host>.
    const auto sent = [&](int host, int port, const QString &when) {
        const QString mac = QStringLiteral("02:00:00:00:00:%1").arg(host);
        return QStringLiteral("tx 192.168.0.%1:5433/%2 > 255.255.255.255:%3/ff:ff:ff:ff:ff:ff %4 ")
                   .arg(host)
                   .arg(mac)
                   .arg(port)
                   .arg(when)
            + discoverHex.arg(QString(mac).replace(QLatin1Char(':'), QLatin1Char(' ')));
    };

    QTest::newRow("a request: once per interface, each with its MAC")
        << QStringList{"TFormUDP::SendDiscover()", eth0, "WSAAsyncSelect() OK", eth1, "[Tx] size=18",
                       "53 57 50 31 32 33 34 35 02 AA AA AA AA AA AA 00 ", "00 00 "}
        << QStringList{sent(10, 5432, "0d 10:00:00.000"),
                       sent(11, 5432, "0d 10:00:00.000")}
        << 0;
    // swp-ctl's further sessions send with an id of their own on every
    // interface; the wizard's next request is again each interface's.
    const QString own = QStringLiteral(" > 255.255.255.255:5432/ff:ff:ff:ff:ff:ff 0d 10:00:00.000 "
                                       "53 57 50 31 32 33 34 35 02 02 ab cd ef 01 23 00 00 00");
    QTest::newRow("a further session's request keeps its id on every interface")
        << QStringList{"TFormUDP::SendDiscover()", eth0, eth1, "TFormUDP::SendGetConfig()",
                       "  Client id=02:AB:CD:EF:01:23", "[Tx] size=18",
                       "53 57 50 31 32 33 34 35 02 02 AB CD EF 01 23 00 ", "00 00 ", "[Tx] size=18", discover}
        << QStringList{"tx 192.168.0.10:5433/02:00:00:00:00:10" + own, "tx 192.168.0.11:5433/02:00:00:00:00:11" + own,
                       sent(10, 5432, "0d 10:00:00.000"), sent(11, 5432, "0d 10:00:00.000")}
        << 0;
    QTest::newRow("a new discovery lists the interfaces again")
        << QStringList{"TFormUDP::SendDiscover()", eth0, eth1, "TFormUDP::SendDiscover()", eth1, "[Tx] size=18",
                       discover}
        << QStringList{sent(11, 5432, "0d 10:00:00.000")}
        << 0;
    QTest::newRow("a reply: from its sender to the receiving socket")
        << QStringList{"Local IP:192.168.0.10", "[Rx] 192.168.1.254:5432 size=18",
                       "53 57 50 31 32 33 34 35 02 02 50 43 00 00 01 00 ", "00 00 "}
        << QStringList{"rx 192.168.1.254:5432/02:50:43:00:00:01 > 192.168.0.10:5433/ff:ff:ff:ff:ff:ff 0d "
                       "10:00:00.000 53 57 50 31 32 33 34 35 02 02 50 43 00 00 01 00 00 00"}
        << 0;
    QTest::newRow("the login reply's port, until the next login")
        << QStringList{eth0,          "[Tx] size=18", discover, "TFormUDP::RecvLogin()", "  Result=1", "  Port=6000",
                       "[Tx] size=18", discover,       "TFormUDP::SendLogin()", "[Tx] size=18", discover}
        << QStringList{sent(10, 5432, "0d 10:00:00.000"),
                       sent(10, 6000, "0d 10:00:00.000"),
                       sent(10, 5432, "0d 10:00:00.000")}
        << 0;
    QTest::newRow("past midnight: the day before the last line's")
        << QStringList{eth0, "(23:59:59:900 0x1A4) [Tx] size=18", "(23:59:59:900 0x1A4) " + discover,
                       "(00:00:00:100 0x1A4) [Tx] size=18", "(00:00:00:100 0x1A4) " + discover,
                       "(00:00:00:050 0x1A4) [Tx] size=18", "(00:00:00:050 0x1A4) " + discover}
        << QStringList{sent(10, 5432, "-1d 23:59:59.900"),
                       sent(10, 5432, "0d 00:00:00.100"),
                       sent(10, 5432, "0d 00:00:00.050")}
        << 0;
    QTest::newRow("a packet cut by another line is left out")
        << QStringList{eth0, "[Tx] size=18", "53 57 50 31 32 33 34 35 02 AA AA AA AA AA AA 00 ",
                       "TFormUDP::SendLogin()", "[Tx] size=18", discover}
        << QStringList{sent(10, 5432, "0d 10:00:00.000")}
        << 1;
    QTest::newRow("bytes kept out of the log come out as '*'")
        << QStringList{"Local IP:192.168.0.10", "[Rx] 192.168.1.254:5432 size=22",
                       "53 57 50 31 32 33 34 35 02 02 50 43 00 00 01 08 ", "00 04 6A 02 ** ** "}
        << QStringList{"rx 192.168.1.254:5432/02:50:43:00:00:01 > 192.168.0.10:5433/ff:ff:ff:ff:ff:ff 0d "
                       "10:00:00.000 53 57 50 31 32 33 34 35 02 02 50 43 00 00 01 08 00 04 6a 02 2a 2a"}
        << 0;
    QTest::newRow("a log that ends inside a packet")
        << QStringList{eth0, "[Rx] 192.168.1.254:5432 size=40", discover} << QStringList{} << 1;
    QTest::newRow("lines without a stamp and other traces are passed over")
        << QStringList{"== START LOG ==", "(garbage", "(10:00:00:000 0x1A4)", "TFormUDP::RecvGetConfig()",
                       "  WL_SSID=00 11 22 "}
        << QStringList{} << 0;
}

void TestLogReader::read()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, datagrams);
    QFETCH(int, problems);
    const QDate last(2026, 3, 14);
    CLogReader reader(last);
    reader.Read(Log(lines));
    QStringList got;
    for (const LogDatagram &d : reader.Datagrams())
        got << Describe(d, last);
    QCOMPARE(got, datagrams);
    QCOMPARE(reader.Problems().size(), problems);
}

// A line with an impossible value is a problem naming that line, and
// nothing of it reaches the capture; the packets around it do.
void TestLogReader::badLines_data()
{
    QTest::addColumn<QStringList>("bad");
    QTest::addColumn<QString>("problem");
    const QString hex = QLatin1String(kHeader) + QStringLiteral("00 00 00 ");
    QTest::newRow("a size no datagram has") << QStringList{"[Tx] size=99999999999999", hex}
                                           << "line 3: size 99999999999999 is more than a datagram holds";
    QTest::newRow("a size just over the largest datagram") << QStringList{"[Tx] size=65508", hex}
                                                          << "line 3: size 65508 is more than a datagram holds";
    QTest::newRow("a port past 65535") << QStringList{"[Rx] 192.168.1.254:99999 size=18", hex}
                                       << "line 3: no address and port: 192.168.1.254:99999";
    QTest::newRow("an address that is none") << QStringList{"[Rx] 192.168.1.999:5432 size=18", hex}
                                             << "line 3: no address and port: 192.168.1.999:5432";
    QTest::newRow("a hardware address of colons only")
        << QStringList{"Addr=:::::::::::::::::, IP=192.168.0.10, Iface=eth0"}
        << "line 3: no hardware and IPv4 address: Addr=:::::::::::::::::, IP=192.168.0.10";
    QTest::newRow("a hardware address too short") << QStringList{"Addr=02:00:00:00:10, IP=192.168.0.10, Iface=eth0"}
                                                   << "line 3: no hardware and IPv4 address: Addr=02:00:00:00:10, "
                                                      "IP=192.168.0.10";
    QTest::newRow("an interface address that is none")
        << QStringList{"Addr=02:00:00:00:00:99, IP=192.168.0.300, Iface=eth0"}
        << "line 3: no hardware and IPv4 address: Addr=02:00:00:00:00:99, IP=192.168.0.300";
    QTest::newRow("a time of day that is none")
        << QStringList{"(99:99:99:999 0x1A4) [Tx] size=18", hex}
        << "line 3: no time of day: (99:99:99:999";
    QTest::newRow("a session port past 65535") << QStringList{"  Port=99999"} << "line 3: no port: 99999";
}

void TestLogReader::badLines()
{
    QFETCH(QStringList, bad);
    QFETCH(QString, problem);
    const QString eth0 = QStringLiteral("Addr=02:00:00:00:00:10, IP=192.168.0.10, Iface=eth0");
    const QString hex = QLatin1String(kHeader) + QStringLiteral("00 00 00 ");
    const QDate last(2026, 3, 14);
    CLogReader reader(last);
    // One good request before the bad line and one after it.
    reader.Read(Log(QStringList{eth0} + bad + QStringList{"[Tx] size=18", hex}));
    QCOMPARE(reader.Problems(), QStringList{problem});
    QStringList got;
    for (const LogDatagram &d : reader.Datagrams())
        got << Describe(d, last);
    QCOMPARE(got.size(), 1);
    QVERIFY2(got[0].startsWith(QLatin1String("tx 192.168.0.10:5433/02:00:00:00:00:10 > 255.255.255.255:5432/")),
             qPrintable(got[0]));
    QVERIFY2(got[0].contains(QLatin1String(" 0d 10:00:00.000 ")), qPrintable(got[0]));
}

QTEST_GUILESS_MAIN(TestLogReader)
#include "tst_ulogreader.moc"
