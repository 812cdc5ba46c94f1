#include "uwpscourse.h"

#include "protocol/uformudp.h"

#include <chrono>

std::uint32_t CWpsCourse::Now()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

CWpsCourse::TAction CWpsCourse::OnStatus(int status, bool accessPoint, std::uint32_t now)
{
    switch (status) {
    case WpsStatusIdle:
        // Unsigned: the difference stays right across the clock's wrap.
        return HaveStartTick && now - StartTick <= StartWindowMs ? TAction::ReadBackAfterIdle : TAction::Fail;
    case WpsStatusFail: return TAction::Fail;
    case WpsStatusStart:
        StartTick = now;
        HaveStartTick = true;
        return TAction::Wait;
    case WpsStatusConfigured:
        // A bridge has joined; an access point applies the new client's
        // settings first.
        return accessPoint ? TAction::ReadBackAfterConfigured : TAction::Succeed;
    default: return TAction::Wait;
    }
}
