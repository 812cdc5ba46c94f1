#pragma once

#include "uctlwanted.h"

#include <QList>
#include <QString>

// A plan: the units to configure and the state each should reach.
//   {"version": 1, "passwordFile": "all.pw",
//    "units": [{"unit": "02:50:43:00:00:01", "passwordFile": "one.pw",
//               "mode": "ap", "ip": {...}, "wireless": {...}}, ...]}
// "unit" is a MAC or a name; file names are taken from the plan's folder.
struct TPlanEntry
{
    QString Unit;
    QString Password;
    TCtlWanted Wanted;
};

class CCtlPlan
{
public:
    static constexpr int Version = 1;

    // Reads and checks the whole plan, password files included; false with
    // the first fault found ("plan.json: units[2].ip: ...").
    bool Load(const QString &path, QString *error);
    const QList<TPlanEntry> &Entries() const { return m_entries; }

private:
    QList<TPlanEntry> m_entries;
};
