/*
 * Checks the network value rules: CheckStaticIp on an address, mask, gateway and local address,
 * CorrectedHostAddress on broadcast-like hosts, and the SSID, WEP key and passphrase checks. A
 * failing check gives a TValueFailure whose Key is compared as bytes. A passing one gives no
 * value, which KeyOf turns into an empty array, so good rows expect an empty key.
 */
#include "app/uvaluerules.h"
#include "platform/uipv4text.h"

#include <QTest>

namespace {

// Null text gives no address; text that CIPv4Text cannot parse gives 0, the same as 0.0.0.0.
std::optional<std::uint32_t> Addr(const char *text)
{
    if (!text)
        return std::nullopt;
    return CIPv4Text::Parse(QString::fromLatin1(text)).value_or(0);
}

QByteArray KeyOf(const std::optional<TValueFailure> &f)
{
    return f ? QByteArray(f->Key) : QByteArray();
}

} // namespace

class TestValueRules : public QObject
{
    Q_OBJECT
private slots:
    void staticIp_data();
    void staticIp();
    void hostCorrection_data();
    void hostCorrection();
    void wirelessTexts_data();
    void wirelessTexts();
};

void TestValueRules::staticIp_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway"); // "-" left empty, "?" partly filled
    QTest::addColumn<QString>("local");
    QTest::addColumn<QByteArray>("key");
    const QByteArray ok;
    QTest::newRow("good") << "192.168.1.20" << "255.255.255.0" << "192.168.1.1" << "" << ok;
    QTest::newRow("no gateway") << "10.0.0.5" << "255.0.0.0" << "-" << "" << ok;
    QTest::newRow("incomplete address") << "?" << "255.255.255.0" << "-" << "" << QByteArray("ErIPAddr");
    // Zero, multicast and loopback addresses are refused as host addresses.
    QTest::newRow("zero address") << "0.0.0.0" << "255.255.255.0" << "-" << "" << QByteArray("ErIPAddr");
    QTest::newRow("multicast") << "224.0.0.9" << "255.255.255.0" << "-" << "" << QByteArray("ErIPAddr");
    QTest::newRow("loopback") << "127.0.0.2" << "255.0.0.0" << "-" << "" << QByteArray("ErIPAddr");
    // The mask must be a contiguous run of ones and may not be all ones.
    QTest::newRow("holes in mask") << "192.168.1.20" << "255.0.255.0" << "-" << "" << QByteArray("ErSubnetMask");
    QTest::newRow("all-ones mask") << "192.168.1.20" << "255.255.255.255" << "-" << ""
                                   << QByteArray("ErSubnetMask");
    // The network and broadcast addresses of the subnet are refused, such as .0 and .255 under
    // 255.255.255.0.
    QTest::newRow("network address") << "192.168.1.0" << "255.255.255.0" << "-" << "" << QByteArray("ErIPAddr");
    QTest::newRow("broadcast address") << "192.168.1.255" << "255.255.255.0" << "-" << ""
                                       << QByteArray("ErIPAddr");
    QTest::newRow("same as local") << "192.168.1.20" << "255.255.255.0" << "-" << "192.168.1.20"
                                   << QByteArray("ErIPSameAsLocahost");
    QTest::newRow("gateway elsewhere") << "192.168.1.20" << "255.255.255.0" << "192.168.2.1" << ""
                                       << QByteArray("ErDefaultGateway");
    QTest::newRow("gateway incomplete") << "192.168.1.20" << "255.255.255.0" << "?" << ""
                                        << QByteArray("ErDefaultGateway");
    QTest::newRow("gateway broadcast") << "192.168.1.20" << "255.255.255.0" << "192.168.1.255" << ""
                                       << QByteArray("ErDefaultGateway");
}

void TestValueRules::staticIp()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(QString, local);
    QFETCH(QByteArray, key);
    TStaticIpEntry e;
    // ? leaves Address empty to model a partly filled field.
    e.Address = ip == QLatin1String("?") ? std::nullopt : Addr(ip.toLatin1().constData());
    e.Netmask = Addr(mask.toLatin1().constData());
    // - marks the gateway as deliberately empty; ? leaves it unset without that mark, which must
    // fail as ErDefaultGateway.
    e.GatewayEmpty = gateway == QLatin1String("-");
    if (!e.GatewayEmpty && gateway != QLatin1String("?"))
        e.Gateway = Addr(gateway.toLatin1().constData());
    if (!local.isEmpty())
        e.LocalAddress = *Addr(local.toLatin1().constData());
    QCOMPARE(KeyOf(CheckStaticIp(e)), key);
}

void TestValueRules::hostCorrection_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("taken");
    QTest::newRow("broadcast of a /24") << "192.168.1.255" << "255.255.255.0" << "192.168.1.254";
    QTest::newRow("broadcast of a /16") << "172.16.255.255" << "255.255.0.0" << "172.16.255.254";
    QTest::newRow("host .255 of a /16") << "10.0.0.255" << "255.255.0.0" << "10.0.0.255";
    QTest::newRow("host .255 of a /8") << "10.1.2.255" << "255.0.0.0" << "10.1.2.255";
    QTest::newRow("broadcast of a /25 ends in .127") << "192.168.1.127" << "255.255.255.128" << "192.168.1.127";
    QTest::newRow("upper half of a /25") << "192.168.1.255" << "255.255.255.128" << "192.168.1.254";
    QTest::newRow("no mask") << "192.168.1.255" << "0.0.0.0" << "192.168.1.255";
    QTest::newRow("holes in the mask") << "192.168.1.255" << "255.0.255.0" << "192.168.1.255";
    QTest::newRow("an ordinary host") << "192.168.1.20" << "255.255.255.0" << "192.168.1.20";
}

void TestValueRules::hostCorrection()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, taken);
    QCOMPARE(CorrectedHostAddress(*Addr(ip.toLatin1().constData()), *Addr(mask.toLatin1().constData())),
             *Addr(taken.toLatin1().constData()));
}

// Length 0 selects 64-bit WEP, needing 5 ASCII characters or 10 hex digits, and 1 selects 128-bit,
// needing 13 or 26. A passphrase takes 8 to 63 ASCII characters or exactly 64 hex digits.
void TestValueRules::wirelessTexts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("key");
    const QByteArray ok;
    QTest::newRow("ssid") << "ssid" << "office" << 0 << ok;
    QTest::newRow("ssid empty") << "ssid" << "" << 0 << QByteArray("ER_Empty_SSID");
    QTest::newRow("ssid 32 bytes") << "ssid" << QString(32, QLatin1Char('s')) << 0 << ok;
    QTest::newRow("ssid 33 bytes") << "ssid" << QString(33, QLatin1Char('s')) << 0 << QByteArray("ER_Long_SSID");
    // Seventeen characters of U+00E9 take 34 bytes in UTF-8, beyond the 32-byte limit.
    QTest::newRow("ssid 17 two-byte characters") << "ssid" << QString(17, QChar(0xE9)) << 0
                                                 << QByteArray("ER_Long_SSID");
    QTest::newRow("wep64 text") << "wep" << "abcde" << 0 << ok;
    QTest::newRow("wep64 hex") << "wep" << "0123456789" << 0 << ok;
    QTest::newRow("wep64 bad hex") << "wep" << "012345678Z" << 0 << QByteArray("ER_WEP64Hex");
    QTest::newRow("wep64 short") << "wep" << "abcd" << 0 << QByteArray("ER_WEP64");
    // Five characters, but one is not ASCII, so it fails as ER_WEP64 rather than passing as five
    // characters.
    QTest::newRow("wep64 beyond ascii") << "wep" << QString::fromUtf8("abcd\xC3\xA9") << 0 << QByteArray("ER_WEP64");
    QTest::newRow("wep128 text") << "wep" << "abcdefghijklm" << 1 << ok;
    QTest::newRow("wep128 hex") << "wep" << "0123456789abcdef0123456789" << 1 << ok;
    QTest::newRow("wep128 bad hex") << "wep" << "0123456789abcdef012345678g" << 1 << QByteArray("ER_WEP128Hex");
    QTest::newRow("wep128 with 64-bit length") << "wep" << "abcde" << 1 << QByteArray("ER_WEP128");
    QTest::newRow("psk") << "psk" << "secret12" << 0 << ok;
    QTest::newRow("psk short") << "psk" << "secret1" << 0 << QByteArray("ER_PSKKey");
    QTest::newRow("psk beyond ascii") << "psk" << QString::fromUtf8("secret1\xC3\xA9") << 0 << QByteArray("ER_PSKKey");
    QTest::newRow("psk 63") << "psk" << QString(63, QLatin1Char('x')) << 0 << ok;
    QTest::newRow("psk 64 hex") << "psk" << QString(64, QLatin1Char('a')) << 0 << ok;
    QTest::newRow("psk 64 not hex") << "psk" << QString(64, QLatin1Char('x')) << 0 << QByteArray("ER_PSKKeyHex");
    QTest::newRow("psk 65") << "psk" << QString(65, QLatin1Char('a')) << 0 << QByteArray("ER_PSKKey");
}

void TestValueRules::wirelessTexts()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(QByteArray, key);
    std::optional<TValueFailure> f;
    // The SSID is checked as UTF-8 bytes, so its limit counts bytes, not characters.
    if (kind == QLatin1String("ssid"))
        f = CheckSsid(text.toUtf8());
    else if (kind == QLatin1String("wep"))
        f = CheckWepKey(text, length);
    else
        f = CheckPassphrase(text);
    QCOMPARE(KeyOf(f), key);
}

QTEST_GUILESS_MAIN(TestValueRules)
#include "tst_uvaluerules.moc"
