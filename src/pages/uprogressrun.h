#pragma once

#include "platform/umessages.h"

#include <QPointer>
#include <functional>

class QWidget;
class TFormProgress;

// One exchange with the unit under the modal progress window, as the pages
// run it: the window is made for the run, started with the page's first
// request, ended by the page's message handler with 1 (success) or 2, and
// destroyed afterwards. Handlers run inside nested event loops (the modal
// window itself, WaitPumping), so the window may be gone by the time a
// handler looks again: IsOpen() says whether it is still there.
class TProgressRun
{
public:
    // Runs the window over the page; the result of ShowCentered.
    int Run(QWidget *page, std::function<void()> onProcess);
    // The window exists and has not been ended yet (an ended window lives
    // on until its modal loop unwinds).
    bool IsOpen() const;
    // Open and its first request started. A reply or time-out that arrives
    // before that was posted for a request of before the run (a read the
    // page started on entry, say) and is not the run's.
    bool Accepts() const { return IsOpen() && m_started; }
    // Ends the window with the result; nothing when it is gone.
    void End(int result);

private:
    QPointer<TFormProgress> m_window;
    bool m_started = false;
};

// The IP apply exchange of the setup method and IP configuration pages:
// NewIPSettings is sent (after a login when the session is gone), a lost
// reply is retried once through logout and a fresh login, and an accepted
// setting is read back after the unit's restart pause.
class TIPApplyExchange
{
public:
    static constexpr int IPSettingWaitMs = 32000;
    static constexpr int LoginWaitMs = 5000;
    static constexpr int GetConfigWaitMs = 15000;
    static constexpr int RestartPauseMs = 3000;

    // True when the window ended with 1. Sets the one-shot retry.
    bool Run(QWidget *page);
    // The page's handler for UM_UDP_REPLY and UM_UDP_TIMEOUT; messages that
    // arrive while no window is open are dropped.
    void HandleMessage(unsigned msg, WPARAM wParam, LPARAM lParam);
    bool IsOpen() const { return m_run.IsOpen(); }
    bool Accepts() const { return m_run.Accepts(); }

    bool Retry = false;

private:
    void OnProcess();

    TProgressRun m_run;
};
