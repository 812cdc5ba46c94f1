#include "udiscoveryrounds.h"

#include <algorithm>

CDiscoveryRounds::CDiscoveryRounds(TCounter count, TResend resend, QObject *parent)
    : QObject(parent), m_count(std::move(count)), m_resend(std::move(resend))
{
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &CDiscoveryRounds::Tick);
}

int CDiscoveryRounds::IntervalFor(int waitMs)
{
    // A burst of a thousand replies is read in well under 100 ms; a slow
    // unit still answers within the interval. Eight rounds fit the usual
    // 4000 ms wait.
    return std::clamp(waitMs / 8, 50, 500);
}

void CDiscoveryRounds::Start(int waitMs)
{
    m_timer.stop();
    m_rounds = 1;
    m_waitMs = waitMs;
    m_lastFoundMs = 0;
    m_clock.start();
    m_first = m_last = m_count();
    // Counted from before the first request: no replies yet.
    m_first.Units = 0;
    m_last.Units = 0;
    if (m_maxRounds <= 1 || waitMs <= 0)
        return;
    m_timer.start(IntervalFor(waitMs));
}

void CDiscoveryRounds::Stop()
{
    m_timer.stop();
}

void CDiscoveryRounds::Tick()
{
    const TCounts now = m_count();
    const bool brought = now.Units > m_last.Units;
    const bool lost = now.Dropped > m_last.Dropped;
    m_last = now;
    const int interval = m_timer.interval();
    if ((!brought && !lost) || m_rounds >= m_maxRounds || m_clock.elapsed() + interval > m_waitMs) {
        m_timer.stop();
        return;
    }
    if (!m_resend(m_rounds + 1)) {
        m_timer.stop();
        return;
    }
    ++m_rounds;
}
