#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// Lets a borderless window be dragged by one of its widgets (its background
// picture): moving the mouse over it with the left button held moves the
// window as a drag on a title bar would. Presses that start on other widgets
// do not reach the handle and move nothing.
class TWindowDrag : public QObject
{
    Q_OBJECT
public:
    explicit TWindowDrag(QWidget *handle);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_handle;
    bool m_systemMove = false;
    bool m_pressed = false;
    QPoint m_grabOffset; // mouse position relative to the window's corner
};
