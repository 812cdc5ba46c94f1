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
    int Jobs = 1;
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
