#pragma once

#include "protocol/udiagnosis.h"

#include <QDialog>
#include <functional>

class QLabel;
class QTextBrowser;
class TTrifaceBtn;

// "Why is no unit listed?": what the diagnosis looked at on this PC and, for
// each problem, what to do and the command to type.
class TFormDiagnosis : public QDialog
{
    Q_OBJECT
public:
    // The window with a report already made.
    explicit TFormDiagnosis(const TDiagReport &report, QWidget *parent = nullptr);
    // The window while `diagnose` runs on a thread of its own (reading the
    // system and walking a large ruleset can take a while): it says that it
    // is checking, stays responsive and shows the report when it is there.
    // The thread starts from the calling thread and so sees its network
    // namespace.
    explicit TFormDiagnosis(std::function<TDiagReport()> diagnose, QWidget *parent = nullptr);

    // Diagnoses this PC (with the engine's count of rejected datagrams and
    // whether its search opened any socket) and shows the result modally
    // over the window of page.
    static void Run(QWidget *page);
    // What Run evaluates instead of the live system, given the engine's
    // rejected counts and whether its search opened a socket; empty for the
    // system.
    using TDiagnoseHook = std::function<TDiagReport(const TRejectCounts &rejected, bool socketsOpened)>;
    static void SetDiagnoseHook(TDiagnoseHook hook);

    QLabel *LbDiagInfo;
    QTextBrowser *MemoReport;
    TTrifaceBtn *BtnClose;

    // The report as shown, for the log and for tests; empty until Ready().
    const TDiagReport &Report() const { return m_report; }
    bool Ready() const { return m_ready; }

private:
    void Show(const TDiagReport &report);

    TDiagReport m_report;
    bool m_ready = false;
};
