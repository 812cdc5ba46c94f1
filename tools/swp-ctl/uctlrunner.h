#pragma once

#include "uctlcommandline.h"
#include "uunitfinder.h"

#include <QJsonObject>
#include <QStringList>
#include <memory>

class TFormUDP;
class CUnitJob;

// Runs one parsed swp-ctl command: discovery, the unit's jobs, the output.
class CCtlRunner
{
public:
    explicit CCtlRunner(const TCtlArgs &args);
    ~CCtlRunner();
    int Run();

private:
    int Discover();
    int Doctor();
    int Show();
    int Set();
    int Survey();
    int Join();
    int Wps();
    int Apply();

    // Discovers and finds the command's unit; -1 when found, else the exit
    // status (message written).
    int FindUnit(const QString &unit, int &index);
    bool Password(QString &out);
    // The password and the command's unit; -1 to go on, else the exit status.
    int Prepare(QString &password, TFoundUnit &unit);
    // Runs the job to its end (the event loop runs meanwhile).
    void Wait(CUnitJob &job);
    int JobFailure(const CUnitJob &job);
    void Print(const QJsonObject &doc);
    void Print(const QStringList &lines);
    static void Message(const QString &text);

    TCtlArgs m_args;
    std::unique_ptr<TFormUDP> m_engine;
    std::unique_ptr<CUnitFinder> m_finder;
};
