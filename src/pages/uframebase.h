#pragma once

#include "platform/umessages.h"

#include <QFrame>
#include <QPointer>

// Direction of a page switch.
constexpr int DIR_FORWARD = 0;
constexpr int DIR_BACKWARD = 1;

// Base of every wizard page. The hosting window initialises each page once,
// asks a page whether it may be entered or left and tells it when that
// happened. Pages never switch pages themselves: they post UM_NAVIGATE to the
// application's main window. Messages relayed to the page on screen arrive as
// TMessageEvent (UM_UDP_REPLY, UM_UDP_TIMEOUT, UM_UDP_EVENT).
class TFrameBase : public QFrame
{
    Q_OBJECT
public:
    explicit TFrameBase(QWidget *parent = nullptr);

    // Applies the INI texts of the section named after the page's class.
    virtual void Init();
    virtual void Done();
    // Direction forward remembers fromPage in PrevPage.
    virtual bool CanEnter(TFrameBase *fromPage, int direction, LPARAM param);
    virtual void AfterEnter(TFrameBase *fromPage, int direction, LPARAM param);
    // Direction backward forgets PrevPage.
    virtual bool CanLeave(TFrameBase *toPage, int direction, LPARAM param);
    virtual void AfterLeave(TFrameBase *toPage, int direction, LPARAM param);

    // The page from which this page was last entered going forward.
    QPointer<TFrameBase> PrevPage;

    // The INI section of the page: its class name.
    QString Section() const;

protected:
    // Posts a navigation request (NAV_EXIT, NAV_NEXT, NAV_BACK) to the main
    // window; it is handled once the current handler has returned.
    static void Navigate(WPARAM kind);
};
