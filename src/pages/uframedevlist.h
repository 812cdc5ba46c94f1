#pragma once

#include "pages/uframebase.h"
#include "protocol/udevicerecords.h"

#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
class TSortListView;
class TTrifaceBtn;

// Searches the LAN for units and lets the user choose the one to configure
// (g_Var.SelectedDevice).
class TFrameDevList : public TFrameBase
{
    Q_OBJECT
public:
    static constexpr int DiscoverWaitMs = 4000;
    // The fallback when the engine's own time-out never arrives.
    static constexpr int SearchFallbackMs = 10000;

    explicit TFrameDevList(QWidget *parent = nullptr);

    void Init() override;
    void Done() override;
    bool CanEnter(TFrameBase *fromPage, int direction, LPARAM param) override;

    QLabel *ImgBG;
    QGroupBox *GBoxDevList;
    QLabel *LbDevListInfo;
    TSortListView *LvDevList;
    TTrifaceBtn *BtnRefresh;
    // "Why is no unit listed?": shown after a search that found nothing and
    // when the search could not start, unless Setting/Diagnosis is 0.
    QPushButton *BtnDiagnose;
    QLabel *PlSearch;
    TTrifaceBtn *BtnExit;
    TTrifaceBtn *BtnBack;
    TTrifaceBtn *BtnCfg;
    QTimer *TimerSearch;

    void BtnRefreshClick();
    void TimerSearchTimer();
    void LvDevListSelectItem();
    void BtnCfgClick();
    void BtnBackClick();
    void BtnExitClick();
    void BtnDiagnoseClick();

    // The record of each row, in row order.
    const std::vector<DeviceInfo> &Records() const { return m_records; }

protected:
    bool event(QEvent *event) override;

private:
    void ClearList();
    void OfferDiagnosis();

    std::vector<DeviceInfo> m_records;
};
