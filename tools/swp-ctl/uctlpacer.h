#pragma once

#include <QElapsedTimer>

// Spaces requests evenly at a given rate (--rate): each request takes the
// next free slot, whichever session sends it. A small unit on a fragile
// network sees at most that many requests per second from this host.
class CCtlPacer
{
public:
    // perSecond 0: no limit.
    explicit CCtlPacer(int perSecond);

    // Takes the next slot: how many milliseconds to wait before sending.
    int Reserve();
    int Rate() const { return m_rate; }

private:
    int m_rate;
    double m_nextMs = 0;
    QElapsedTimer m_clock;
};
