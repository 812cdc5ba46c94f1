#include "umessages.h"

#include <QCoreApplication>

namespace {
QPointer<QObject> g_mainWindow;
}

TMessageEvent::TMessageEvent(unsigned msg, WPARAM wParam, LPARAM lParam)
    : QEvent(EventType()), Msg(msg), WParam(wParam), LParam(lParam)
{
}

QEvent::Type TMessageEvent::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool PostMessage(QObject *target, unsigned msg, WPARAM wParam, LPARAM lParam)
{
    if (!target)
        return false;
    QCoreApplication::postEvent(target, new TMessageEvent(msg, wParam, lParam));
    return true;
}

LPARAM SendMessage(QObject *target, unsigned msg, WPARAM wParam, LPARAM lParam)
{
    if (!target)
        return 0;
    TMessageEvent ev(msg, wParam, lParam);
    QCoreApplication::sendEvent(target, &ev);
    return ev.Result;
}

void SetMainWindow(QObject *receiver)
{
    g_mainWindow = receiver;
}

QObject *MainWindow()
{
    return g_mainWindow.data();
}
