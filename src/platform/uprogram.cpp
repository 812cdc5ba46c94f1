#include "uprogram.h"

#include <QDir>
#include <unistd.h>

QString ProgramPath()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? QString::fromLocal8Bit(buf, n) : QString();
}

QString UserStateFolder()
{
    // XDG base directories must be absolute; a relative one is ignored.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(base)) {
        const QString home = qEnvironmentVariable("HOME");
        if (!QDir::isAbsolutePath(home))
            return {};
        base = home + QStringLiteral("/.local/state");
    }
    return QDir::cleanPath(base) + QStringLiteral("/swp-wizard/");
}
