#include "uwindowdrag.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

TWindowDrag::TWindowDrag(QWidget *handle) : QObject(handle), m_handle(handle), m_window(handle->window())
{
    handle->installEventFilter(this);
    m_window->installEventFilter(this);
    auto *shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F7), m_window);
    connect(shortcut, &QShortcut::activated, this, &TWindowDrag::StartKeyboardMove);
}

void TWindowDrag::StartKeyboardMove()
{
    if (m_keyMove || !m_window->isVisible())
        return;
    m_keyMove = true;
    m_keyMoveOrigin = m_window->pos();
    m_window->grabKeyboard();
}

void TWindowDrag::EndKeyboardMove(bool keep)
{
    if (!m_keyMove)
        return;
    m_keyMove = false;
    m_window->releaseKeyboard();
    if (!keep)
        m_window->move(m_keyMoveOrigin);
}

bool TWindowDrag::KeyboardMoveEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *e = static_cast<QKeyEvent *>(event);
        const int step = e->modifiers() & Qt::ControlModifier ? 1 : KeyStep;
        QPoint by;
        switch (e->key()) {
        case Qt::Key_Left: by = {-step, 0}; break;
        case Qt::Key_Right: by = {step, 0}; break;
        case Qt::Key_Up: by = {0, -step}; break;
        case Qt::Key_Down: by = {0, step}; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: EndKeyboardMove(true); return true;
        case Qt::Key_Escape: EndKeyboardMove(false); return true;
        default: return true; // nothing else happens while the window moves
        }
        // The whole window stays on the desktop.
        QRect place(m_window->pos() + by, m_window->size());
        if (const QScreen *screen = m_window->screen()) {
            const QRect desk = screen->virtualGeometry();
            place.moveLeft(qBound(desk.left(), place.left(), desk.right() + 1 - place.width()));
            place.moveTop(qBound(desk.top(), place.top(), desk.bottom() + 1 - place.height()));
        }
        m_window->move(place.topLeft());
        return true;
    }
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        EndKeyboardMove(true);
        return false;
    default:
        return false;
    }
}

bool TWindowDrag::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window)
        return m_keyMove && KeyboardMoveEvent(event);
    if (watched != m_handle)
        return false;
    QWidget *window = m_handle->window();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            m_pressed = true;
            m_systemMove = false;
            m_grabOffset = e->globalPosition().toPoint() - window->pos();
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!(e->buttons() & Qt::LeftButton) || !m_pressed)
            return false;
        if (m_systemMove)
            return true;
        // The window manager moves the window the way it moves any window;
        // where there is none to ask (no window manager, offscreen), the
        // window follows the mouse itself.
        if (QWindow *handle = window->windowHandle(); handle && handle->startSystemMove()) {
            m_systemMove = true;
            return true;
        }
        window->move(e->globalPosition().toPoint() - m_grabOffset);
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        m_systemMove = false;
        return false;
    default:
        return false;
    }
}
