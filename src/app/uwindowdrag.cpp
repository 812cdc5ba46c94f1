#include "uwindowdrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

TWindowDrag::TWindowDrag(QWidget *handle) : QObject(handle), m_handle(handle)
{
    handle->installEventFilter(this);
}

bool TWindowDrag::eventFilter(QObject *watched, QEvent *event)
{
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
