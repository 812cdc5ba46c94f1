#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into a call on the event loop's thread (a signal
// handler may do next to nothing; it writes one byte to a socket pair).
class CSignalWatch : public QObject
{
public:
    explicit CSignalWatch(std::function<void(int)> onSignal, QObject *parent = nullptr);
    ~CSignalWatch() override;
    CSignalWatch(const CSignalWatch &) = delete;
    CSignalWatch &operator=(const CSignalWatch &) = delete;

    bool Ok() const { return m_notifier != nullptr; }

private:
    std::function<void(int)> m_onSignal;
    QSocketNotifier *m_notifier = nullptr;
};
