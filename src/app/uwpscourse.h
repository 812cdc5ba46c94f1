#pragma once

#include <cstdint>

// How a WPS run goes on after each status event the unit sends, once the unit
// has accepted the request: the WPS page and the command-line tool follow the
// same course, so a run counts as a success or a failure alike in both.
class CWpsCourse
{
public:
    enum class TAction {
        Wait,                    // nothing decided yet
        Fail,                    // the run failed
        ReadBackAfterIdle,       // pause IdleReadBackMs, read the configuration: success
        ReadBackAfterConfigured, // pause ConfiguredReadBackMs, read it back: success
        Succeed,                 // success at once
    };

    // An "Idle" this soon after the last "Start WSC Process" is the unit
    // going quiet after a completed run, not a run that never began.
    static constexpr std::uint32_t StartWindowMs = 100000;
    // A run that has not ended this long after the unit accepted the
    // request has failed.
    static constexpr int TimeLimitMs = 180000;
    // The unit's pause before its new configuration can be read.
    static constexpr int IdleReadBackMs = 25000;
    static constexpr int ConfiguredReadBackMs = 10000;

    // The status and the time now, in milliseconds of a clock that wraps at
    // 32 bits; accessPoint: the unit registers a client (else it is a bridge
    // that joins an access point).
    TAction OnStatus(int status, bool accessPoint, std::uint32_t now);
    // Milliseconds of a steady clock, wrapping at 32 bits.
    static std::uint32_t Now();

    // When the last "Start WSC Process" arrived.
    bool HaveStartTick = false;
    std::uint32_t StartTick = 0;
};
