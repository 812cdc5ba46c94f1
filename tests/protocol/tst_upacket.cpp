/*
 * Unit tests for the packet layer: the fixed header (build, patch, parse), the bounds-checked byte
 * reader, and the TLV reader and writer, plus the tables that map type and opcode numbers to
 * names. Expected bytes are written as hex, so each test also fixes the wire layout: an 18-byte
 * header of magic, a version byte, MAC, opcode and a big-endian 16-bit length, followed by TLVs of
 * one type byte, one length byte and the value.
 */
#include "protocol/upacket.h"

#include <QTest>

namespace {
const std::uint8_t kMac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

// Builds only the header, with no payload, so the length field can claim bytes that are not there.
QByteArray Header(std::uint8_t opcode, std::uint16_t length)
{
    QByteArray b(HEADER_SIZE, '\0');
    BuildHeader(reinterpret_cast<std::uint8_t *>(b.data()), kMac, opcode, length);
    return b;
}

const std::uint8_t *U8(const QByteArray &b)
{
    return reinterpret_cast<const std::uint8_t *>(b.constData());
}
} // namespace

class TestPacket : public QObject
{
    Q_OBJECT
private slots:
    void headerBytes();
    void parseHeader_data();
    void parseHeader();
    void readerStaysInBounds();
    void tlvWalk_data();
    void tlvWalk();
    void tlvNumber();
    void writer();
    void names();
};

void TestPacket::headerBytes()
{
    // 101 is 0x0065, so the last two bytes are "00 65": the length is big-endian.
    QCOMPARE(Header(OP_LOGIN, 101).toHex(' '),
             QByteArray("53 57 50 31 32 33 34 35 02 00 1a 2b 3c 4d 5e 01 00 65"));
    QByteArray b = Header(OP_DISCOVER, 0);
    const std::uint8_t other[6] = {1, 2, 3, 4, 5, 6};
    SetHeaderMac(reinterpret_cast<std::uint8_t *>(b.data()), other);
    SetHeaderOpcodeLength(reinterpret_cast<std::uint8_t *>(b.data()), OP_SITE_SURVEY, 0x1234);
    // Index 9 skips magic and version, leaving the six MAC bytes, the opcode byte and the length
    // 0x1234 as "12 34".
    QCOMPARE(b.mid(9).toHex(), QByteArray("010203040506071234"));
}

void TestPacket::parseHeader_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("error");
    const QByteArray good = Header(OP_GET_CONFIG, 0x0203);
    QTest::newRow("ok") << good << int(HeaderError::None);
    QTest::newRow("17 bytes") << good.left(17) << int(HeaderError::Length);
    QTest::newRow("empty") << QByteArray() << int(HeaderError::Length);
    QByteArray magic = good;
    // Index 7 is the last magic byte, so this row checks that the whole magic is compared, not
    // just a prefix.
    magic[7] = '6';
    QTest::newRow("magic") << magic << int(HeaderError::Magic);
    QByteArray version = good;
    version[8] = 1;
    QTest::newRow("version") << version << int(HeaderError::Version);
    // Extra bytes after the header do not make parsing fail.
    QTest::newRow("longer datagram") << good + QByteArray(5, 'x') << int(HeaderError::None);
}

void TestPacket::parseHeader()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, error);
    PacketHeader h{};
    QCOMPARE(int(ParseHeader(U8(datagram), static_cast<std::size_t>(datagram.size()), h)), error);
    if (error == int(HeaderError::None)) {
        QCOMPARE(h.Opcode, OP_GET_CONFIG);
        QCOMPARE(h.Length, std::uint16_t(0x0203));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(h.Mac), 6), QByteArray(reinterpret_cast<const char *>(kMac), 6));
    }
}

void TestPacket::readerStaysInBounds()
{
    const QByteArray b = QByteArray::fromHex("0102030405");
    CPacketReader r(U8(b), 5);
    std::uint32_t v32 = 0xDEADBEEF;
    std::uint16_t v16 = 0;
    std::uint8_t v8 = 0;
    QVERIFY(r.ReadU16(v16));
    QCOMPARE(v16, std::uint16_t(0x0102));
    // Only 3 bytes remain after the 2-byte read, so ReadU32 fails, and the next two checks show
    // that a failed read leaves the output value and the offset as they were.
    QVERIFY(!r.ReadU32(v32));
    QCOMPARE(v32, 0xDEADBEEFu);
    QCOMPARE(r.Offset(), std::size_t(2));
    // Skip must fail rather than clamp: 4 > 3 remaining, while Skip(2) fits and leaves exactly one
    // byte.
    QVERIFY(!r.Skip(4));
    QVERIFY(r.Skip(2));
    QVERIFY(r.ReadU8(v8));
    QCOMPARE(v8, std::uint8_t(5));
    QVERIFY(!r.ReadU8(v8));
    QCOMPARE(r.Remaining(), std::size_t(0));
}

void TestPacket::tlvWalk_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("types");
    QTest::addColumn<bool>("truncated");
    QTest::newRow("empty") << QByteArray() << QByteArray() << false;
    // Fields are type 91 of length 1, then type 92 of length 2 holding 0x1770.
    QTest::newRow("two fields") << QByteArray::fromHex("910101 9202 1770") << QByteArray::fromHex("9192") << false;
    QTest::newRow("zero length") << QByteArray::fromHex("6b00") << QByteArray::fromHex("6b") << false;
    // A lone type byte with no length byte ends the walk without setting Truncated.
    QTest::newRow("trailing byte") << QByteArray::fromHex("910101 92") << QByteArray::fromHex("91") << false;
    // Type 50 claims 5 bytes but only 2 follow, so the walk stops after type 91 and sets
    // Truncated.
    QTest::newRow("runs past end") << QByteArray::fromHex("910101 5005 4142") << QByteArray::fromHex("91") << true;
    QTest::newRow("length 255 of 2") << QByteArray::fromHex("50ff") << QByteArray() << true;
}

void TestPacket::tlvWalk()
{
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, types);
    QFETCH(bool, truncated);
    CTlvReader reader(U8(payload), static_cast<std::size_t>(payload.size()));
    QByteArray seen;
    TlvField f;
    while (reader.Next(f)) {
        seen.append(static_cast<char>(f.Type));
        // Every value returned must lie inside the payload, even when a later field is truncated.
        QVERIFY(f.Value + f.Length <= U8(payload) + payload.size());
    }
    QCOMPARE(seen.toHex(), types.toHex());
    QCOMPARE(reader.Truncated(), truncated);
    QCOMPARE(reader.Count(), int(types.size()));
    // After the end or a truncation, Next keeps returning false.
    QVERIFY(!reader.Next(f));
}

void TestPacket::tlvNumber()
{
    const QByteArray payload = QByteArray::fromHex("9604 00000003 9201 17");
    CTlvReader reader(U8(payload), static_cast<std::size_t>(payload.size()));
    TlvField f;
    std::uint32_t v = 0;
    QVERIFY(reader.Next(f));
    // Number succeeds only when the field length equals the asked width; 00000003 is read
    // big-endian as 3.
    QVERIFY(f.Number(4, v));
    QCOMPARE(v, 3u);
    QVERIFY(reader.Next(f));
    QVERIFY(!f.Number(2, v)); // a PORT of one byte is not a port
    QVERIFY(f.Number(1, v));
    QCOMPARE(v, 0x17u);
}

void TestPacket::writer()
{
    std::uint8_t buf[300] = {};
    CTlvWriter w(buf, sizeof buf);
    QVERIFY(w.AddU8(Tlv::CONFIG_QUERY, 0));
    // 6000 is 0x1770, so this writes "92 02 17 70".
    QVERIFY(w.AddU16(Tlv::PORT, 6000));
    QVERIFY(w.AddU32(Tlv::LAN_IP, 0xC0A80A64));
    QVERIFY(w.AddEmpty(Tlv::WL_WPS_PBC));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(buf), static_cast<qsizetype>(w.Length())).toHex(),
             QByteArray("930100920217703104c0a80a646b00"));
    const QByteArray big(300, 'k');
    std::uint8_t big_buf[600] = {};
    CTlvWriter w2(big_buf, sizeof big_buf);
    // A 300-byte value is cut to 255, the most a one-byte length holds: 2 header bytes + 255 =
    // 257.
    QVERIFY(w2.AddBytes(Tlv::WL_WEPKEY, big.constData(), static_cast<std::size_t>(big.size())));
    QCOMPARE(w2.Length(), std::size_t(257));
    QCOMPARE(big_buf[1], std::uint8_t(255));

    std::uint8_t tiny[4] = {};
    CTlvWriter w3(tiny, sizeof tiny);
    QVERIFY(w3.AddU16(Tlv::PORT, 1));
    // AddU16 filled all 4 bytes (2 + 2), so a 3-byte field no longer fits and nothing is written.
    QVERIFY(!w3.AddU8(Tlv::RESULT, 1));
    QVERIFY(!w3.AddEmpty(Tlv::RESULT)); // once failed, the writer stays failed
    QCOMPARE(w3.Length(), std::size_t(4));
}

void TestPacket::names()
{
    QCOMPARE(TlvName(Tlv::WL_SSID), "WL_SSID");
    QCOMPARE(TlvName(Tlv::DEVICE_MODE), "DEVICE_MODE");
    QCOMPARE(TlvName(Tlv::TLVTYPE_OTHER_WPS_STATUS), "TLVTYPE_OTHER_WPS_STATUS");
    // Numbers with no table entry yield nullptr rather than a placeholder name.
    QVERIFY(TlvName(0x94) == nullptr);
    QVERIFY(TlvName(0xFF) == nullptr);
    QCOMPARE(FindTlvType(Tlv::PORT)->width, std::uint8_t(2));
    QCOMPARE(OpcodeName(OP_STATION_SET_CONFIG), "OP_STATION_SET_CONFIG");
    QVERIFY(OpcodeName(5) == nullptr);
    QVERIFY(OpcodeName(10) == nullptr);
    // The lookup is a binary search: every type must be found by its number.
    for (int t = 0; t < 256; ++t)
        if (const TlvTypeInfo *info = FindTlvType(static_cast<std::uint8_t>(t)))
            QCOMPARE(int(info->type), t);
    // The last checked type must be reachable too, so an entry at the table's edge is not skipped
    // by the search.
    QVERIFY(FindTlvType(Tlv::WL_WPS_PIN) != nullptr);
}

// Runs the tests without a QApplication; the moc include below supplies the Q_OBJECT code for a
// class defined in a .cpp file.
QTEST_APPLESS_MAIN(TestPacket)
#include "tst_upacket.moc"
