#include "launcher/urtfreader.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// The shown text with paragraph breaks as "\n", and the characters shown
// bold, italic and underlined, each in document order.
struct Shown
{
    QString text, bold, italic, underline;
};

Shown Read(const QByteArray &rtf)
{
    QTextDocument doc;
    CRtfReader::Read(rtf, doc);
    Shown s;
    s.text = doc.toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat fmt = f.charFormat();
            if (fmt.fontWeight() >= QFont::Bold)
                s.bold += f.text();
            if (fmt.fontItalic())
                s.italic += f.text();
            if (fmt.fontUnderline())
                s.underline += f.text();
        }
    }
    return s;
}

QString S(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

class TestRtfReader : public QObject
{
    Q_OBJECT

private slots:
    void documents_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bold");
        QTest::addColumn<QString>("italic");
        QTest::addColumn<QString>("underline");
        const QString none;

        QTest::newRow("plain") << QByteArray(R"({\rtf1 Hello world})") << S(u"Hello world") << none << none << none;
        QTest::newRow("breaks") << QByteArray(R"({\rtf1 a\par b\line c\tab d})")
                                << S(u"a\nb\u2028c\td") << none << none << none;
        QTest::newRow("raw line ends ignored") << QByteArray("{\\rtf1 a\r\nb\\\nc}") << S(u"ab\nc") << none << none << none;
        QTest::newRow("character formats")
            << QByteArray(R"({\rtf1 x{\b bold}y\i it\i0 z\ul u\ulnone w\b1 B\b0 v})")
            << S(u"xboldyitzuwBv") << S(u"boldB") << S(u"it") << S(u"u");
        QTest::newRow("plain resets") << QByteArray(R"({\rtf1\b\i\ul a\plain b})") << S(u"ab") << S(u"a")
                                      << S(u"a") << S(u"a");
        QTest::newRow("nested groups restore") << QByteArray(R"({\rtf1 a{b{\b c{\i d}}e}f})") << S(u"abcdef")
                                               << S(u"cd") << S(u"d") << none;
        QTest::newRow("symbols") << QByteArray(R"({\rtf1 \\\{\}\~x\-y\_z})") << S(u"\\{}\u00A0xy\u2011z") << none
                                 << none << none;
        QTest::newRow("typographic words")
            << QByteArray(R"({\rtf1 \ldblquote q\rdblquote\emdash\bullet})") << S(u"\u201Cq\u201D\u2014\u2022")
            << none << none << none;
        QTest::newRow("windows-1252 escapes") << QByteArray(R"({\rtf1\ansi\ansicpg1252 caf\'e9 \'93q\'94})")
                                              << S(u"caf\u00E9 \u201Cq\u201D") << none << none << none;
        QTest::newRow("big5 document code page") << QByteArray(R"({\rtf1\ansi\ansicpg950 \'a4\'a4\'a4\'e5})")
                                                 << S(u"\u4E2D\u6587") << none << none << none;
        QTest::newRow("big5 font charset")
            << QByteArray(R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Arial;}{\f1\fnil\fcharset136 PMingLiU;}})"
                          R"(A{\f1 \'a4\'a4}\'e9})")
            << S(u"A\u4E2D\u00E9") << none << none << none;
        QTest::newRow("gb2312 font charset, raw bytes")
            << QByteArray("{\\rtf1{\\fonttbl{\\f2\\fcharset134 SimSun;}}\\f2 \xd6\xd0}") << S(u"\u4E2D") << none
            << none << none;
        QTest::newRow("unicode with fallback") << QByteArray(R"({\rtf1 \u8364?x})") << S(u"\u20ACx") << none << none
                                               << none;
        QTest::newRow("unicode, two fallback bytes") << QByteArray(R"({\rtf1\uc2 \u20013\'a4\'a4x})") << S(u"\u4E2Dx")
                                                     << none << none << none;
        QTest::newRow("unicode, no fallback") << QByteArray(R"({\rtf1\uc0 \u20013 x})") << S(u"\u4E2Dx") << none
                                              << none << none;
        QTest::newRow("uc is scoped to its group") << QByteArray(R"({\rtf1{\uc2 \u65 ab}\u66 cd})") << S(u"ABd")
                                                   << none << none << none;
        QTest::newRow("fallback ends at a brace") << QByteArray(R"({\rtf1\uc3 \u65 a{b}})") << S(u"Ab") << none
                                                  << none << none;
        QTest::newRow("negative unicode, surrogate pair") << QByteArray(R"({\rtf1 \u-10179?\u-8704?!})")
                                                          << S(u"\U0001F600!") << none << none << none;
        QTest::newRow("lone surrogate") << QByteArray(R"({\rtf1 \u-10179?x})") << S(u"\uFFFDx") << none << none
                                        << none;
        QTest::newRow("unicode out of range") << QByteArray(R"({\rtf1 \u99999999999999?z})") << S(u"\uFFFDz")
                                              << none << none << none;
        QTest::newRow("skipped destinations")
            << QByteArray(R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red0\green0\blue0;}{\stylesheet{\s0 Normal;}})"
                          R"({\info{\title T}{\author A}}{\*\generator Gen;}{\pict\wmetafile8 0102ab}{\*\foo x}Body})")
            << S(u"Body") << none << none << none;
        QTest::newRow("line end escaped in a skipped group")
            << QByteArray("{\\rtf1{\\info{\\title A\\\nB}{\\*\\company C\\\r\nD}}Body\\\nnext}")
            << S(u"Body\nnext") << none << none << none;
        QTest::newRow("hidden text") << QByteArray(R"({\rtf1 a{\v hidden}b\v c\tab\u8364?\'e9\v0 d{\b\v x}\b e})")
                                     << S(u"abde") << S(u"e") << none << none;
        QTest::newRow("hidden paragraph marks") << QByteArray("{\\rtf1 a{\\v h\\par\\line\\\n}b\\par c}")
                                                << S(u"ab\nc") << none << none << none;
        QTest::newRow("plain shows hidden text again") << QByteArray(R"({\rtf1\v x\plain y\v1 z\v0 w})")
                                                       << S(u"yw") << none << none << none;
        QTest::newRow("field shows its result only")
            << QByteArray(R"({\rtf1 see {\field{\*\fldinst HYPERLINK "x"}{\fldrslt site}}.})") << S(u"see site.")
            << none << none << none;
        QTest::newRow("binary data skipped") << QByteArray("{\\rtf1 a\\bin3 {}}b}") << S(u"ab") << none << none
                                             << none;
        QTest::newRow("binary length past the end") << QByteArray("{\\rtf1 a\\bin999999 xyz") << S(u"a") << none
                                                    << none << none;
        QTest::newRow("truncated escape") << QByteArray(R"({\rtf1 abc\'e)") << S(u"abc") << none << none << none;
        QTest::newRow("truncated group") << QByteArray(R"({\rtf1 {\b ab)") << S(u"ab") << S(u"ab") << none << none;
        QTest::newRow("truncated word") << QByteArray(R"({\rtf1 x\u)") << S(u"x") << none << none << none;
        QTest::newRow("bad hex escape") << QByteArray(R"({\rtf1 a\'zzb})") << S(u"azzb") << none << none << none;
        QTest::newRow("text after the end") << QByteArray(R"({\rtf1 a}}}b)") << S(u"a") << none << none << none;
        QTest::newRow("leading byte order mark") << QByteArray("\xEF\xBB\xBF {\\rtf1 ok}") << S(u"ok") << none
                                                 << none << none;
        QTest::newRow("not rich text") << QByteArray("Hello {\\rtf1 x}") << QString() << none << none << none;
    }

    void documents()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QFETCH(QString, bold);
        QFETCH(QString, italic);
        QFETCH(QString, underline);
        QCOMPARE(CRtfReader::IsRtf(rtf), !text.isEmpty());
        const Shown s = Read(rtf);
        QCOMPARE(s.text, text);
        QCOMPARE(s.bold, bold);
        QCOMPARE(s.italic, italic);
        QCOMPARE(s.underline, underline);
    }

    // Nesting far deeper than any real document: braces still balance and
    // the text around the deep part survives.
    void deepNesting()
    {
        const int depth = 200000;
        const QByteArray rtf = "{\\rtf1 a" + QByteArray(depth, '{') + "\\b x" + QByteArray(depth, '}') + "b}";
        const Shown s = Read(rtf);
        QCOMPARE(s.text, S(u"axb"));
        QCOMPARE(s.bold, S(u"x"));
    }

    // Many format runs in one paragraph and many paragraphs: every run and
    // break is there, and the read leaves nothing to undo (the licence box
    // would otherwise keep a step per run and paragraph).
    void manyRunsAndParagraphs()
    {
        QTextDocument runs;
        QVERIFY(CRtfReader::Read("{\\rtf1 " + QByteArray("\\b x\\b0 y").repeated(5000) + "}", runs));
        QCOMPARE(runs.blockCount(), 1);
        QCOMPARE(runs.toRawText(), S(u"xy").repeated(5000));
        int fragments = 0;
        for (auto it = runs.begin().begin(); !it.atEnd(); ++it, ++fragments) {
            const QTextFragment f = it.fragment();
            QCOMPARE(f.text(), fragments % 2 ? S(u"y") : S(u"x"));
            QCOMPARE(f.charFormat().fontWeight() >= QFont::Bold, fragments % 2 == 0);
        }
        QCOMPARE(fragments, 10000);
        QVERIFY(runs.isUndoRedoEnabled());
        QVERIFY(!runs.isUndoAvailable());

        QTextDocument breaks;
        QVERIFY(CRtfReader::Read("{\\rtf1 a" + QByteArray("\\par\\\n").repeated(100000) + "{\\i b}}", breaks));
        QCOMPARE(breaks.blockCount(), 200001);
        QCOMPARE(breaks.firstBlock().text(), S(u"a"));
        QCOMPARE(breaks.lastBlock().text(), S(u"b"));
        QVERIFY(breaks.lastBlock().begin().fragment().charFormat().fontItalic());
        QCOMPARE(Read("{\\rtf1 " + QByteArray("\\par").repeated(1000) + "}").text, QString(1000, u'\n'));
        QVERIFY(!breaks.isUndoAvailable());
    }

    // Random bytes after the header, and a large document: read to the end.
    void garbageAndSize()
    {
        QRandomGenerator random(12345);
        for (int round = 0; round < 50; ++round) {
            QByteArray rtf = "{\\rtf1\\ansicpg950 ";
            const char alphabet[] = "{}\\'abu0123456789- a4\xe5";
            for (int i = 0; i < 4000; ++i)
                rtf.append(round % 2 ? static_cast<char>(random.bounded(256))
                                     : alphabet[random.bounded(int(sizeof alphabet) - 1)]);
            QTextDocument doc;
            QVERIFY(CRtfReader::Read(rtf, doc));
        }
        QByteArray big = "{\\rtf1 ";
        for (int i = 0; i < 50000; ++i)
            big += "line {\\b bold} \\'e9\\par ";
        big += "}";
        QTextDocument doc;
        QVERIFY(CRtfReader::Read(big, doc));
        QCOMPARE(doc.blockCount(), 50001);
    }
};

QTEST_MAIN(TestRtfReader)
#include "tst_urtfreader.moc"
