#pragma once

#include "pages/uframebase.h"

class QGroupBox;
class QLabel;
class QTimer;
class TTrifaceBtn;
class TUserGuideFlow;

// A greeting with Start and User Guide. Hosted and initialised, but no
// navigation row leads to it: the launcher offers the same functions.
class TFrameWelcome : public TFrameBase
{
    Q_OBJECT
public:
    explicit TFrameWelcome(QWidget *parent = nullptr);

    void Init() override;

    QLabel *ImgBG;
    TTrifaceBtn *BtnExit;
    TTrifaceBtn *BtnUG;
    TTrifaceBtn *BtnStart;
    QGroupBox *GBoxWelcome;
    QLabel *LbInfo1;
    // The user guide flow with this page's own setup watch
    // (TimerInstAcrobat, setupWaitTicks).
    TUserGuideFlow *UserGuide;
    QTimer *TimerInstAcrobat;

    void BtnExitClick();
    void BtnStartClick();
    void BtnUGClick();
};
