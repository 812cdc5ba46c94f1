#pragma once

class QKeyEvent;
class QWidget;

// What the windows share so that they can be used with the keyboard alone.

// Sets the Tab order of the controls inside scope to their reading order on
// screen: line by line from the top, left to right within a line (controls
// whose heights overlap share a line). Composite controls (a list, a combo
// box, the IP address box) are one stop each; hidden controls are placed
// where they will show. Run it again when controls have moved.
void SortTabOrder(QWidget *scope);

// Centres a window on the screen that holds the mouse (the primary screen
// when none does), within the part of it that panels leave free.
void PlaceOnMouseScreen(QWidget *window);

// The exit question of the Exit buttons ("MSG_Exit"); true when the answer
// is to exit.
bool ConfirmExit(QWidget *parent);

// Enter or Return (on the main keys or the keypad) with no other modifier.
bool IsEnterKey(const QKeyEvent *event);
// Escape with no modifier.
bool IsEscapeKey(const QKeyEvent *event);
