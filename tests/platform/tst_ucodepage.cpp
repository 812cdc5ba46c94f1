#include "platform/ucodepage.h"

#include <QTest>

class TestCodePage : public QObject
{
    Q_OBJECT
private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1252 quotes") << QByteArray("\x93hi\x94 \x80") << 1252 << QStringLiteral(u"\u201Chi\u201D \u20AC");
        QTest::newRow("1252 undefined byte") << QByteArray("a\x81z") << 1252 << QStringLiteral(u"a\uFFFDz");
        QTest::newRow("big5") << QByteArray("\xA4\xA4\xA4\xE5") << 950 << QStringLiteral(u"\u4E2D\u6587");
        QTest::newRow("big5 truncated") << QByteArray("\xA4\xA4\xA4") << 950 << QStringLiteral(u"\u4E2D\uFFFD");
        QTest::newRow("gbk") << QByteArray("\xD6\xD0") << 936 << QStringLiteral(u"\u4E2D");
        QTest::newRow("unknown page") << QByteArray("\x80") << 12345 << QStringLiteral(u"\u20AC");
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, codePage);
        QFETCH(QString, expected);
        QCOMPARE(CodePage::Decode(bytes, codePage), expected);
    }

    void ansi_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ascii") << QByteArray("plain") << QStringLiteral("plain");
        QTest::newRow("utf-8") << QByteArray("caf\xC3\xA9") << QStringLiteral(u"caf\u00E9");
        QTest::newRow("1252") << QByteArray("caf\xE9") << QStringLiteral(u"caf\u00E9");
        QTest::newRow("overlong is not utf-8") << QByteArray("\xC0\xAF") << QStringLiteral(u"\u00C0\u00AF");
        QTest::newRow("surrogate is not utf-8") << QByteArray("\xED\xA0\x80") << QStringLiteral(u"\u00ED\u00A0\u20AC");
    }
    void ansi()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(CodePage::DecodeAnsi(bytes), expected);
    }
};

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_ucodepage.moc"
