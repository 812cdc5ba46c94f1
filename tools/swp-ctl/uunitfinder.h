#pragma once

#include "protocol/udevicerecords.h"

#include <QList>
#include <QString>

class TFormUDP;

// A unit heard in the discovery and the interface that heard it.
struct TFoundUnit
{
    DeviceInfo Info;
    QString Interface;
};

// Discovery over the engine's sockets, and a unit named on the command line
// or in a plan: a MAC, or a name that exactly one unit has.
class CUnitFinder
{
public:
    explicit CUnitFinder(TFormUDP &engine);

    // Waits the whole time: discovery has no end but its time-out. False
    // when no interface could be opened.
    bool Discover(int timeoutMs);
    const QList<TFoundUnit> &Units() const { return m_units; }

    // The unit's index, or -1 with the reason (no such unit, or the name of
    // several units, naming their MACs).
    int Find(const QString &unit, QString *error) const;

private:
    TFormUDP &m_engine;
    QList<TFoundUnit> m_units;
};
