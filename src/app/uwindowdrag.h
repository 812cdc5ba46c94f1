#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// Lets a borderless window be dragged by one of its widgets (its background
// picture): moving the mouse over it with the left button held moves the
// window as a drag on a title bar would. Presses that start on other widgets
// do not reach the handle and move nothing.
//
// With no title bar there is no window menu either; Alt+F7 starts its Move
// for the keyboard: the arrow keys move the window (10 pixels a press, 1 with
// Ctrl), Enter keeps the place, Escape puts the window back.
class TWindowDrag : public QObject
{
    Q_OBJECT
public:
    explicit TWindowDrag(QWidget *handle);

    static constexpr int KeyStep = 10;

    // Whether the arrow keys move the window now.
    bool KeyboardMoving() const { return m_keyMove; }
    void StartKeyboardMove();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool KeyboardMoveEvent(QEvent *event);
    void EndKeyboardMove(bool keep);

    QWidget *m_handle;
    QWidget *m_window;
    bool m_keyMove = false;
    QPoint m_keyMoveOrigin;
    bool m_systemMove = false;
    bool m_pressed = false;
    QPoint m_grabOffset; // mouse position relative to the window's corner
};
