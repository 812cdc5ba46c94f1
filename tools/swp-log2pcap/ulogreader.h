#pragma once

#include "upcapwriter.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// One datagram as the wizard's debug log shows it.
struct LogDatagram
{
    qint64 UsecSinceEpoch = 0;
    bool Sent = false;
    PcapEndpoint From;
    PcapEndpoint To;
    QByteArray Bytes; // as traced: payloads in plain text
};

// Reads the datagrams out of a debug log: the [Tx] and [Rx] lines with the
// hex lines that follow them. The log holds times of day only; `lastDate` is
// the date of the log's last line (the file's modification date, usually),
// and each step back in time counts as a midnight passed.
class CLogReader
{
public:
    explicit CLogReader(const QDate &lastDate);

    void Read(const QByteArray &text);
    const QList<LogDatagram> &Datagrams() const { return m_datagrams; }
    // Packets the log announces but does not hold whole, one line each.
    const QStringList &Problems() const { return m_problems; }

private:
    struct Interface
    {
        std::array<std::uint8_t, 6> Mac{};
        std::uint32_t Ip = 0;
    };
    struct Pending
    {
        int Line = 0;
        int TimeMs = 0;
        int Day = 0;
        bool Sent = false;
        int Size = 0;
        QByteArray Bytes;
        PcapEndpoint Peer;
        bool OwnId = false; // a further session's request: its header MAC went out as traced
    };

    void Line(int number, const QByteArray &line);
    void Finish();

    QDate m_lastDate;
    QList<Interface> m_interfaces;
    bool m_interfacesDone = true;
    std::uint32_t m_localIp = 0;
    std::uint16_t m_unitPort = 5432;
    int m_lastTimeMs = -1;
    int m_day = 0;
    bool m_havePending = false;
    bool m_ownId = false;
    Pending m_pending;
    struct Stamped
    {
        Pending Packet;
        QList<Interface> Interfaces;
        std::uint32_t LocalIp = 0;
        std::uint16_t UnitPort = 0;
    };
    QList<Stamped> m_done;
    QList<LogDatagram> m_datagrams;
    QStringList m_problems;
};
