#pragma once

// swp-ctl's exit status; README.md and swp-ctl.1 list the same values.
enum TCtlExit : int {
    ExitOk = 0,
    ExitFailure = 1,       // no usable interface, a file that cannot be read
    ExitUsage = 2,         // bad command line, bad plan, a value the pages would refuse
    ExitNotFound = 3,      // no such unit, or a name that several units share
    ExitLoginRefused = 4,  // the password was refused
    ExitTimeout = 5,       // the unit stopped answering
    ExitRefused = 6,       // the unit refused a setting, or read back something else
    ExitPlanFailed = 7,    // some units of a plan failed
    ExitDiagnosed = 8,     // doctor: no unit found, and something on this PC keeps them from being found
};
