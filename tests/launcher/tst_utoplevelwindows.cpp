/*
 * One executable in two roles: run normally it is a Qt Test suite, and with SWP_ON_DISPLAY set,
 * main hands control to RunOnDisplay instead. findsWindowsByTitle starts Xvfb on a free display
 * and starts this same executable again with DISPLAY, the xcb platform and that variable set. It
 * then matches the lines the child printed. The child shows one titled window, keeps a second one
 * unshown, and prints RunsOnX11 and TopLevelWindowExists results for exact, differently cased,
 * partial, empty and unshown titles. It then destroys the window and looks once more. notOnX11
 * expects both calls to report false in the suite's own process.
 */
#include "launcher/utoplevelwindows.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// Second role of this program, on an X display: put up a titled window and
// report what the lookup finds.
int RunOnDisplay(int argc, char **argv)
{
    QApplication app(argc, argv);
    auto *setupWindow = new QWidget;
    QWidget &setup = *setupWindow;
    setup.setWindowTitle(QStringLiteral("Reader 7.0 - Setup"));
    setup.resize(200, 100);
    setup.show();
    QWidget hidden;
    hidden.setWindowTitle(QStringLiteral("Not shown"));
    hidden.resize(50, 50);
    // Waits up to 10 s for the server to map and expose the window so the lookup can see it; on
    // timeout the child exits with 2, which the parent reports as a nonzero exit code.
    if (!QTest::qWaitForWindowExposed(&setup, 10000))
        return 2;
    // The parent expects exactly "x11=1 exact=1 case=1 other=0 empty=0 hidden=0": the title in
    // another case still matches, a prefix of the title and an empty title do not, and a window
    // never shown is not found.
    std::printf("x11=%d exact=%d case=%d other=%d empty=%d hidden=%d\n", RunsOnX11(),
                TopLevelWindowExists(QStringLiteral("Reader 7.0 - Setup")),
                TopLevelWindowExists(QStringLiteral("READER 7.0 - SETUP")),
                TopLevelWindowExists(QStringLiteral("Reader 7.0")), TopLevelWindowExists(QString()),
                TopLevelWindowExists(QStringLiteral("Not shown")));
    delete setupWindow; // the setup program has ended
    // Lets the destruction reach the X server before the second lookup, which the parent expects
    // to print gone=0.
    QCoreApplication::processEvents();
    std::printf("gone=%d\n", TopLevelWindowExists(QStringLiteral("Reader 7.0 - Setup")));
    return 0;
}

} // namespace

class TestTopLevelWindows : public QObject
{
    Q_OBJECT

private slots:
    void notOnX11()
    {
        // In the process as main starts it for the suite, both calls must report false, whatever
        // title is asked for.
        QVERIFY(!RunsOnX11());
        QVERIFY(!TopLevelWindowExists(QStringLiteral("anything")));
    }

    // On a virtual X display of its own.
    void findsWindowsByTitle()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            QSKIP("Xvfb is not installed");
        QProcess server;
        server.setProcessChannelMode(QProcess::SeparateChannels);
        // -displayfd 1: the server picks a free display and writes its number.
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        QVERIFY(server.waitForStarted(10000));
        // Waits up to 20 s for the display number line, or stops early if Xvfb exits; in that case
        // the line read below is empty and the check fails with "Xvfb did not start".
        QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine() || server.state() != QProcess::Running, 20000);
        const QByteArray display = server.readLine().trimmed();
        QVERIFY2(!display.isEmpty(), "Xvfb did not start");

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A number such as "99" written by the server becomes DISPLAY ":99".
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Makes main in the child take the RunOnDisplay branch instead of running this suite
        // again.
        env.insert(QStringLiteral("SWP_ON_DISPLAY"), QStringLiteral("1"));
        // Under the leak checker: the session bus library that Qt's X11
        // platform loads keeps a buffer to the end; that is not ours.
        QTemporaryFile suppressions;
        QVERIFY(suppressions.open());
        suppressions.write("leak:libdbus-1.so\n");
        suppressions.flush();
        env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=") + suppressions.fileName());
        child.setProcessEnvironment(env);
        // The child is this very executable, started with no arguments.
        child.start(QCoreApplication::applicationFilePath(), {});
        const bool finished = child.waitForFinished(30000);
        // The server is stopped before any check can return from the test function.
        server.terminate();
        server.waitForFinished(5000);
        QVERIFY(finished);
        const QByteArray out = child.readAllStandardOutput();
        // On failure the message carries the last 2000 bytes of the child's stderr.
        QVERIFY2(child.exitCode() == 0, child.readAllStandardError().right(2000).constData());
        QVERIFY2(out.contains("x11=1 exact=1 case=1 other=0 empty=0 hidden=0"), out.constData());
        QVERIFY2(out.contains("gone=0"), out.constData());
    }
};

int main(int argc, char **argv)
{
    // Selects the role: the child started by findsWindowsByTitle draws on the display, and any
    // other start runs the tests.
    if (qEnvironmentVariableIsSet("SWP_ON_DISPLAY"))
        return RunOnDisplay(argc, argv);
    QApplication app(argc, argv);
    TestTopLevelWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_utoplevelwindows.moc"
