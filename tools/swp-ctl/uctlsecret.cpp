#include "uctlsecret.h"

#include <QFile>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

std::optional<QString> ReadSecretFile(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return std::nullopt;
    }
    QByteArray line = f.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

namespace {

std::optional<QString> Prompt()
{
    if (!::isatty(STDIN_FILENO))
        return std::nullopt;
    std::fputs("Password: ", stderr);
    std::fflush(stderr);
    termios old{};
    const bool quiet = ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (quiet) {
        termios silent = old;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    char buffer[512] = {};
    const bool got = std::fgets(buffer, sizeof buffer, stdin) != nullptr;
    if (quiet)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    std::fputs("\n", stderr);
    if (!got)
        return std::nullopt;
    QByteArray line(buffer);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace

std::optional<QString> ResolvePassword(const QString &passwordFile, QString *error)
{
    if (!passwordFile.isEmpty())
        return ReadSecretFile(passwordFile, error);
    if (qEnvironmentVariableIsSet("SWP_PASSWORD"))
        return qEnvironmentVariable("SWP_PASSWORD");
    if (auto typed = Prompt())
        return typed;
    *error = QStringLiteral("no password: give --password-file FILE or set SWP_PASSWORD");
    return std::nullopt;
}
