#include "platform/usingleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/file.h>
#include <unistd.h>

// The program itself, started as a user would, with a bad file beside it: an
// INI that is binary, huge, in another encoding or full of sections, a log
// file that cannot be written or that another process holds. Each row checks
// the documented result (the product name the program ends up with, where
// the log goes) and that the program comes up and keeps running: no crash,
// no hang. Each copy runs in a network namespace of its own
// (tools/run-isolated.sh) when one can be made.
//
// The readers behind these rows are tested on their own in tst_uinifile
// (every encoding, binary, 50 MB with 100 000 sections, cut values),
// tst_udebug (numbered log files), tst_uformres (corrupt and mistyped skin
// pictures), tst_uframelicense and tst_urtfreader (licence files).

namespace {

QByteArray Utf16WithMark(const QString &text)
{
    QByteArray out("\xFF\xFE");
    out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return out;
}

// 100 000 sections, then a line of 4 MB, then the product name, about 50 MB.
QByteArray HugeIni()
{
    QByteArray big;
    big.reserve(52 * 1024 * 1024);
    const QByteArray filler(400, 'f');
    for (int i = 0; i < 100000; ++i)
        big += "[Section" + QByteArray::number(i) + "]\nKey=" + filler + "\n";
    big += "[Overlong]\nKey=" + QByteArray(4 * 1024 * 1024, 'o') + "\n" + QByteArray(2 * 1024 * 1024, 'x') + "\n";
    big += "[Product]\nShortName=HUGE-1\n";
    return big;
}

enum class LogSetup { File, Directory, DevFull, HeldByOther };

} // namespace

Q_DECLARE_METATYPE(LogSetup)

class TestBadInput : public QObject
{
    Q_OBJECT

    QString m_isolate;

    static qint64 LockOwner(const QString &shortName)
    {
        QFile f(CSingleInstance::LockPath(shortName + QStringLiteral("_Mutex")));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return f.readLine().trimmed().toLongLong();
    }

private slots:
    void initTestCase()
    {
        const QString script = QStringLiteral(SWP_SOURCE_DIR "/tools/run-isolated.sh");
        if (QProcess::execute(script, {QStringLiteral("true")}) == 0)
            m_isolate = script;
        else
            qInfo("no network namespace of its own: the wizard runs without one");
    }

    void program_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<LogSetup>("log");
        QTest::addColumn<QString>("shortName"); // what the lock is named after
        QTest::addColumn<QString>("logFile");   // where the log lines go; empty: nowhere

        const QString def = QStringLiteral("QDX-210WA");
        QTest::newRow("binary INI: defaults") << QByteArray("\x00\xFF\xFE\x13[Pro\x01\n\xFE\x00ShortName=\x80", 23)
                                              << LogSetup::File << def << "swp-wizard.Log";
        QTest::newRow("Windows-1252 INI") << QByteArray("[Product]\nShortName=Caf\xE9-\x80\n") << LogSetup::File
                                          << QStringLiteral("Caf\u00E9-\u20AC") << "swp-wizard.Log";
        QTest::newRow("UTF-16 INI with mark") << Utf16WithMark(QStringLiteral("[Product]\r\nShortName=\u4E2D\u6587-1\r\n"))
                                              << LogSetup::File << QStringLiteral("\u4E2D\u6587-1") << "swp-wizard.Log";
        QTest::newRow("50 MB INI, 100 000 sections, overlong lines") << HugeIni() << LogSetup::File
                                                                       << QStringLiteral("HUGE-1") << "swp-wizard.Log";
        QTest::newRow("overlong product name: cut, lock name hashed")
            << "[Product]\nShortName=" + QByteArray(100000, 'n') + "\n" << LogSetup::File << QString(2047, u'n')
            << "swp-wizard.Log";
        QTest::newRow("log is a directory: next numbered file") << QByteArray() << LogSetup::Directory << def
                                                                << "swp-wizard_000.Log";
        QTest::newRow("log cannot be written: lines lost") << QByteArray() << LogSetup::DevFull << def << QString();
        QTest::newRow("log held by another process: next numbered file")
            << QByteArray() << LogSetup::HeldByOther << def << "swp-wizard_000.Log";
    }

    void program()
    {
        QFETCH(QByteArray, ini);
        QFETCH(LogSetup, log);
        QFETCH(QString, shortName);
        QFETCH(QString, logFile);

        QTemporaryDir dir, runtime;
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        const QString program = dir.filePath(QStringLiteral("swp-wizard"));
        QVERIFY(QFile::copy(QStringLiteral(SWP_WIZARD_PATH), program));
        {
            QFile f(program + QStringLiteral(".ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini);
        }
        const QString logPath = program + QStringLiteral(".Log");
        int held = -1;
        switch (log) {
        case LogSetup::File: {
            QFile f(logPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            break;
        }
        case LogSetup::Directory:
            QVERIFY(QDir().mkdir(logPath));
            break;
        case LogSetup::DevFull:
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), logPath));
            break;
        case LogSetup::HeldByOther:
            held = ::open(QFile::encodeName(logPath).constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(held >= 0);
            QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
            break;
        }

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (m_isolate.isEmpty())
            p.start(program, {});
        else
            p.start(m_isolate, {program});
        QVERIFY(p.waitForStarted(10000));
        // The copy that runs the program holds the lock under the name it read.
        QTRY_VERIFY_WITH_TIMEOUT(LockOwner(shortName) != 0, 60000);
        if (m_isolate.isEmpty())
            QCOMPARE(LockOwner(shortName), p.processId());
        QCOMPARE(p.state(), QProcess::Running);
        if (!logFile.isEmpty()) {
            const auto logged = [&] {
                QFile f(dir.filePath(logFile));
                return f.open(QIODevice::ReadOnly) && f.readAll().contains("TFormMain::FormCreate()");
            };
            QTRY_VERIFY_WITH_TIMEOUT(logged(), 30000);
        }
        // Still up once the windows are there.
        QTest::qWait(500);
        QCOMPARE(p.state(), QProcess::Running);
        p.terminate();
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(5000);
            QFAIL("the program did not end on SIGTERM");
        }
        if (held >= 0)
            ::close(held);
        if (log == LogSetup::HeldByOther) {
            QFile f(logPath);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.size(), 0); // the holder's file stays untouched
        }
    }
};

QTEST_GUILESS_MAIN(TestBadInput)
#include "tst_badinput.moc"
