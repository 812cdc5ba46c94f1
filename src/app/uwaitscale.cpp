#include "uwaitscale.h"

#include <algorithm>
#include <cmath>

namespace {
double g_scale = 1.0;
}

void SetWaitScale(double factor)
{
    g_scale = factor > 0 ? factor : 1.0;
}

double WaitScale()
{
    return g_scale;
}

int ScaledWait(int ms)
{
    if (ms <= 0 || g_scale == 1.0)
        return ms;
    return std::max(1, static_cast<int>(std::lround(ms * g_scale)));
}
