#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <cstdint>

// Window messages of the wizard, carried as Qt events. A message is posted to
// (or sent to) a QObject; receivers handle TMessageEvent in event() or
// customEvent().

constexpr unsigned UM_NAVIGATE    = 0x8064;
constexpr unsigned UM_SOCKET_READ = 0x8065;
constexpr unsigned UM_UDP_REPLY   = 0x8066;
constexpr unsigned UM_UDP_TIMEOUT = 0x8067;
constexpr unsigned UM_UDP_EVENT   = 0x8068;

constexpr std::uintptr_t NAV_EXIT = 1;
constexpr std::uintptr_t NAV_NEXT = 2;
constexpr std::uintptr_t NAV_BACK = 3;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

class TMessageEvent final : public QEvent
{
public:
    TMessageEvent(unsigned msg, WPARAM wParam, LPARAM lParam);

    static QEvent::Type EventType();

    unsigned Msg;
    WPARAM WParam;
    LPARAM LParam;
    LPARAM Result = 0; // set by a handler of a sent message
};

// Queues the message behind every message already posted; it is handled once
// control returns to the event loop. Returns false when there is no target.
bool PostMessage(QObject *target, unsigned msg, WPARAM wParam, LPARAM lParam);

// Delivers the message at once and returns the handler's Result; 0 when
// there is no target or nobody handled it.
LPARAM SendMessage(QObject *target, unsigned msg, WPARAM wParam, LPARAM lParam);

// The application's main window: the receiver of every protocol and
// navigation message. The engine and headless programs post to it without
// knowing what it is.
void SetMainWindow(QObject *receiver);
QObject *MainWindow();
