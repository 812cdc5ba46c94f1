#pragma once

#include "pages/uframebase.h"
#include "pages/uprogressrun.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class TTrifaceBtn;

// Logs in to the chosen unit and reads its configuration.
class TFramePassword : public TFrameBase
{
    Q_OBJECT
public:
    static constexpr int LoginWaitMs = 5000;
    static constexpr int GetConfigWaitMs = 15000;
    static constexpr int MaxPasswordLength = 16;

    explicit TFramePassword(QWidget *parent = nullptr);

    void Init() override;
    bool CanEnter(TFrameBase *fromPage, int direction, LPARAM param) override;
    void AfterEnter(TFrameBase *fromPage, int direction, LPARAM param) override;

    QLabel *ImgBG;
    QGroupBox *GBoxPassword;
    QLabel *LbPassword;
    QLineEdit *EdtPassword;
    QLabel *LbDefPswd;
    QLabel *LbInfo1;
    TTrifaceBtn *BtnExit;
    TTrifaceBtn *BtnBack;
    TTrifaceBtn *BtnLogin;

    void BtnLoginClick();
    void BtnBackClick();
    void BtnExitClick();

protected:
    bool event(QEvent *event) override;

private:
    TProgressRun m_login;
};
