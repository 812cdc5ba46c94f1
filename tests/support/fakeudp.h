#pragma once

// A stand-in transport for the protocol engine: adapter lists and interface
// sockets without a kernel, a receiver for the posted messages, and reply
// datagrams built the way a unit builds them.

#include "app/uglobalvar.h"
#include "platform/umessages.h"
#include "protocol/uformudp.h"
#include "protocol/upacket.h"
#include "protocol/urc4encry.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QSet>
#include <QtCore/qtestsupport_core.h>
#include <deque>
#include <memory>

struct FakeDatagram
{
    QByteArray Bytes;
    std::uint16_t Port = 0;
    QString Address;
    int Interface = -1; // index of the sending socket in the engine's list at send time
};

// Everything the fake sockets send, in order.
struct FakeWire
{
    QList<FakeDatagram> Sent;
    QSet<QString> Unbindable; // addresses whose sockets fail to open
};

class FakeSocket final : public CUDPSocket
{
public:
    FakeSocket(FakeWire &wire, const TAdapterInfo &adapter, const TAdapterAddress &address, int fd)
        : CUDPSocket(adapter.Mac, address.Address, address.Mask, CLIENT_PORT, adapter.Description),
          m_wire(wire), m_fd(fd)
    {
    }

    bool Open(QObject *notifyWindow, unsigned notifyMessage) override
    {
        if (m_wire.Unbindable.contains(LocalIP()))
            return false;
        SetOpened(m_fd, notifyWindow, notifyMessage);
        return true;
    }

    int Recv(std::uint8_t *buffer, int size, std::uint16_t &port, QString &address) override
    {
        if (m_queue.empty())
            return -1;
        FakeDatagram d = m_queue.front();
        m_queue.pop_front();
        const int n = static_cast<int>(std::min<qsizetype>(d.Bytes.size(), size));
        std::memcpy(buffer, d.Bytes.constData(), static_cast<std::size_t>(n));
        port = d.Port;
        address = d.Address;
        return n;
    }

    bool Send(const std::uint8_t *data, int length, std::uint16_t port, const QString &address) override
    {
        m_wire.Sent.append({QByteArray(reinterpret_cast<const char *>(data), length), port, address, m_fd});
        return true;
    }

    // A datagram arrives: queued, then the notification the socket would get.
    void Deliver(const QByteArray &bytes, const QString &from = QStringLiteral("192.168.1.20"),
                 std::uint16_t port = UNIT_PORT)
    {
        Queue(bytes, from, port);
        OnUMSocket(Socket(), FD_READ);
    }
    // Queued only: a burst that arrives before the program reads.
    void Queue(const QByteArray &bytes, const QString &from = QStringLiteral("192.168.1.20"),
               std::uint16_t port = UNIT_PORT)
    {
        m_queue.push_back({bytes, port, from, m_fd});
    }
    std::size_t Waiting() const { return m_queue.size(); }

    // The kernel's count of datagrams it had no room for.
    std::uint32_t Dropped() const override { return m_dropped; }
    void SetDropped(std::uint32_t n) { m_dropped = n; }

private:
    FakeWire &m_wire;
    int m_fd;
    std::deque<FakeDatagram> m_queue;
    std::uint32_t m_dropped = 0;
};

inline TAdapterInfo MakeAdapter(const QString &name, std::uint8_t lastMacByte, QList<TAdapterAddress> addresses)
{
    TAdapterInfo a;
    const std::uint8_t mac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, lastMacByte};
    std::memcpy(a.Mac, mac, 6);
    a.Description = name;
    a.Addresses = std::move(addresses);
    return a;
}

// An engine on fake sockets over the given adapters.
inline std::unique_ptr<TFormUDP> MakeFakeEngine(FakeWire &wire, QList<TAdapterInfo> adapters)
{
    auto counter = std::make_shared<int>(100);
    return std::make_unique<TFormUDP>(
        [adapters]() -> std::optional<QList<TAdapterInfo>> { return adapters; },
        [&wire, counter](const TAdapterInfo &a, const TAdapterAddress &addr) {
            return std::make_unique<FakeSocket>(wire, a, addr, (*counter)++);
        });
}

inline FakeSocket *FakeInterface(const TFormUDP &engine, std::size_t index)
{
    return static_cast<FakeSocket *>(engine.Interfaces().at(index).get());
}

// Records the messages the engine posts to the main window.
class MessageSink final : public QObject
{
public:
    struct Message
    {
        unsigned Msg;
        WPARAM WParam;
        LPARAM LParam;
        bool operator==(const Message &) const = default;
    };

    MessageSink() { SetMainWindow(this); }
    ~MessageSink() override { SetMainWindow(nullptr); }

    // Delivers what is posted so far and hands it over.
    QList<Message> Take()
    {
        QCoreApplication::sendPostedEvents(this);
        return std::exchange(m_messages, {});
    }

    // The next message in posting order, waiting up to ms with the event
    // loop running; {0, 0, 0} when none came.
    Message Next(int ms = 5000)
    {
        static_cast<void>(QTest::qWaitFor([&] { return !(m_waiting += Take()).isEmpty(); }, ms));
        return m_waiting.isEmpty() ? Message{0, 0, 0} : m_waiting.takeFirst();
    }

    // Waits for the next message; false with a warning when it is another.
    bool Expect(unsigned msg, WPARAM code, LPARAM value, int ms = 5000)
    {
        const Message got = Next(ms);
        if (got == Message{msg, code, value})
            return true;
        qWarning("expected message 0x%X (%d, %d), got 0x%X (%d, %d)", msg, int(code), int(value), got.Msg,
                 int(got.WParam), int(got.LParam));
        return false;
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != TMessageEvent::EventType())
            return QObject::event(e);
        auto *m = static_cast<TMessageEvent *>(e);
        m_messages.append({m->Msg, m->WParam, m->LParam});
        return true;
    }

private:
    QList<Message> m_messages;
    QList<Message> m_waiting;
};

inline const std::uint8_t kUnitA[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
inline const std::uint8_t kUnitB[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x66};

// A datagram as the unit sends it: payload enciphered with the password
// (except for a discovery reply).
inline QByteArray UnitDatagram(const std::uint8_t mac[6], std::uint8_t opcode, const QByteArray &payload,
                               const QByteArray &password)
{
    QByteArray d(static_cast<qsizetype>(HEADER_SIZE), '\0');
    BuildHeader(reinterpret_cast<std::uint8_t *>(d.data()), mac, opcode, static_cast<std::uint16_t>(payload.size()));
    QByteArray body = payload;
    if (opcode != OP_DISCOVER)
        rc4_crypt(reinterpret_cast<const std::uint8_t *>(password.constData()), static_cast<int>(password.size()),
                  reinterpret_cast<std::uint8_t *>(body.data()), static_cast<int>(body.size()));
    return d + body;
}

// The plain payload of a request the engine sent.
inline QByteArray RequestPlainPayload(const QByteArray &datagram, const QByteArray &password)
{
    QByteArray body = datagram.mid(static_cast<qsizetype>(HEADER_SIZE));
    rc4_crypt(reinterpret_cast<const std::uint8_t *>(password.constData()), static_cast<int>(password.size()),
              reinterpret_cast<std::uint8_t *>(body.data()), static_cast<int>(body.size()));
    return body;
}

inline QByteArray Tlv1(std::uint8_t type, std::uint8_t value)
{
    return QByteArray(1, static_cast<char>(type)) + char(1) + static_cast<char>(value);
}

inline QByteArray TlvText(std::uint8_t type, const QByteArray &value)
{
    return QByteArray(1, static_cast<char>(type)) + static_cast<char>(value.size()) + value;
}
