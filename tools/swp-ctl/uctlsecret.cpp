/*
 * Reads the unit password and other secrets from a named file, an environment variable, or a
 * terminal prompt with echo turned off. CEchoOff saves the terminal state in a shared global and
 * installs handlers for the ending signals. Those handlers use the global to turn echo back on
 * before the signal ends the program, and the destructor restores both the terminal and the
 * earlier handlers.
 */
#include "uctlsecret.h"

#include <QFile>
#include <csignal>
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
    // Only the first line is read, and any trailing LF or CR characters are stripped, so
    // "secret\r\n" gives "secret".
    QByteArray line = f.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

namespace {

// The terminal as it was before the prompt, for a signal that ends the
// program while echo is off.
termios g_before{};
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Writes a newline because the user's Enter key was not echoed. Then it restores the default
// action and raises the signal again, so the process ends as that signal would have ended it.
extern "C" void RestoreEchoAndEnd(int signal)
{
    // Only async-signal-safe calls here.
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_before);
    const char newline = '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, &newline, 1);
    ::signal(signal, SIG_DFL);
    ::raise(signal); // delivered, with the default action, once this returns
}

// Terminal echo off for its lifetime, and the ending signals restore it.
class CEchoOff
{
public:
    CEchoOff()
    {
        // tcgetattr fails when standard input is not a terminal; nothing is changed then, and the
        // destructor does nothing.
        m_active = ::tcgetattr(STDIN_FILENO, &g_before) == 0;
        if (!m_active)
            return;
        struct sigaction restore{};
        restore.sa_handler = RestoreEchoAndEnd;
        sigemptyset(&restore.sa_mask);
        for (std::size_t i = 0; i < std::size(EndingSignals); ++i) {
            ::sigaction(EndingSignals[i], nullptr, &m_previous[i]);
            // A signal this program was started to ignore stays ignored.
            if (m_previous[i].sa_handler != SIG_IGN)
                ::sigaction(EndingSignals[i], &restore, nullptr);
        }
        // TCSAFLUSH discards input typed before the prompt, so it cannot become part of the
        // secret.
        termios silent = g_before;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    ~CEchoOff()
    {
        if (!m_active)
            return;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_before);
        for (std::size_t i = 0; i < std::size(EndingSignals); ++i)
            ::sigaction(EndingSignals[i], &m_previous[i], nullptr);
    }
    CEchoOff(const CEchoOff &) = delete;
    CEchoOff &operator=(const CEchoOff &) = delete;

private:
    bool m_active = false;
    struct sigaction m_previous[std::size(EndingSignals)]{};
};

std::optional<QString> Prompt(const char *label)
{
    if (!::isatty(STDIN_FILENO))
        return std::nullopt;
    // The label goes to standard error, so standard output carries only the command's result.
    std::fputs(label, stderr);
    std::fflush(stderr);
    char buffer[512] = {};
    bool got = false;
    {
        CEchoOff quiet;
        // At most 511 bytes are read; echo comes back when quiet leaves scope, before the newline
        // below.
        got = std::fgets(buffer, sizeof buffer, stdin) != nullptr;
    }
    // Stands in for the Enter key that was not echoed.
    std::fputs("\n", stderr);
    if (!got)
        return std::nullopt;
    QByteArray line(buffer);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

} // namespace

std::optional<QString> ResolveSecret(const QString &file, const char *variable, const char *label,
                                     const QString &whatIsMissing, QString *error)
{
    // A named file is final: if it cannot be read, its error is returned without trying the
    // environment or the prompt.
    if (!file.isEmpty())
        return ReadSecretFile(file, error);
    // A variable that is set but empty counts, and gives an empty secret.
    if (qEnvironmentVariableIsSet(variable))
        return qEnvironmentVariable(variable);
    if (auto typed = Prompt(label))
        return typed;
    *error = whatIsMissing;
    return std::nullopt;
}

std::optional<QString> ResolvePassword(const QString &passwordFile, QString *error)
{
    return ResolveSecret(passwordFile, "SWP_PASSWORD", "Password: ",
                         QStringLiteral("no password: give --password-file FILE or set SWP_PASSWORD"), error);
}
