// swp-ctl: the setup protocol on the command line (see README.md).
#include "uctlcommandline.h"
#include "uctlrunner.h"

#include "app/uwaitscale.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("swp-ctl"));
    // Test hook, as the wizard's end-to-end tests shrink its waits: a row
    // that waits out time-outs of lost replies runs in a fraction of them.
    if (const double scale = qEnvironmentVariable("SWP_TEST_WAIT_SCALE").toDouble(); scale > 0)
        SetWaitScale(scale);
    TCtlArgs args;
    const int parsed = CCtlCommandLine().Parse(QCoreApplication::arguments().mid(1), args);
    if (parsed >= 0)
        return parsed;
    CCtlRunner runner(args);
    return runner.Run();
}
