#include "uprogressrun.h"

#include "app/udebug.h"
#include "app/uformprogress.h"
#include "app/uutility.h"
#include "protocol/uformudp.h"
#include "protocol/uformudpinstance.h"

#include <memory>

int TProgressRun::Run(QWidget *page, std::function<void()> onProcess)
{
    // The user has moved on: a request still out from before the run (a
    // read the page sent on entry, say) is no longer wanted, and its late
    // answer must neither end the run nor overwrite what the run will send.
    if (TFormUDP *udp = FormUDP())
        udp->AbandonRequest();
    auto window = std::make_unique<TFormProgress>();
    m_window = window.get();
    m_started = false;
    window->TimerTag = 0;
    window->OnProcess = [this, onProcess = std::move(onProcess)] {
        m_started = true;
        onProcess();
    };
    const int result = window->ShowCentered(page);
    window.reset();
    return result;
}

bool TProgressRun::IsOpen() const
{
    return m_window && m_window->isVisible();
}

void TProgressRun::End(int result)
{
    if (IsOpen())
        m_window->done(result);
}

bool TIPApplyExchange::Run(QWidget *page)
{
    Retry = true;
    return m_run.Run(page, [this] { OnProcess(); }) == 1;
}

void TIPApplyExchange::OnProcess()
{
    TFormUDP *udp = FormUDP();
    if (udp && udp->LoggedIn) {
        if (!udp->SendIPSetting(IPSettingWaitMs))
            m_run.End(2);
    } else if (udp && Retry) {
        Retry = false;
        udp->SendLogin(LoginWaitMs);
    } else {
        m_run.End(2);
    }
}

void TIPApplyExchange::HandleMessage(unsigned msg, WPARAM wParam, LPARAM lParam)
{
    if (!m_run.Accepts())
        return;
    TFormUDP *udp = FormUDP();
    if (msg == UM_UDP_REPLY) {
        switch (wParam) {
        case REQ_IP_SETTING:
            if (lParam == 0) {
                m_run.End(2);
                break;
            }
            // The unit restarts with the new settings; the pause runs the
            // event loop, which may close the window meanwhile.
            WaitPumping(RestartPauseMs);
            if (!m_run.IsOpen())
                break;
            if (!udp || !udp->SendGetConfig(GetConfigWaitMs))
                m_run.End(2);
            break;
        case REQ_LOGIN:
            if (lParam != 0)
                OnProcess();
            else
                m_run.End(2);
            break;
        case REQ_GET_CONFIG: m_run.End(1); break;
        default: break;
        }
    } else if (msg == UM_UDP_TIMEOUT) {
        switch (wParam) {
        case REQ_IP_SETTING:
            if (Retry && udp) {
                Retry = false;
                DebugPrintf("TIPApplyExchange: no answer to the IP settings, logging in again");
                udp->SendLogout(0);
                udp->SendLogin(LoginWaitMs);
            } else {
                m_run.End(2);
            }
            break;
        case REQ_LOGIN:
        case REQ_GET_CONFIG: m_run.End(2); break;
        default: break;
        }
    }
}
