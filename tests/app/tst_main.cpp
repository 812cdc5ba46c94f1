#include "platform/usingleinstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The program itself, started as a user would: copies of it in folders of
// their own, each with its INI and log file beside it.
class TestMain : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_runtime;
    QTemporaryDir m_dirA;
    QTemporaryDir m_dirB;

    static QString Install(const QTemporaryDir &dir, const QByteArray &ini)
    {
        const QString program = dir.filePath(QStringLiteral("swp-wizard"));
        if (!QFile::exists(program)) {
            QFile::copy(QStringLiteral(SWP_WIZARD_PATH), program);
            QFile log(program + QStringLiteral(".Log"));
            log.open(QIODevice::WriteOnly);
        }
        QFile file(program + QStringLiteral(".ini"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(ini);
        return program;
    }

    void Start(QProcess &p, const QString &program)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(program, {});
        QVERIFY(p.waitForStarted(10000));
    }

    // The pid written into the lock of that product, 0 when unlocked.
    static qint64 LockOwner(const QString &shortName)
    {
        QFile f(CSingleInstance::LockPath(shortName + QStringLiteral("_Mutex")));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return f.readLine().trimmed().toLongLong();
    }

    static QString Logs(const QString &program)
    {
        QString all;
        for (const QString &suffix : {QStringLiteral(".Log"), QStringLiteral("_000.Log")}) {
            QFile f(program + suffix);
            if (f.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(f.readAll());
        }
        return all;
    }

    static void Stop(QProcess &p)
    {
        p.kill();
        p.waitForFinished(10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid() && m_dirA.isValid() && m_dirB.isValid());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }

    // The windows come up in their order; a second copy ends at once, with
    // its log line; another product runs beside the first; a lock left by
    // a killed copy is taken over.
    void startUpAndSingleInstance()
    {
        const QString a = Install(m_dirA, "");
        QProcess first;
        Start(first, a);
        QTRY_COMPARE_WITH_TIMEOUT(LockOwner(QStringLiteral("QDX-210WA")), first.processId(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Logs(a).contains(QLatin1String("TFormMain::FormCreate()")), 20000);
        const QString log = Logs(a);
        QVERIFY(log.indexOf(QLatin1String("TFormAutorun::FormCreate()")) < log.indexOf(QLatin1String("TFormMain::FormCreate()")));

        QProcess second;
        Start(second, a);
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(Logs(a).count(QLatin1String("FAIL another instance is running")), 1);
        QCOMPARE(first.state(), QProcess::Running);

        const QString b = Install(m_dirB, "[Product]\nShortName=OTHER-1\n");
        QProcess other;
        Start(other, b);
        QTRY_COMPARE_WITH_TIMEOUT(LockOwner(QStringLiteral("OTHER-1")), other.processId(), 20000);
        QCOMPARE(other.state(), QProcess::Running);
        QVERIFY(!Logs(b).contains(QLatin1String("FAIL")));
        Stop(other);

        const qint64 dead = first.processId();
        Stop(first);
        QCOMPARE(LockOwner(QStringLiteral("QDX-210WA")), dead); // left behind
        QProcess third;
        Start(third, a);
        QTRY_COMPARE_WITH_TIMEOUT(LockOwner(QStringLiteral("QDX-210WA")), third.processId(), 20000);
        QCOMPARE(third.state(), QProcess::Running);
        Stop(third);
    }
};

QTEST_GUILESS_MAIN(TestMain)
#include "tst_main.moc"
