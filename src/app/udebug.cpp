#include "udebug.h"

#include "platform/uprogram.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

CDebug g_Debug;

CDebug::CDebug() : CDebug(ProgramPath()) {}

CDebug::CDebug(const QString &programPath)
{
    Open(programPath);
}

CDebug::~CDebug()
{
    Close();
}

void CDebug::Close()
{
    std::lock_guard guard(m_lock);
    if (m_fd >= 0)
        ::close(m_fd); // also drops the lock that marks the file as ours
    m_fd = -1;
}

bool CDebug::TryOpen(const QString &path, bool create)
{
    const QByteArray native = QFile::encodeName(path);
    const int flags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY | (create ? O_CREAT | O_EXCL : 0);
    const int fd = ::open(native.constData(), flags, 0644);
    if (fd < 0)
        return false;
    // The exclusive lock tells a second running copy that this file is taken.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    if (::lseek(fd, 0, SEEK_END) < 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void CDebug::Open(const QString &programPath)
{
    Close();
    const QFileInfo exe(programPath);
    const QString base = exe.fileName();
    m_prefix = QStringLiteral("<%1> ").arg(base);
    m_logPath = programPath + QStringLiteral(".Log");
    if (programPath.isEmpty())
        return;
    // An installed program's folder belongs to root, so a user switches the
    // log on in the state folder instead; the switch beside the program wins.
    QString folder = exe.absolutePath() + QLatin1Char('/');
    if (!QFileInfo::exists(m_logPath)) {
        const QString state = UserStateFolder();
        if (state.isEmpty() || !QFileInfo::exists(state + base + QStringLiteral(".Log")))
            return;
        folder = state;
        m_logPath = folder + base + QStringLiteral(".Log");
    }

    bool opened = TryOpen(m_logPath, false);
    for (int i = 0; !opened && i < 100; ++i) {
        m_logPath = folder + QStringLiteral("%1_%2.Log").arg(base).arg(i, 3, 10, QLatin1Char('0'));
        opened = TryOpen(m_logPath, true);
    }
    if (!opened)
        return;
    WriteRaw("\r\n", 2);
    WriteLine("== START LOG ==");
}

bool CDebug::OpenDescriptor(int fd)
{
    Close();
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return false;
    std::lock_guard guard(m_lock);
    m_fd = copy;
    m_logPath.clear();
    return true;
}

void CDebug::WriteRaw(const char *bytes, std::size_t count)
{
    std::lock_guard guard(m_lock);
    if (m_fd < 0)
        return;
    while (count > 0) {
        const ssize_t n = ::write(m_fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a lost line is all a failed write costs
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
}

void CDebug::WriteLine(const char *text)
{
    if (!IsOn())
        return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    char stamp[64];
    const int n = std::snprintf(stamp, sizeof stamp, "(%02d:%02d:%02d:%03d 0x%X) ", local.tm_hour,
                                local.tm_min, local.tm_sec, static_cast<int>(ts.tv_nsec / 1000000),
                                static_cast<unsigned>(gettid()));
    std::string line;
    line.reserve(static_cast<std::size_t>(n) + std::char_traits<char>::length(text) + 2);
    line.append(stamp, static_cast<std::size_t>(n));
    line.append(text);
    line.append("\r\n", 2);
    WriteRaw(line.data(), line.size());
}

void CDebug::OutputDebug(const char *text)
{
    const QByteArray prefix = m_prefix.toLocal8Bit();
    std::fprintf(stderr, "%s%s\n", prefix.constData(), text);
}

void DebugPrintf(const char *format, ...)
{
    // With the log off nothing would be written, so the formatting is skipped.
    if (!g_Debug.IsOn())
        return;
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        g_Debug.WriteLine("");
        return;
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        va_end(again);
        g_Debug.WriteLine(small);
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, again);
    va_end(again);
    g_Debug.WriteLine(big.c_str());
}
