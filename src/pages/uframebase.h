#pragma once

#include "platform/umessages.h"

#include <QFrame>
#include <QPointer>

class QAbstractButton;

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

    // The button that Enter presses wherever the focus is on the page (but
    // on another button): Next or its like. Null for none.
    virtual QAbstractButton *DefaultButton() const;
    // Presses the default button when it is shown and enabled; false when
    // the page has none.
    bool PressDefault();
    // Gives the focus to the page's first control in Tab order, or to its
    // default button when it has no other control, unless the focus is on
    // the page already (the page chose where it goes).
    void FocusFirstControl();
    // The checked radio button of w's group when w is an unchecked one of
    // it; w otherwise.
    static QWidget *CheckedInGroup(QWidget *w);

protected:
    void SetDefaultButton(QAbstractButton *button);
    void keyPressEvent(QKeyEvent *event) override;

    // Posts a navigation request (NAV_EXIT, NAV_NEXT, NAV_BACK) to the main
    // window; it is handled once the current handler has returned.
    static void Navigate(WPARAM kind);

private:
    QPointer<QAbstractButton> m_defaultButton;
};
