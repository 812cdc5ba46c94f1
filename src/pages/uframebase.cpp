#include "uframebase.h"

#include "app/uglobalvar.h"
#include "app/uguiutility.h"
#include "app/ukeyboard.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

TFrameBase::TFrameBase(QWidget *parent) : QFrame(parent)
{
    // The page itself is no stop of the Tab order: nothing would show where
    // the focus is. It still takes the focus when given it.
    setFocusPolicy(Qt::NoFocus);
}

QString TFrameBase::Section() const
{
    return QString::fromLatin1(metaObject()->className());
}

void TFrameBase::Init()
{
    if (!g_Var.Ini)
        return;
    TIniLock ini(*g_Var.Ini);
    ApplyTexts(this, Section(), *ini);
}

void TFrameBase::Done() {}

bool TFrameBase::CanEnter(TFrameBase *fromPage, int direction, LPARAM)
{
    if (direction == DIR_FORWARD)
        PrevPage = fromPage;
    return true;
}

void TFrameBase::AfterEnter(TFrameBase *, int, LPARAM) {}

bool TFrameBase::CanLeave(TFrameBase *, int direction, LPARAM)
{
    if (direction == DIR_BACKWARD)
        PrevPage = nullptr;
    return true;
}

void TFrameBase::AfterLeave(TFrameBase *, int, LPARAM) {}

void TFrameBase::Navigate(WPARAM kind)
{
    PostMessage(MainWindow(), UM_NAVIGATE, kind, 0);
}

void TFrameBase::SetDefaultButton(QAbstractButton *button)
{
    m_defaultButton = button;
}

QAbstractButton *TFrameBase::DefaultButton() const
{
    return m_defaultButton;
}

bool TFrameBase::PressDefault()
{
    QAbstractButton *button = DefaultButton();
    if (!button)
        return false;
    if (button->isVisibleTo(this) && button->isEnabled())
        button->click();
    return true;
}

void TFrameBase::keyPressEvent(QKeyEvent *event)
{
    if (IsEnterKey(event)) {
        // A held key would run through the pages faster than they show.
        if (event->isAutoRepeat() || PressDefault()) {
            event->accept();
            return;
        }
    }
    QFrame::keyPressEvent(event);
}

QWidget *TFrameBase::CheckedInGroup(QWidget *w)
{
    // Tab into a group of radio buttons lands on the chosen one; the focus
    // placed on entering a page does the same, not on a choice not made.
    auto *radio = qobject_cast<QRadioButton *>(w);
    if (!radio || radio->isChecked() || !radio->autoExclusive() || !radio->parentWidget())
        return w;
    for (QRadioButton *other : radio->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
        if (other->isChecked() && other->autoExclusive() && other->isVisible() && other->isEnabled())
            return other;
    return w;
}

void TFrameBase::FocusFirstControl()
{
    QWidget *window = this->window();
    // Styles draw the focus of a radio button, a list or a combo box only
    // once Tab has been pressed in the window; the focus the wizard places
    // is to be seen before that.
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    if (QWidget *focus = window->focusWidget(); focus && isAncestorOf(focus) && focus->isVisibleTo(window))
        return;
    const auto takesTab = [&](QWidget *w) {
        return isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled();
    };
    QWidget *firstButton = nullptr;
    QWidget *w = window;
    do {
        w = w->nextInFocusChain();
        if (!takesTab(w))
            continue;
        // The buttons along the bottom come last: Enter on a focused button
        // presses that button, and a first Enter should go on, not exit.
        if (!qobject_cast<QPushButton *>(w)) {
            CheckedInGroup(w)->setFocus(Qt::TabFocusReason);
            return;
        }
        if (!firstButton)
            firstButton = w;
    } while (w != window);
    QAbstractButton *button = DefaultButton();
    if (button && takesTab(button))
        button->setFocus(Qt::TabFocusReason);
    else if (firstButton)
        firstButton->setFocus(Qt::TabFocusReason);
}
