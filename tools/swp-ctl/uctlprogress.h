#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdio>

// The progress of a plan on standard error: on a terminal one line rewritten
// in place (at most ten times a second), elsewhere a plain line at every
// tenth of the plan and at its end, so that a log stays short.
class CCtlProgress
{
public:
    struct TCounts
    {
        int Done = 0;
        int Changed = 0;
        int Failed = 0;
        int Running = 0;
    };

    // terminal: whether `out` is one (isatty), decided by the caller.
    CCtlProgress(int total, bool terminal, std::FILE *out);

    void Update(const TCounts &counts);
    // The last state, and on a terminal the end of the line.
    void Finish(const TCounts &counts);

    static QString Line(int total, const TCounts &counts);

private:
    void Write(const TCounts &counts, bool final);

    int m_total;
    bool m_terminal;
    std::FILE *m_out;
    int m_lastStep = -1;
    QElapsedTimer m_sinceDraw;
    bool m_drawn = false;
};
