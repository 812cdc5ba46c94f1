#include "app/udebug.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

} // namespace

class TestDebug : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString Program() const { return m_dir.filePath(QStringLiteral("wizard")); }
    QString Log() const { return Program() + QStringLiteral(".Log"); }

private slots:
    void init()
    {
        QDir dir(m_dir.path());
        for (const QString &f : dir.entryList(QDir::Files))
            dir.remove(f);
    }

    void withoutLogFileNothingIsWritten()
    {
        CDebug log(Program());
        QVERIFY(!log.IsOn());
        log.WriteLine("hello");
        QVERIFY(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
    }

    void emptyLogFileGetsStartLine()
    {
        Touch(Log());
        {
            CDebug log(Program());
            QVERIFY(log.IsOn());
            QCOMPARE(log.LogPath(), Log());
            QCOMPARE(log.DebuggerPrefix(), QStringLiteral("<wizard> "));
        }
        const QByteArray text = ReadAll(Log());
        QVERIFY2(text.startsWith("\r\n("), text.constData());
        QVERIFY(text.endsWith(") == START LOG ==\r\n"));
        QCOMPARE(text.count('\n'), 2);
    }

    void lineStampHasTimeAndThreadId()
    {
        Touch(Log());
        CDebug log(Program());
        log.WriteLine("TFormUDP::SendLogin()");
        const QList<QByteArray> lines = ReadAll(Log()).split('\n');
        QCOMPARE(lines.size(), 4); // "", start, our line, "" after the last \n
        const QString line = QString::fromLatin1(lines[2]);
        static const QRegularExpression stamp(
            QStringLiteral("^\\((\\d\\d):(\\d\\d):(\\d\\d):(\\d\\d\\d) 0x([0-9A-F]+)\\) TFormUDP::SendLogin\\(\\)\r$"));
        const auto m = stamp.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        QCOMPARE(m.captured(5).toUInt(nullptr, 16), static_cast<unsigned>(gettid()));
        QVERIFY(m.captured(1).toInt() < 24 && m.captured(2).toInt() < 60);
    }

    void furtherCopiesUseNumberedFiles()
    {
        Touch(Log());
        Touch(m_dir.filePath(QStringLiteral("wizard_001.Log"))); // left by someone: skipped
        CDebug first(Program());
        CDebug second(Program());
        CDebug third(Program());
        QCOMPARE(first.LogPath(), Log());
        QCOMPARE(second.LogPath(), m_dir.filePath(QStringLiteral("wizard_000.Log")));
        QCOMPARE(third.LogPath(), m_dir.filePath(QStringLiteral("wizard_002.Log")));
        QVERIFY(ReadAll(m_dir.filePath(QStringLiteral("wizard_001.Log"))).isEmpty());
        QVERIFY(ReadAll(second.LogPath()).contains("== START LOG =="));
    }

    void closedCopyFreesItsFile()
    {
        Touch(Log());
        { CDebug first(Program()); }
        CDebug again(Program());
        QCOMPARE(again.LogPath(), Log());
    }

    void debugPrintfFormatsArgumentsAndLongLines()
    {
        Touch(Log());
        g_Debug.Open(Program());
        const QByteArray payload(3000, 'x');
        DebugPrintf("  Result=%d", 7);
        DebugPrintf("%s", "100% taken as text");
        DebugPrintf("%s", payload.constData());
        g_Debug.Close();
        const QByteArray text = ReadAll(Log());
        QVERIFY(text.contains(")   Result=7\r\n"));
        QVERIFY(text.contains(") 100% taken as text\r\n"));
        QVERIFY(text.contains(payload + "\r\n"));
        DebugPrintf("after close %d", 1); // off again: nothing, no crash
        QCOMPARE(ReadAll(Log()), text);
    }
};

QTEST_GUILESS_MAIN(TestDebug)
#include "tst_udebug.moc"
