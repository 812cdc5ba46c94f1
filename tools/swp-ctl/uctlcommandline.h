#pragma once

#include "uctlwanted.h"

#include "app/uwpscourse.h"

#include <QString>
#include <QStringList>

// One swp-ctl command line, parsed and checked.
struct TCtlArgs
{
    QString Command;
    QStringList Positional;
    bool Json = false;
    bool Verbose = false;
    bool DryRun = false;
    int DiscoverMs = 4000;
    // Units configured at the same time. A unit's time is almost all
    // waiting (replies, its restarts), so sessions in parallel cost the PC
    // little: with this many, 1 000 units take two waves of one unit's time.
    static constexpr int DefaultJobs = 512;
    static constexpr int MaxJobs = 4096;
    int Jobs = DefaultJobs;
    int Rate = 0; // datagrams per second at most, 0: no limit
    QStringList Interfaces;
    QString PasswordFile;
    TCtlWanted Wanted; // set, join
    QString Bssid;     // join
    int WpsWaitMs = CWpsCourse::TimeLimitMs; // as the WPS page
    QString PinFile;   // wps: the client's PIN
};

class CCtlCommandLine
{
public:
    static const QStringList &Commands();

    // The arguments after the program name. Returns -1 to go on, or the
    // exit status (help printed: 0; a usage error, message on stderr: 2).
    int Parse(const QStringList &arguments, TCtlArgs &out);

    static QString Usage();
};
