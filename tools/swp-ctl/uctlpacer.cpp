/*
 * Hands out send slots 1000/rate ms apart on one shared clock: at rate 4, three calls made at once
 * wait 0, 250 and 500 ms.
 */
#include "uctlpacer.h"

#include <algorithm>
#include <cmath>

CCtlPacer::CCtlPacer(int perSecond) : m_rate(std::max(0, perSecond))
{
    m_clock.start();
}

int CCtlPacer::Reserve()
{
    if (m_rate == 0)
        return 0;
    const auto now = static_cast<double>(m_clock.elapsed());
    const double at = std::max(now, m_nextMs);
    m_nextMs = at + 1000.0 / m_rate;
    return static_cast<int>(std::ceil(at - now));
}
