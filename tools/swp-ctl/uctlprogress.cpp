/*
 * Reports a plan's counts on a stream. Update decides whether to draw: on a terminal it redraws
 * the same line at most every 100 ms, and elsewhere it writes one line each time the finished
 * share reaches a new tenth. Finish always writes and closes the line.
 */
#include "uctlprogress.h"

CCtlProgress::CCtlProgress(int total, bool terminal, std::FILE *out)
    : m_total(total), m_terminal(terminal), m_out(out)
{
}

QString CCtlProgress::Line(int total, const TCounts &c)
{
    return QStringLiteral("%1/%2 units done: %3 changed, %4 failed, %5 running")
        .arg(c.Done)
        .arg(total)
        .arg(c.Changed)
        .arg(c.Failed)
        .arg(c.Running);
}

void CCtlProgress::Update(const TCounts &counts)
{
    if (m_terminal) {
        if (m_drawn && m_sinceDraw.elapsed() < 100)
            return;
        Write(counts, false);
        return;
    }
    // Done scaled to tenths, e.g. 13 of 40 gives 3. A total of 0 gives 10, so such a plan writes
    // only through Finish.
    const int step = m_total > 0 ? counts.Done * 10 / m_total : 10;
    if (step == m_lastStep || step >= 10)
        return; // the end is written by Finish
    m_lastStep = step;
    Write(counts, false);
}

void CCtlProgress::Finish(const TCounts &counts)
{
    Write(counts, true);
}

void CCtlProgress::Write(const TCounts &counts, bool final)
{
    const QByteArray text = Line(m_total, counts).toLocal8Bit();
    if (m_terminal)
        std::fprintf(m_out, "\r\033[K%s%s", text.constData(), final ? "\n" : "");
    else
        std::fprintf(m_out, "%s\n", text.constData());
    std::fflush(m_out);
    m_drawn = true;
    m_sinceDraw.start();
}
