#pragma once

#include "controls/uwraplabel.h"
#include "pages/uprogressrun.h"
#include "uframewlprofpage.h"
#include "uprintmodule.h"

#include <QLabel>
#include <QPrinter>
#include <memory>

// A label that shows its text cut with a trailing ellipsis when it does not
// fit, while text() keeps the whole of it (what is saved and printed).
class TElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget *parent = nullptr);
    // The text as it is drawn.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The summary of the profile, its apply (with one retry through a fresh
// login and the read-back of the configuration), save and print.
class TFrameWlProfConfirm : public TFrameWlProfPage
{
    Q_OBJECT
public:
    explicit TFrameWlProfConfirm(QWidget *parent = nullptr);

    void Init() override;
    bool CanEnter(TFrameBase *fromPage, int direction, LPARAM param) override;

    QLabel *LbNetworkInfo;
    QLabel *LbIP, *LblIP;
    QLabel *LbMask, *LblMask;
    QLabel *LbGateway, *LblGateway;
    QLabel *LbWirelessInfo;
    QLabel *LbSSID;
    TElidedLabel *LblSSID;
    QLabel *LbWirelessMode, *LblWirelessMode;
    QLabel *LbSecurity, *LblSecurity;
    QLabel *LbInfo1, *LblInfo1;
    QLabel *LbInfo2, *LblInfo2;
    QLabel *LbInfo3;
    TWrapLabel *LblInfo3;
    QLabel *LbComfirmMsg;
    TTrifaceBtn *BtnSave;
    TTrifaceBtn *BtnPrint;
    // The printer the print dialog sets up, made on first use (tests point
    // it at a file). Opens the print module; throws std::runtime_error when
    // it cannot (Print reports that before it gets here).
    QPrinter &Printer();
    // The print module; empty: the one beside the program.
    QString PrintModulePath;

    // Where the save dialog opens; empty: the user's documents folder.
    QString SaveFolder;
    // The pause before the configuration is read back; tests shorten it.
    int ReadBackPauseMs = 3000;

    void BtnSaveClick();
    void BtnPrintClick();

    // Whether the network rows are part of the summary.
    bool NetworkShown() const;
    // The summary as saved: lines ending with CR LF.
    QByteArray SummaryText() const;
    // Draws the summary on a printer (or any paint device) in its units;
    // false when the printing could not be started or finished.
    bool PrintSummary(QPaintDevice &device) const;

protected:
    bool StoreValues() override;
    bool event(QEvent *e) override;

private:
    struct TRow
    {
        QLabel *Caption;
        QLabel *Value;
    };
    QList<TRow> ItemRows() const;
    void FillSummary();
    void PlaceRows(bool networkShown);
    // The line about saving with its buttons, moved down by that much.
    void PlaceSaveRow(int down);
    void StartApply();
    void HandleMessage(unsigned msg, WPARAM wParam, LPARAM lParam);

    int m_saveRowDown = 0; // how far the save row sits below its place
    TProgressRun m_run;
    bool m_retry = false;
    std::int32_t m_appliedMode = 0; // the device mode the settings were sent for
    TPrintModule m_print;
    std::unique_ptr<QPrinter, void (*)(QPrinter *)> m_printer{nullptr, nullptr};
};
