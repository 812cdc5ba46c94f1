// swp-ctl: the setup protocol on the command line (see README.md).
#include "uctlcommandline.h"
#include "uctlrunner.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("swp-ctl"));
    TCtlArgs args;
    const int parsed = CCtlCommandLine().Parse(QCoreApplication::arguments().mid(1), args);
    if (parsed >= 0)
        return parsed;
    CCtlRunner runner(args);
    return runner.Run();
}
