#pragma once

#include "protocol/udiagnosis.h"

#include <QDialog>

class QLabel;
class QTextBrowser;
class TTrifaceBtn;

// "Why is no unit listed?": what the diagnosis looked at on this PC and, for
// each problem, what to do and the command to type.
class TFormDiagnosis : public QDialog
{
    Q_OBJECT
public:
    explicit TFormDiagnosis(const TDiagReport &report, QWidget *parent = nullptr);

    // Diagnoses this PC (with the engine's count of rejected datagrams) and
    // shows the result modally over the window of page.
    static void Run(QWidget *page);

    QLabel *LbDiagInfo;
    QTextBrowser *MemoReport;
    TTrifaceBtn *BtnClose;

    // The report as shown, for the log and for tests.
    const TDiagReport &Report() const { return m_report; }

private:
    TDiagReport m_report;
};
