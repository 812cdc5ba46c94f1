#include "platform/uipv4text.h"

#include <QTest>

class TestIPv4Text : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void format_data();
    void format();
};

void TestIPv4Text::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint32>("address");

    QTest::newRow("dotted") << "192.168.1.254" << true << 0xC0A801FEu;
    QTest::newRow("zero") << "0.0.0.0" << true << 0u;
    QTest::newRow("all ones") << "255.255.255.255" << true << 0xFFFFFFFFu;
    QTest::newRow("empty") << "" << false << 0u;
    QTest::newRow("three parts") << "1.2.3" << false << 0u;
    QTest::newRow("five parts") << "1.2.3.4.5" << false << 0u;
    QTest::newRow("one number") << "3232235774" << false << 0u;
    QTest::newRow("part above 255") << "192.168.1.256" << false << 0u;
    // Octal would make .010 the eighth host.
    QTest::newRow("leading zero") << "192.168.1.010" << false << 0u;
    QTest::newRow("hex") << "0xC0.168.1.1" << false << 0u;
    QTest::newRow("space before") << " 10.0.0.1" << false << 0u;
    QTest::newRow("space after") << "10.0.0.1 " << false << 0u;
    QTest::newRow("empty part") << "10..0.1" << false << 0u;
    QTest::newRow("trailing dot") << "10.0.0.1." << false << 0u;
    QTest::newRow("sign") << "10.0.0.+1" << false << 0u;
    QTest::newRow("IPv6") << "::1" << false << 0u;
    QTest::newRow("IPv4 in IPv6") << "::ffff:10.0.0.1" << false << 0u;
    QTest::newRow("NUL then text") << QStringLiteral("10.0.0.1") + QChar(u'\0') + QStringLiteral("junk") << false << 0u;
    QTest::newRow("digits beyond ASCII") << QStringLiteral("10.0.0.\u0661") << false << 0u;
    QTest::newRow("long") << QString(64, QLatin1Char('1')) << false << 0u;
}

void TestIPv4Text::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(quint32, address);
    const std::optional<std::uint32_t> got = CIPv4Text::Parse(text);
    QCOMPARE(got.has_value(), ok);
    if (ok)
        QCOMPARE(*got, address);
}

void TestIPv4Text::format_data()
{
    QTest::addColumn<quint32>("address");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0u << "0.0.0.0";
    QTest::newRow("host order") << 0xC0A801FEu << "192.168.1.254";
    QTest::newRow("all ones") << 0xFFFFFFFFu << "255.255.255.255";
    QTest::newRow("netmask") << 0xFFFF8000u << "255.255.128.0";
}

void TestIPv4Text::format()
{
    QFETCH(quint32, address);
    QFETCH(QString, text);
    QCOMPARE(CIPv4Text::Format(address), text);
    QCOMPARE(CIPv4Text::Parse(text), std::optional<std::uint32_t>(address));
}

QTEST_GUILESS_MAIN(TestIPv4Text)
#include "tst_uipv4text.moc"
