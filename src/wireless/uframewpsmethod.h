#pragma once

#include "app/uwpscourse.h"
#include "pages/uframebase.h"
#include "pages/uprogressrun.h"
#include "uformwpssurvey.h"

#include <QByteArray>
#include <QPointer>
#include <cstdint>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;
class TFormWPSSurvey;
class TTrifaceBtn;

// The name of a WPS status value in the log ("Unknown" for others).
const char *WpsStatusName(int status);

// Wi-Fi Protected Setup by push button or PIN, in both device modes: the
// unit is asked to start WPS and its status events are followed until it
// reports the end, or the time limit passes; the configuration is then read
// back.
class TFrameWPSMethod : public TFrameBase
{
    Q_OBJECT
public:
    explicit TFrameWPSMethod(QWidget *parent = nullptr);

    void Init() override;
    bool CanEnter(TFrameBase *fromPage, int direction, LPARAM param) override;

    QLabel *ImgBG;
    QGroupBox *GBoxWPSMethod;
    QRadioButton *RBtnPBC;
    QLabel *LbPBCInfo;
    QRadioButton *RBtnPIN;
    QLabel *LbSSID;
    QLineEdit *EdtSSID;
    TTrifaceBtn *BtnSelect;
    QLabel *LbDevPIN;
    QLineEdit *EdtPIN;
    QLabel *LbDevPINCode;
    QLabel *LbPINInfo;
    QLabel *LbWPSMethodMsg;
    TTrifaceBtn *BtnExit;
    TTrifaceBtn *BtnBack;
    TTrifaceBtn *BtnNext;
    // The limit for the unit's WPS run after it accepted the request.
    QTimer *TimerTimerout;
    int TimeLimitMs = CWpsCourse::TimeLimitMs;

    // Pauses before the configuration is read back: after "Idle" and after
    // "Configured" (access point). Tests shorten them.
    int IdleReadBackMs = CWpsCourse::IdleReadBackMs;
    int ConfiguredReadBackMs = CWpsCourse::ConfiguredReadBackMs;
    // Milliseconds of a steady clock that wraps at 32 bits; tests replace it.
    static std::function<std::uint32_t()> TickCount;

    bool EventsArmed() const { return m_armed; }
    TFormWPSSurvey *SurveyWindow() const { return m_survey; }

    void updateinfo();
    void BtnNextClick();
    void BtnSelectClick();
    void BtnExitClick();
    void BtnBackClick();
    void TimerTimeroutTimer();

protected:
    bool event(QEvent *e) override;

private:
    // The course of the run; each Connect starts a fresh one.
    CWpsCourse m_course;

    void StartConnect();
    void HandleMessage(unsigned msg, WPARAM wParam, LPARAM lParam);
    void RecvWPSStatus(int status);
    void Disarm();

    TProgressRun m_run;
    QPointer<TFormWPSSurvey> m_survey;
    // The network name's bytes behind the text EdtSSID was filled with.
    QByteArray m_ssidBytes;
    bool m_retry = false;
    bool m_armed = false;
};
