#pragma once

#include <QString>
#include <cstddef>
#include <mutex>

// The trace log. It is on only when "<program>.Log" already exists beside the
// program or, failing that, in the user's state folder (UserStateFolder());
// the log is written where that switch file is. A second running copy writes
// "<program>_000.Log" and so on, in the same folder.
class CDebug
{
public:
    // Opens the log of the running program (/proc/self/exe).
    CDebug();
    explicit CDebug(const QString &programPath);
    virtual ~CDebug();
    CDebug(const CDebug &) = delete;
    CDebug &operator=(const CDebug &) = delete;

    // Closes the log and opens the one that belongs to programPath, as at
    // start-up. Lets tools and tests point the log elsewhere.
    void Open(const QString &programPath);
    void Close();
    // Writes the lines to an open descriptor instead (a tool's standard
    // error); the descriptor is duplicated, the caller keeps its own.
    bool OpenDescriptor(int fd);

    bool IsOn() const { return m_fd >= 0; }
    QString LogPath() const { return m_logPath; }
    QString DebuggerPrefix() const { return m_prefix; }

    virtual void WriteRaw(const char *bytes, std::size_t count);
    // One line with time stamp and thread id.
    virtual void WriteLine(const char *text);
    // The debugger channel: standard error on this platform.
    virtual void OutputDebug(const char *text);

private:
    bool TryOpen(const QString &path, bool create);

    QString m_logPath;
    QString m_prefix;
    int m_fd = -1;
    std::mutex m_lock;
};

extern CDebug g_Debug;

// printf-style trace line. The format must be a literal: texts from the
// network, a file or the user go in as "%s" arguments, never as the format.
void DebugPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
