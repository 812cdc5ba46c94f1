#pragma once

#include "ufaultplan.h"
#include "uunitmodel.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTextStream>
#include <map>
#include <memory>
#include <vector>

class CPcapTap;
class QTimer;
class QSocketNotifier;

struct EmulatorOptions
{
    QString Interface;          // empty: every interface that can broadcast
    std::uint16_t Port = 5432;  // where requests arrive
    bool Unicast = false;       // reply to the requester's address, not by broadcast
    bool ApplyAddress = false;  // move the interface's address on an IP change
    QString StatePath;          // empty: settings are not kept
    QString PcapPath;           // empty: nothing is captured
    // Only what the units do (sessions, settings, faults), not every
    // datagram, nor the requests a unit ignores as another unit's: a LAN
    // of a thousand units would print a million lines per plan.
    bool Quiet = false;
    std::uint64_t Seed = 0; // of the loss faults' draws
};

// The units of one process on their UDP sockets. Requests arrive on every
// socket; each unit answers for itself. A unit works like this:
// - discovery is answered in plain text, whatever else is going on;
// - a login is deciphered with the unit's own password; DEV_MAC naming
//   another unit means the request is not ours (ignored); our MAC with the
//   client phrase opens a session for the client's MAC; anything else
//   (normally a wrong password, which turns the payload into noise) is
//   refused with RESULT 0, a little late, so that on a LAN with several
//   units the right unit's acceptance arrives first;
// - every other request needs a session with the sending client MAC. Without
//   one the request is ignored: it was enciphered with a password the unit
//   cannot know, and on a shared LAN it is usually meant for another unit;
// - while it restarts to apply an IP or mode change it hears nothing.
class CUnitEmulator : public QObject
{
public:
    CUnitEmulator(const QList<UnitModel> &units, const EmulatorOptions &options, QTextStream &out,
                  QObject *parent = nullptr);
    ~CUnitEmulator() override;

    // Opens the sockets. An unknown interface is a usage error (`usage` true).
    bool Start(QString *error, bool *usage);
    bool SaveState(QString *error);
    const QList<UnitModel> Units() const;

    // Handles one datagram as if it had arrived on a port that has no socket:
    // the request path without the network (the fuzzer drives it this way).
    // What the units send back is collected for TakeDetachedReplies().
    // The sender's address is in host byte order.
    void Inject(const QByteArray &datagram, std::uint32_t sender, quint16 senderPort);
    QList<QByteArray> TakeDetachedReplies();

private:
    struct Port
    {
        Port() = default;
        Port(const Port &) = delete;
        Port &operator=(const Port &) = delete;
        ~Port(); // closes the socket

        int Socket = -1; // none: replies are collected, not sent
        std::unique_ptr<QSocketNotifier> Readable;
        QString Interface;
        std::uint16_t Number = 0;
    };
    struct Peer
    {
        Port *Via = nullptr;
        std::uint32_t Address = 0; // host byte order
        std::uint16_t Number = 0;
    };
    struct Session
    {
        Peer Client;
        QTimer *Idle = nullptr;
    };
    struct Unit
    {
        UnitModel Model;
        CFaultPlan Faults;
        std::map<MacAddress, Session> Sessions;
        std::vector<QTimer *> Wps;
        qint64 DeafUntil = 0;
    };

    bool OpenPort(const QString &interface, std::uint16_t number, QString *error);
    bool OpenCapture(QString *error);
    void Read(Port *port);
    void Accept(Port *port, const QByteArray &datagram, std::uint32_t sender, quint16 senderPort);
    void Handle(Unit &u, const QByteArray &request, const Peer &from);
    void HandleLogin(Unit &u, const std::uint8_t *payload, std::size_t length, const MacAddress &client,
                     const Peer &from);
    void HandleGetConfig(Unit &u, const std::uint8_t *payload, std::size_t length, const Peer &from);
    void HandleSetConfig(Unit &u, std::uint8_t opcode, const std::uint8_t *payload, std::size_t length,
                         const MacAddress &client, const Peer &from);
    void HandleSurvey(Unit &u, const Peer &from);
    void StartWps(Unit &u, const MacAddress &client, const Peer &to, const QByteArray &pinText, bool pbc);
    void FinishWps(Unit &u, const QByteArray &pinText, bool pbc);
    void StopWps(Unit &u);
    // A neighbour that answers every login takes one meant for target.
    bool AnswerForeignLogin(const Unit &u, const MacAddress &target);
    void Touch(Unit &u, const MacAddress &client);
    void EndSession(Unit &u, const MacAddress &client, bool timedOut);
    void ApplyAddress(const QString &interface, const UnitIp &ip);
    void Changed();
    void SaveNow();

    // Sends a reply (or an event) through the unit's faults.
    void Reply(Unit &u, const Peer &to, std::uint8_t opcode, QByteArray payload, int delayMs = 0);
    void ReplyResult(Unit &u, const Peer &to, std::uint8_t opcode, bool ok, int delayMs = 0);
    void SendEvent(Unit &u, const Peer &to, const QByteArray &payload, bool throughFaults);
    static QByteArray Datagram(const MacAddress &mac, std::uint8_t opcode, const QByteArray &plain);
    void Transmit(const Peer &to, const QByteArray &wire, const QByteArray &plain, const QString &note);

    void Print(const QString &line);
    void PrintLines(const QString &first, const QStringList &lines);
    static QString UnitTag(const Unit &u);

    std::vector<std::unique_ptr<Unit>> m_units;
    EmulatorOptions m_options;
    QTextStream &m_out;
    std::vector<std::unique_ptr<Port>> m_ports;
    std::unique_ptr<Port> m_detached;
    QList<QByteArray> m_detachedReplies;
    std::unique_ptr<CPcapTap> m_pcap;
    QTimer *m_saveTimer = nullptr;
    // The datagram being handled, deciphered by password.
    QHash<QByteArray, QByteArray> m_plain;
};
