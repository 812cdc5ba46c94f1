#include "protocol/urc4encry.h"

#include <QTest>

class TestRc4 : public QObject
{
    Q_OBJECT
private slots:
    void publishedVectors_data();
    void publishedVectors();
    void stateContinuesAcrossCalls();
    void freshStatePerCall();
    void emptyKeySelectsDefault();
};

static QByteArray Crypt(const QByteArray &key, QByteArray data)
{
    rc4_crypt(reinterpret_cast<const std::uint8_t *>(key.constData()), static_cast<int>(key.size()),
              reinterpret_cast<std::uint8_t *>(data.data()), static_cast<int>(data.size()));
    return data;
}

void TestRc4::publishedVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    QTest::newRow("Key") << QByteArray("Key") << QByteArray("Plaintext")
                         << QByteArray::fromHex("BBF316E8D940AF0AD3");
    QTest::newRow("Wiki") << QByteArray("Wiki") << QByteArray("pedia") << QByteArray::fromHex("1021BF0420");
    QTest::newRow("Secret") << QByteArray("Secret") << QByteArray("Attack at dawn")
                            << QByteArray::fromHex("45A01F645FC35B383552544B9BF5");
    // RFC 6229, 40-bit key, keystream bytes 0 to 31 (zero plaintext).
    QTest::newRow("rfc6229-40") << QByteArray::fromHex("0102030405") << QByteArray(32, '\0')
                                << QByteArray::fromHex("b2396305f03dc027ccc3524a0a1118a8"
                                                       "6982944f18fc82d589c403a47a0d0919");
}

void TestRc4::publishedVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    QCOMPARE(Crypt(key, plain), cipher);
    QCOMPARE(Crypt(key, cipher), plain);
}

void TestRc4::stateContinuesAcrossCalls()
{
    const QByteArray key = QByteArray::fromHex("0102030405");
    QByteArray data(32, '\0');
    CRc4State state(reinterpret_cast<const std::uint8_t *>(key.constData()), key.size());
    state.Crypt(reinterpret_cast<std::uint8_t *>(data.data()), 7);
    state.Crypt(reinterpret_cast<std::uint8_t *>(data.data()) + 7, 25);
    QCOMPARE(data, Crypt(key, QByteArray(32, '\0')));
}

void TestRc4::freshStatePerCall()
{
    const QByteArray payload("\x93\x01\x00", 3);
    QCOMPARE(Crypt("secret", payload), Crypt("secret", payload));
}

void TestRc4::emptyKeySelectsDefault()
{
    const QByteArray payload("some payload bytes");
    const QByteArray withDefault = Crypt(RC4_DEFAULT_KEY, payload);
    QCOMPARE(RC4_DEFAULT_KEY_LENGTH, 20);
    QCOMPARE(Crypt(QByteArray(), payload), withDefault);
    QByteArray data = payload;
    rc4_crypt(nullptr, -1, reinterpret_cast<std::uint8_t *>(data.data()), static_cast<int>(data.size()));
    QCOMPARE(data, withDefault);
    QVERIFY(withDefault != payload);
}

QTEST_APPLESS_MAIN(TestRc4)
#include "tst_urc4encry.moc"
