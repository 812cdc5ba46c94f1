/*
 * Checks the small helpers: MAC formatting, hex and printable-ASCII tests, and conversion between
 * a network name's raw bytes and its shown text. It also covers caption padding, integer-list
 * parsing into a fixed array, and a wait that keeps events running. Most are data-driven, with
 * each _data slot listing rows that the matching slot fetches one at a time.
 */
#include "app/uutility.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using IntList = QList<int>;

class TestUtility : public QObject
{
    Q_OBJECT
private slots:
    void formatMac()
    {
        const std::uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
        // Each byte becomes two upper-case hex digits with its leading zero kept, joined by
        // colons.
        QCOMPARE(FormatMAC(mac), QStringLiteral("00:1A:2B:3C:4D:5E"));
        const std::uint8_t high[6] = {0xFF, 0xFE, 0x0A, 0xB0, 0x01, 0x10};
        QCOMPARE(FormatMAC(high), QStringLiteral("FF:FE:0A:B0:01:10"));
    }

    void isHexText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hex");
        // An empty text counts as hex. Only ASCII digits and the letters a to f in either case
        // qualify, so a fullwidth digit fails.
        QTest::newRow("empty") << "" << true;
        QTest::newRow("12ab") << "12ab" << true;
        QTest::newRow("upper") << "DEADBEEF" << true;
        QTest::newRow("12g4") << "12g4" << false;
        QTest::newRow("blank") << "12 4" << false;
        QTest::newRow("fullwidth digit") << QString(QChar(0xFF11)) << false;
    }
    void isHexText()
    {
        QFETCH(QString, text);
        QFETCH(bool, hex);
        QCOMPARE(IsHexText(text), hex);
    }

    void isPrintableAscii_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ascii");
        QTest::newRow("empty") << "" << true;
        // Blank through tilde pass; tab, NUL, DEL and anything beyond ASCII fail; empty passes.
        QTest::newRow("blank to tilde") << " 0aZ~!" << true;
        QTest::newRow("e acute") << QStringLiteral("caf\u00E9") << false;
        QTest::newRow("tab") << "a\tb" << false;
        QTest::newRow("delete") << QStringLiteral("ab\u007F") << false;
        QTest::newRow("nul") << QString(QChar(0)) << false;
    }
    void isPrintableAscii()
    {
        QFETCH(QString, text);
        QFETCH(bool, ascii);
        QCOMPARE(IsPrintableAscii(text), ascii);
    }

    // A network name's bytes, what it shows, and what a box left unchanged
    // gives back.
    void ssidText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("kept");
        // Fifteen two-byte sequences, then the first two bytes of a three-byte one: 32 bytes that
        // are not valid UTF-8 as a whole, so every byte shows as its own Latin-1 character.
        const QByteArray cut = QByteArray("\xC3\xA9").repeated(15) + "\xE2\x82";
        QTest::newRow("ascii") << QByteArray("home") << "home" << QByteArray("home");
        QTest::newRow("utf-8") << QByteArray("caf\xC3\xA9") << QStringLiteral("caf\u00E9")
                               << QByteArray("caf\xC3\xA9");
        QTest::newRow("not utf-8") << QByteArray("caf\xE9") << QStringLiteral("caf\u00E9") << QByteArray("caf\xE9");
        QTest::newRow("empty") << QByteArray() << "" << QByteArray();
        QTest::newRow("32 bytes, last sequence cut")
            << cut << QStringLiteral("\u00C3\u00A9").repeated(15) + QStringLiteral("\u00E2\u0082") << cut;
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QStringLiteral("\u00C0\u00AF")
                                        << QByteArray("\xC0\xAF");
        // A NUL ends the name: the text and the bytes given back stop before it. The next row
        // shows the Latin-1 fallback being judged on the bytes before the NUL.
        QTest::newRow("nul inside") << QByteArray("ab\0cd", 5) << "ab" << QByteArray("ab");
        QTest::newRow("nul after a byte that is not utf-8")
            << QByteArray("\xE9\0\xC3\xA9", 4) << QStringLiteral("\u00E9") << QByteArray("\xE9");
    }
    void ssidText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QByteArray, kept);
        QCOMPARE(SsidText(bytes), text);
        // Handing back the text unchanged must return the stored bytes, even when they are not
        // UTF-8.
        QCOMPARE(SsidBytes(text, bytes), kept);
    }

    // Once the text differs from what the source bytes show, the result is the text's UTF-8. So an
    // added s turns the single byte E9 into two bytes, and emptying the box gives empty bytes.
    void ssidBytesOfAnEditedName_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("letter added") << QStringLiteral("caf\u00E9s") << QByteArray("caf\xE9")
                                      << QByteArray("caf\xC3\xA9s");
        QTest::newRow("typed into an empty box") << QStringLiteral("caf\u00E9") << QByteArray()
                                                 << QByteArray("caf\xC3\xA9");
        QTest::newRow("emptied") << "" << QByteArray("caf\xE9") << QByteArray("");
    }
    void ssidBytesOfAnEditedName()
    {
        QFETCH(QString, shown);
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, bytes);
        QCOMPARE(SsidBytes(shown, source), bytes);
    }

    void padCaption_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // One blank is added on each side that lacks one; empty text and a single blank stay as
        // they are.
        QTest::newRow("word") << "Welcome" << " Welcome ";
        QTest::newRow("already padded") << " Welcome " << " Welcome ";
        QTest::newRow("left only") << " Welcome" << " Welcome ";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("one space") << " " << " ";
    }
    void padCaption()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        PadCaption(in);
        QCOMPARE(in, out);
    }

    // Returns how many integers were found but stores at most the given capacity, here 4. Quoted
    // items are unquoted, so "2 0" is not an integer and is skipped, and $ or 0x mark hex.
    void parseIntList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<IntList>("stored");
        QTest::newRow("two") << "10,20" << 2 << IntList{10, 20};
        QTest::newRow("non-integer skipped") << "10, x, 20" << 2 << IntList{10, 20};
        QTest::newRow("blanks separate") << "10 20\t30" << 3 << IntList{10, 20, 30};
        QTest::newRow("five, four kept") << "1,2,3,4,5" << 5 << IntList{1, 2, 3, 4};
        QTest::newRow("quoted items") << "\"10\",\"2 0\",\"30\"" << 2 << IntList{10, 30};
        QTest::newRow("doubled quote") << "\"1\"\"\",7" << 1 << IntList{7};
        QTest::newRow("hex") << "$1F,0x1f,-5" << 3 << IntList{31, 31, -5};
        QTest::newRow("empty items") << ",,3,,4," << 2 << IntList{3, 4};
        QTest::newRow("empty") << "" << 0 << IntList{};
        QTest::newRow("unterminated quote") << "\"12" << 1 << IntList{12};
    }
    void parseIntList()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(IntList, stored);
        // -99 marks slots never written, so rows with fewer than four integers show which slots
        // stayed untouched.
        std::int32_t out[4] = {-99, -99, -99, -99};
        QCOMPARE(ParseIntList(text, out, 4), count);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(out[i], i < stored.size() ? stored[i] : -99);
    }

    void waitPumpingKeepsEventsRunning()
    {
        QElapsedTimer t;
        t.start();
        // A zero wait returns true at once. The 60 ms wait must run the 10 ms timer, showing that
        // events are processed while waiting, and at least 55 ms must pass.
        QVERIFY(WaitPumping(0));
        bool fired = false;
        QTimer::singleShot(10, this, [&] { fired = true; });
        QVERIFY(WaitPumping(60));
        QVERIFY(fired);
        QVERIFY(t.elapsed() >= 55);
    }
};

QTEST_GUILESS_MAIN(TestUtility)
#include "tst_uutility.moc"
