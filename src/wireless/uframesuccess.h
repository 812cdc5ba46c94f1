#pragma once

#include "pages/uframebase.h"

class QGroupBox;
class QLabel;
class TTrifaceBtn;

// The last page: the unit is configured.
class TFrameSuccess : public TFrameBase
{
    Q_OBJECT
public:
    explicit TFrameSuccess(QWidget *parent = nullptr);

    void Init() override;

    QLabel *ImgBG;
    QGroupBox *GBoxSuccess;
    QLabel *LbSuccess1;
    QLabel *LbSuccess2;
    TTrifaceBtn *BtnExit;
    TTrifaceBtn *BtnBack;
    TTrifaceBtn *BtnNext;

    void BtnExitClick();
    void BtnBackClick();
    void BtnNextClick();
};
