#include "ushell.h"

#include <QMimeDatabase>
#include <QProcess>

namespace {

std::unique_ptr<CShell> &Current()
{
    static std::unique_ptr<CShell> shell = std::make_unique<CShell>();
    return shell;
}

// Runs a short helper program and returns its standard output, or an empty
// text when it could not run or failed.
QString RunQuery(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args, QIODevice::ReadOnly);
    if (!p.waitForStarted(3000))
        return {};
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

} // namespace

QString CShell::DefaultApplication(const QString &path)
{
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    if (type.isEmpty())
        return {};
    return RunQuery(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
}

bool CShell::Open(const QString &target)
{
    // xdg-open returns once the opener has taken the file, so waiting for it
    // tells success from failure without blocking on the viewer itself.
    QProcess p;
    p.start(QStringLiteral("xdg-open"), {target}, QIODevice::NotOpen);
    if (!p.waitForStarted(3000))
        return false;
    if (!p.waitForFinished(10000))
        return true; // still busy handing over: it did start
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

CShell &CShell::Instance()
{
    return *Current();
}

std::unique_ptr<CShell> CShell::Install(std::unique_ptr<CShell> shell)
{
    auto old = std::move(Current());
    Current() = shell ? std::move(shell) : std::make_unique<CShell>();
    return old;
}
