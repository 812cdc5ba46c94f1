#include "platform/usingleinstance.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>

namespace {

// Second role of this program: take the lock of the given name, say so, and
// hold it until standard input closes or the process is killed.
int HoldLock(const char *name)
{
    CSingleInstance guard(QString::fromUtf8(name));
    const auto r = guard.Acquire();
    std::printf("%s\n", r == CSingleInstance::Acquired ? "held" : r == CSingleInstance::AlreadyRunning ? "busy" : "fail");
    std::fflush(stdout);
    if (r != CSingleInstance::Acquired)
        return 1;
    char line[16];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    return 0;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_runtime;

    // Starts a copy of this program holding the lock and waits for its answer.
    void StartHolder(QProcess &p, const QString &name, const QByteArray &expected)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), name});
        QVERIFY(p.waitForStarted(5000));
        QVERIFY(p.waitForReadyRead(10000));
        QCOMPARE(p.readLine().trimmed(), expected);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }

    void secondCopyIsRefused()
    {
        QProcess first;
        StartHolder(first, QStringLiteral("QDX-210WA_Mutex"), "held");

        CSingleInstance here(QStringLiteral("QDX-210WA_Mutex"));
        QCOMPARE(here.Acquire(), CSingleInstance::AlreadyRunning);

        // Another product's name runs side by side.
        CSingleInstance other(QStringLiteral("OTHER_Mutex"));
        QCOMPARE(other.Acquire(), CSingleInstance::Acquired);
        QProcess third;
        StartHolder(third, QStringLiteral("OTHER_Mutex"), "busy");
        third.waitForFinished(5000);

        // An orderly end releases the lock.
        first.closeWriteChannel();
        QVERIFY(first.waitForFinished(5000));
        QCOMPARE(here.Acquire(), CSingleInstance::Acquired);
    }

    void lockOfDeadProcessIsTakenOver()
    {
        QProcess holder;
        StartHolder(holder, QStringLiteral("Crash_Mutex"), "held");
        holder.kill();
        QVERIFY(holder.waitForFinished(5000));
        QVERIFY(QFileInfo::exists(CSingleInstance::LockPath(QStringLiteral("Crash_Mutex"))));

        CSingleInstance here(QStringLiteral("Crash_Mutex"));
        QCOMPARE(here.Acquire(), CSingleInstance::Acquired);
    }

    void namesStayInTheRuntimeDirectory_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("slashes") << QStringLiteral("../../etc/x_Mutex");
        QTest::newRow("dot file") << QStringLiteral(".._Mutex");
        QTest::newRow("very long") << QString(400, QLatin1Char('N')) + QStringLiteral("_Mutex");
        QTest::newRow("non-ASCII") << QStringLiteral("\u7121\u7DDA_Mutex");
    }

    void namesStayInTheRuntimeDirectory()
    {
        QFETCH(QString, name);
        const QString path = CSingleInstance::LockPath(name);
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(m_runtime.path()).absoluteFilePath());
        QVERIFY(QFileInfo(path).fileName().size() < 255);
        CSingleInstance guard(name);
        QCOMPARE(guard.Acquire(), CSingleInstance::Acquired);
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--hold") == 0)
        return HoldLock(argv[2]);
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_usingleinstance.moc"
