#include "app/udebug.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Touch(const QString &path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// Sets or unsets an environment variable for one test and puts it back.
class CEnvGuard
{
public:
    explicit CEnvGuard(const char *name) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {}
    ~CEnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    CEnvGuard(const CEnvGuard &) = delete;
    CEnvGuard &operator=(const CEnvGuard &) = delete;
    void Set(const QString &value) const
    {
        if (value.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, QFile::encodeName(value));
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

class TestDebug : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString Program() const { return m_dir.filePath(QStringLiteral("wizard")); }
    QString Log() const { return Program() + QStringLiteral(".Log"); }
    // Every test sees a home and state folder of its own, never the user's.
    QTemporaryDir m_user;
    CEnvGuard m_home{"HOME"};
    CEnvGuard m_stateHome{"XDG_STATE_HOME"};
    QString Home() const { return m_user.filePath(QStringLiteral("home")); }
    QString StateHome() const { return m_user.filePath(QStringLiteral("state")); }

private slots:
    void init()
    {
        QDir dir(m_dir.path());
        for (const QString &f : dir.entryList(QDir::Files))
            dir.remove(f);
        QVERIFY(QDir(Home()).removeRecursively() && QDir(StateHome()).removeRecursively());
        QVERIFY(QDir().mkpath(Home()) && QDir().mkpath(StateHome()));
        m_home.Set(Home());
        m_stateHome.Set(StateHome());
    }

    // Where the switch file is looked for, and where the log goes. "$XDG"
    // and "~" in a path stand for the state home and the home folder.
    void switchFileLocation_data()
    {
        QTest::addColumn<QString>("stateHome"); // a null text unsets it
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<QString>("logPath"); // empty: logging stays off

        const QString beside = QStringLiteral("wizard.Log");
        const QString xdg = QStringLiteral("$XDG/swp-wizard/wizard.Log");
        const QString home = QStringLiteral("~/.local/state/swp-wizard/wizard.Log");
        const QString set = QStringLiteral("$XDG");
        const QString unset;
        QTest::newRow("beside the program") << set << QStringList{beside} << beside;
        QTest::newRow("beside the program wins") << set << QStringList{beside, xdg} << beside;
        QTest::newRow("in XDG_STATE_HOME/swp-wizard") << set << QStringList{xdg} << xdg;
        QTest::newRow("XDG_STATE_HOME set: ~/.local/state not read") << set << QStringList{home} << QString();
        QTest::newRow("XDG_STATE_HOME unset: ~/.local/state/swp-wizard")
            << unset << QStringList{home} << home;
        QTest::newRow("XDG_STATE_HOME empty: ~/.local/state/swp-wizard")
            << QStringLiteral("") << QStringList{home} << home;
        QTest::newRow("XDG_STATE_HOME relative: ignored") << QStringLiteral("state") << QStringList{home} << home;
        QTest::newRow("neither") << set << QStringList{} << QString();
        QTest::newRow("neither, XDG_STATE_HOME unset") << unset << QStringList{} << QString();
    }

    void switchFileLocation()
    {
        QFETCH(QString, stateHome);
        QFETCH(QStringList, switches);
        QFETCH(QString, logPath);
        const auto path = [this](QString p) {
            if (p.startsWith(QLatin1String("$XDG")))
                return p.replace(0, 4, StateHome());
            if (p.startsWith(QLatin1Char('~')))
                return p.replace(0, 1, Home());
            return m_dir.filePath(p);
        };
        m_stateHome.Set(stateHome == QLatin1String("$XDG") ? StateHome() : stateHome);
        for (const QString &s : switches)
            Touch(path(s));

        CDebug log(Program());
        log.WriteLine("hello");
        QCOMPARE(log.IsOn(), !logPath.isEmpty());
        if (!logPath.isEmpty()) {
            QCOMPARE(log.LogPath(), path(logPath));
            QVERIFY(ReadAll(path(logPath)).endsWith(") hello\r\n"));
        }
        for (const QString &s : switches) {
            if (s != logPath) // the switches not taken stay empty
                QVERIFY2(ReadAll(path(s)).isEmpty(), qPrintable(s));
        }
        QVERIFY(!QFileInfo::exists(Log()) || switches.contains(QStringLiteral("wizard.Log")));
    }

    void furtherCopiesNumberInTheStateFolder()
    {
        const QString folder = StateHome() + QStringLiteral("/swp-wizard/");
        Touch(folder + QStringLiteral("wizard.Log"));
        CDebug first(Program());
        CDebug second(Program());
        QCOMPARE(first.LogPath(), folder + QStringLiteral("wizard.Log"));
        QCOMPARE(second.LogPath(), folder + QStringLiteral("wizard_000.Log"));
        QVERIFY(ReadAll(second.LogPath()).contains("== START LOG =="));
        QVERIFY(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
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

    // A tool's --verbose: the lines go to a descriptor it already has open,
    // without a switch file, and the tool keeps its own descriptor.
    void descriptorTakesTheLines()
    {
        const QString path = m_dir.filePath(QStringLiteral("stream"));
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        CDebug log{QString()};
        QVERIFY(!log.IsOn());
        QVERIFY(log.OpenDescriptor(fd));
        QVERIFY(log.IsOn());
        log.WriteLine("TFormUDP::SendLogin()");
        QCOMPARE(::write(fd, "own\n", 4), 4);
        log.Close();
        ::close(fd);
        const QByteArray text = ReadAll(path);
        QVERIFY(text.contains(") TFormUDP::SendLogin()\r\n"));
        QVERIFY(text.endsWith("own\n"));
        QVERIFY(!log.OpenDescriptor(-1));
        QVERIFY(!log.IsOn());
    }
};

QTEST_GUILESS_MAIN(TestDebug)
#include "tst_udebug.moc"
