#pragma once

#include "pages/uframebase.h"

class QGroupBox;
class QLabel;
class QRadioButton;
class TTrifaceBtn;

// How the wireless settings are made: by hand or by WPS.
class TFrameSetWlMethod : public TFrameBase
{
    Q_OBJECT
public:
    explicit TFrameSetWlMethod(QWidget *parent = nullptr);

    void Init() override;
    bool CanEnter(TFrameBase *fromPage, int direction, LPARAM param) override;

    QLabel *ImgBG;
    QGroupBox *GBoxSetWlMethod;
    QLabel *LbSetWlInfo;
    QRadioButton *RBtnManual;
    QRadioButton *RBtnWPS;
    QLabel *LbSetWlMsg;
    QLabel *LbClickNext;
    TTrifaceBtn *BtnExit;
    TTrifaceBtn *BtnBack;
    TTrifaceBtn *BtnNext;

    void BtnNextClick();
    void BtnBackClick();
    void BtnExitClick();
};
