/*
 * Checks TThreadIni, an INI reader, on files written byte for byte. It covers string lookup across
 * encodings, line endings, section and key rules, quoting, length limits and damaged input, then
 * integer and boolean conversion. Later cases rewrite the file under a live reader to show that
 * every read sees the current contents. They also show that a lock lets its own thread read again
 * while another thread waits until Unlock.
 */
#include "app/uthreadini.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

QString U(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// Prefixes the byte order mark and writes each UTF-16 code unit in the chosen order, so 'A'
// little-endian becomes FF FE 41 00; unpaired surrogates pass through unchanged.
QByteArray Utf16(const QString &s, bool little)
{
    QByteArray out(little ? "\xFF\xFE" : "\xFE\xFF", 2);
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (little)
            out.append(char(u & 0xFF)).append(char(u >> 8));
        else
            out.append(char(u >> 8)).append(char(u & 0xFF));
    }
    return out;
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString Path() const { return m_dir.filePath(QStringLiteral("test.ini")); }
    // Truncates so a shorter text leaves no tail of the previous file; the QFile closes at the end
    // of the function, before any reader is built.
    void Write(const QByteArray &bytes)
    {
        QFile f(Path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private slots:
    void readString_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("def");
        QTest::addColumn<QString>("expected");

        const QByteArray basic = "[Product]\r\nShortName=ABC-1\r\n";
        QTest::newRow("plain value") << basic << "Product" << "ShortName" << "d" << "ABC-1";
        QTest::newRow("missing key gives default") << basic << "Product" << "AppTitle" << "d" << "d";
        QTest::newRow("missing section") << basic << "Setting" << "ShortName" << "d" << "d";
        // Trailing blanks are cut from the default as well; leading ones are kept.
        QTest::newRow("default loses trailing spaces") << basic << "X" << "Y" << "  spaced  " << "  spaced";
        // Section and key names are trimmed and compared without regard to case.
        QTest::newRow("names trimmed and case-blind") << basic << "  product " << " SHORTNAME " << "d" << "ABC-1";

        // Encodings (rule 2).
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF[S]\nk=caf\xC3\xA9\n") << "S" << "k" << "" << U(u"caf\u00E9");
        QTest::newRow("utf-16 le bom") << Utf16(U(u"[S]\r\nk=\u4E2D\u6587\r\n"), true) << "S" << "k" << "" << U(u"\u4E2D\u6587");
        QTest::newRow("utf-16 be bom") << Utf16(U(u"[S]\nk=\u00E9t\u00E9\n"), false) << "S" << "k" << "" << U(u"\u00E9t\u00E9");
        // Valid UTF-8 is recognised without a byte order mark; the next row shows bytes that are
        // not valid UTF-8 being read as Windows-1252.
        QTest::newRow("utf-8 without bom") << QByteArray("[S]\nk=\xE2\x80\x9Cq\xE2\x80\x9D\n") << "S" << "k" << "" << U(u"\u201Cq\u201D");
        QTest::newRow("windows-1252") << QByteArray("[S]\nk=\x93quoted\x94 \x80\n") << "S" << "k" << "" << U(u"\u201Cquoted\u201D \u20AC");

        // Lines (rule 3) and sections (rule 4).
        QTest::newRow("lf only, blanks, tabs") << QByteArray("\n\n  [S]  \n\t k = v \t\n") << "S" << "k" << "" << "v";
        // The section name runs to the last closing bracket. The next row shows that blanks inside
        // the brackets are kept, so [ S ] is not found by S.
        QTest::newRow("section name up to last bracket") << QByteArray("[a]b]\nk=1\n") << "a]b" << "k" << "" << "1";
        QTest::newRow("section name not trimmed") << QByteArray("[ S ]\nk=1\n") << "S" << "k" << "d" << "d";
        // A line opening with a bracket but lacking a closing one is read as a key line whose key
        // is [x.
        QTest::newRow("bracket without close is a key") << QByteArray("[S]\n[x=1\n") << "S" << "[x" << "" << "1";

        // Keys (rule 5).
        QTest::newRow("value keeps inner blanks") << QByteArray("[S]\nk = a  b\n") << "S" << "k" << "" << "a  b";
        QTest::newRow("value may hold =") << QByteArray("[S]\nk=a=b\n") << "S" << "k" << "" << "a=b";
        QTest::newRow("empty value is not default") << QByteArray("[S]\nk=\n") << "S" << "k" << "d" << "";
        // A line without = defines no key, and a line starting with ; is never matched even when
        // asked for by that name.
        QTest::newRow("key without =") << QByteArray("[S]\nk\n") << "S" << "k" << "d" << "d";
        QTest::newRow("comment never matches") << QByteArray("[S]\n;k=1\n") << "S" << ";k" << "d" << "d";
        QTest::newRow("keys before first section") << QByteArray("k=1\n[S]\n") << "S" << "k" << "d" << "d";

        // First wins (rule 6).
        QTest::newRow("first key wins") << QByteArray("[S]\nk=1\nK=2\n") << "S" << "k" << "" << "1";
        QTest::newRow("first section only") << QByteArray("[S]\na=1\n[T]\n[s]\nb=2\n") << "S" << "b" << "d" << "d";

        // Quotes and length (rule 7).
        QTest::newRow("double quotes") << QByteArray("[S]\nk=\" padded \"\n") << "S" << "k" << "" << " padded ";
        QTest::newRow("single quotes") << QByteArray("[S]\nk='x'\n") << "S" << "k" << "" << "x";
        QTest::newRow("mixed quotes stay") << QByteArray("[S]\nk='x\"\n") << "S" << "k" << "" << "'x\"";
        QTest::newRow("lone quote stays") << QByteArray("[S]\nk=\"\n") << "S" << "k" << "" << "\"";
        // Values are cut to 2047 characters.
        QTest::newRow("value cut at 2047") << QByteArray("[S]\nk=" + QByteArray(5000, 'v') + "\n") << "S" << "k" << "" << QString(2047, u'v');

        // Bad input.
        QTest::newRow("nul bytes") << QByteArray("[S]\nk=a\0b\n", 10) << "S" << "k" << "" << QString::fromLatin1("a\0b", 3);
        QTest::newRow("binary") << QByteArray("\x00\xFF\x13[S\x01\n\xFE\xFE", 9) << "S" << "k" << "d" << "d";
        // An odd trailing byte after UTF-16 text is dropped, and a lone high surrogate at the end
        // survives in the value.
        QTest::newRow("utf-16 odd length") << Utf16(U(u"[S]\nk=v"), true) + 'x' << "S" << "k" << "" << "v";
        QTest::newRow("broken utf-16 surrogate") << Utf16(U(u"[S]\nk=v") + QChar(0xD800), true) << "S" << "k" << "" << U(u"v\xD800");
    }
    void readString()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, def);
        QFETCH(QString, expected);
        Write(file);
        TThreadIni ini(Path());
        QCOMPARE(ini.ReadString(section, key, def), expected);
    }

    // Values accept an optional sign, decimal digits or hex after 0x, 0X or $, and surrounding
    // quotes. Any value that does not parse whole, including a bare prefix or an inner blank,
    // gives the default.
    void readInteger_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("def");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << QByteArray("42") << -1 << 42;
        QTest::newRow("negative") << QByteArray("-42") << -1 << -42;
        QTest::newRow("plus") << QByteArray("+7") << -1 << 7;
        QTest::newRow("0x") << QByteArray("0x1f") << -1 << 31;
        QTest::newRow("0X") << QByteArray("0X1F") << -1 << 31;
        QTest::newRow("dollar") << QByteArray("$1F") << -1 << 31;
        // Hex takes the 32-bit pattern, so FFFFFFFF reads as -1. Decimal beyond the int range
        // gives the default, yet -2147483648 itself is accepted.
        QTest::newRow("hex all ones") << QByteArray("$FFFFFFFF") << 0 << -1;
        QTest::newRow("quoted") << QByteArray("\"12\"") << -1 << 12;
        QTest::newRow("trailing junk") << QByteArray("12abc") << -1 << -1;
        QTest::newRow("text") << QByteArray("x") << -1 << -1;
        QTest::newRow("empty") << QByteArray("") << -1 << -1;
        QTest::newRow("bare prefix") << QByteArray("0x") << -1 << -1;
        QTest::newRow("overflow") << QByteArray("2147483648") << -1 << -1;
        QTest::newRow("min") << QByteArray("-2147483648") << 0 << int(0x80000000);
        QTest::newRow("inner blank") << QByteArray("1 2") << -1 << -1;
    }
    void readInteger()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, def);
        QFETCH(int, expected);
        Write("[S]\nk=" + value + "\n");
        TThreadIni ini(Path());
        QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), def), expected);
    }

    void readBool_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("def");
        QTest::addColumn<bool>("expected");
        // Numbers convert with nonzero meaning true, as 2 shows; text that is not a number and a
        // missing key keep the default.
        QTest::newRow("1") << QByteArray("k=1") << false << true;
        QTest::newRow("0") << QByteArray("k=0") << true << false;
        QTest::newRow("x keeps false") << QByteArray("k=x") << false << false;
        QTest::newRow("x keeps true") << QByteArray("k=x") << true << true;
        QTest::newRow("2 is true") << QByteArray("k=2") << false << true;
        QTest::newRow("missing") << QByteArray("j=1") << true << true;
    }
    void readBool()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, def);
        QFETCH(bool, expected);
        Write("[S]\n" + value + "\n");
        TThreadIni ini(Path());
        QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("k"), def), expected);
    }

    void missingFileGivesDefaults()
    {
        // A missing file yields the defaults, trimmed like any default, so dflt with its trailing
        // blank returns as dflt.
        TThreadIni ini(m_dir.filePath(QStringLiteral("absent.ini")));
        QCOMPARE(ini.ReadString("S", "k", "dflt "), QStringLiteral("dflt"));
        QCOMPARE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("k"), true), true);
    }

    void everyReadSeesTheFileAsItIsNow()
    {
        // Same size, written at once: the reader must not serve the old text.
        Write("[S]\nk=1\n");
        TThreadIni ini(Path());
        QCOMPARE(ini.ReadString("S", "k", ""), QStringLiteral("1"));
        Write("[S]\nk=2\n");
        QCOMPARE(ini.ReadString("S", "k", ""), QStringLiteral("2"));
        // Rewritten again and again at once, same size (where time stamps
        // are coarse, often with the same stamps too): a parse kept because
        // the size or the stamps look the same would show an old value.
        for (int i = 0; i < 50; ++i) {
            // i % 3 cycles 0, 1, 2, so each write differs from the one before while the file keeps
            // the same size; the second read checks that a repeated read of unchanged content
            // gives the same value.
            const QByteArray value = QByteArray::number(i % 3);
            Write("[S]\nk=" + value + "\n");
            QCOMPARE(ini.ReadString("S", "k", ""), QString::fromLatin1(value));
            QCOMPARE(ini.ReadString("S", "k", ""), QString::fromLatin1(value));
        }
        QFile::remove(Path());
        QCOMPARE(ini.ReadString("S", "k", "gone"), QStringLiteral("gone"));
        Write("[S]\nk=2\n");
        QCOMPARE(ini.ReadString("S", "k", ""), QStringLiteral("2"));
    }

    void lockedThreadMayRead()
    {
        Write("[S]\nk=v\n");
        TThreadIni ini(Path());
        // Held until the end of the test; reading through it and directly on the same thread both
        // succeed.
        TIniLock lock(ini);
        QCOMPARE(lock->ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("v"));
        QCOMPARE(ini.ReadString("S", "k", ""), QStringLiteral("v")); // re-entrant, no deadlock
    }

    void lockKeepsOtherThreadsOut()
    {
        Write("[S]\nk=v\n");
        TThreadIni ini(Path());
        ini.Lock();
        std::atomic<bool> done{false};
        std::unique_ptr<QThread> t(QThread::create([&] {
            ini.ReadString("S", "k", "");
            done = true;
        }));
        t->start();
        // After 100 ms the reader must still be blocked on the lock; after Unlock it gets up to 5
        // s to finish.
        QTest::qWait(100);
        QVERIFY(!done);
        ini.Unlock();
        QVERIFY(t->wait(5000));
        QVERIFY(done);
    }

    void hugeFileWithManySections()
    {
        QByteArray big;
        // Reserved ahead so the 100,000 small sections and the 48 MiB value append without
        // repeated reallocation. The test then finds the last small section and expects the long
        // value cut to 2047 characters.
        big.reserve(50 * 1024 * 1024);
        for (int i = 0; i < 100000; ++i)
            big += "[Sec" + QByteArray::number(i) + "]\nk=" + QByteArray::number(i) + "\n";
        big += "[Long]\nk=" + QByteArray(48 * 1024 * 1024, 'z') + "\n";
        Write(big);
        TThreadIni ini(Path());
        QCOMPARE(ini.ReadString("Sec99999", "k", ""), QStringLiteral("99999"));
        QCOMPARE(ini.ReadString("Long", "k", "").size(), 2047);
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_uinifile.moc"
