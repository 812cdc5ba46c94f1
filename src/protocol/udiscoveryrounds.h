#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <functional>

// Extra rounds of one discovery. A discovery is one request and one wait;
// on a LAN of many units the replies come as one burst, and a receive buffer
// that overflows (the kernel counts the drops) or a link that loses
// datagrams costs units. Every round interval the rounds look at what the
// last round brought: new units or dropped datagrams mean another request,
// until a round brings neither, the rounds run out, or the next round would
// not fit in the discovery's wait. Units answer every request; the engine
// keeps one record per MAC, so a later round only fills the gaps.
class CDiscoveryRounds : public QObject
{
    Q_OBJECT
public:
    struct TCounts
    {
        std::size_t Units = 0;     // records so far
        std::uint64_t Dropped = 0; // datagrams the sockets dropped so far
    };
    using TCounter = std::function<TCounts()>;
    // Sends the request again; false when the discovery is no longer
    // pending (another request took over).
    using TResend = std::function<bool(int round)>;

    static constexpr int DefaultMaxRounds = 8;

    CDiscoveryRounds(TCounter count, TResend resend, QObject *parent = nullptr);

    // After the discovery's first request, with its whole wait (ms).
    void Start(int waitMs);
    void Stop();

    // 1: the single request and no more (the engine without the mend).
    void SetMaxRounds(int rounds) { m_maxRounds = rounds < 1 ? 1 : rounds; }
    int MaxRounds() const { return m_maxRounds; }

    // A unit's first reply came in (for the figures: when the last one did).
    void NoteFound() { m_lastFoundMs = m_clock.isValid() ? m_clock.elapsed() : 0; }
    qint64 LastFoundMs() const { return m_lastFoundMs; }

    // Of the latest discovery.
    bool Running() const { return m_timer.isActive(); }
    int Rounds() const { return m_rounds; }
    std::uint64_t Dropped() const { return m_count().Dropped - m_first.Dropped; }

    // The time between rounds for a discovery of that wait.
    static int IntervalFor(int waitMs);

private:
    void Tick();

    TCounter m_count;
    TResend m_resend;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_waitMs = 0;
    int m_maxRounds = DefaultMaxRounds;
    int m_rounds = 0;
    qint64 m_lastFoundMs = 0;
    TCounts m_first;
    TCounts m_last;
};
