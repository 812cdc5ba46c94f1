#pragma once

#include "pages/uframebase.h"
#include "pages/uprogressrun.h"

class QGroupBox;
class QLabel;
class QRadioButton;
class TTrifaceBtn;

// The operating mode: access point or access point client (bridge). A
// changed choice is written to the unit at once.
class TFrameWlModeSel : public TFrameBase
{
    Q_OBJECT
public:
    explicit TFrameWlModeSel(QWidget *parent = nullptr);

    void Init() override;
    bool CanEnter(TFrameBase *fromPage, int direction, LPARAM param) override;
    void AfterEnter(TFrameBase *fromPage, int direction, LPARAM param) override;

    QLabel *ImgBG;
    QGroupBox *GBoxWlModeSel;
    QRadioButton *RBtnAPMode;
    QLabel *LbAPModeInfo;
    QLabel *Image1;
    QRadioButton *RBtnWirelessBridge;
    QLabel *LbWirelessBridgeInfo;
    QLabel *Image2;
    QLabel *Label1;
    TTrifaceBtn *BtnBack;
    TTrifaceBtn *BtnExit;
    TTrifaceBtn *BtnNext;

    // The pause before the configuration is read back after a mode change;
    // tests shorten it.
    int ReadBackPauseMs = 3000;

    void BtnNextClick();
    void BtnBackClick();
    void BtnExitClick();

protected:
    bool event(QEvent *e) override;

private:
    void ShowMode();
    void ChangeMode(std::int32_t chosen);
    void StartChange();
    void HandleMessage(unsigned msg, WPARAM wParam, LPARAM lParam);

    TProgressRun m_run;
    bool m_retry = false;
    std::int32_t m_wanted = 0; // the mode being set
};
