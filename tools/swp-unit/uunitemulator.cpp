/*
 * Emulates a whole set of configurable network units inside one process, answering their UDP
 * request protocol on shared sockets. Start opens one socket per interface and port number; Read
 * drains each socket and hands every datagram to Accept, which checks the header and offers the
 * request to Handle once for each unit. Handle filters by restart, session and fault state,
 * deciphers the payload once per password through m_plain, and dispatches to the opcode handlers,
 * which build TLV payloads and pass them to Reply. Reply applies the unit's fault plan, enciphers
 * and calls Transmit, which sends through the port's socket or queues the datagram for
 * TakeDetachedReplies when Inject drove the request. Accepted setting changes go through Changed
 * to a debounced save, and WPS runs as a chain of single-shot timers per unit.
 */
#include "uunitemulator.h"

#include "upcaptap.h"

#include "platform/uipv4text.h"
#include "platform/unetinterfaces.h"
#include "protocol/upacket.h"
#include "protocol/urc4encry.h"
#include "upacketprint.h"
#include "uunitconfig.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSocketNotifier>
#include <QTime>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

// The largest payload the header's 16-bit length field can describe; Payload buffers are this size
// and a survey reply is capped below it.
constexpr std::size_t kPayloadCapacity = 65535;

// Milliseconds since the first call, from a monotonic clock started on that call; only differences
// such as DeafUntil against the current time are meaningful.
qint64 Now()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Reads the 6 MAC bytes at HDR_MAC; callers pass datagrams whose header has already been parsed,
// so those bytes exist.
MacAddress HeaderMac(const QByteArray &datagram)
{
    MacAddress m{};
    std::memcpy(m.data(), datagram.constData() + HDR_MAC, 6);
    return m;
}

// RC4 over the bytes in place, keyed by the unit's password; the same call enciphers and
// deciphers, which is why requests and replies share it.
void Crypt(const QByteArray &password, std::uint8_t *data, std::size_t length)
{
    rc4_crypt(reinterpret_cast<const std::uint8_t *>(password.constData()),
              static_cast<int>(password.size()), data, static_cast<int>(length));
}

QByteArray Bytes(const TlvField &f)
{
    return QByteArray(reinterpret_cast<const char *>(f.Value), f.Length);
}

// An empty TLV reads as 0, so for example a DEVICE_MODE TLV of length 0 sets mode 0 and is refused
// as a bad mode.
int Byte(const TlvField &f)
{
    return f.Length >= 1 ? f.Value[0] : 0;
}

// Payload builder over a QByteArray of the largest payload size.
class Payload
{
public:
    // The writer is bounded by kPayloadCapacity, so no reply can outgrow the header's length
    // field.
    Payload() : m_bytes(static_cast<qsizetype>(kPayloadCapacity), '\0'), m_writer(Data(), kPayloadCapacity) {}
    CTlvWriter &W() { return m_writer; }
    // Only the bytes written so far: after a single AddU8 this is one TLV of header plus one value
    // byte.
    QByteArray Take() const { return m_bytes.left(static_cast<qsizetype>(m_writer.Length())); }

private:
    std::uint8_t *Data() { return reinterpret_cast<std::uint8_t *>(m_bytes.data()); }
    // Declared before m_writer on purpose: members are built in declaration order, so the writer
    // receives a pointer into a buffer that already exists.
    QByteArray m_bytes;
    CTlvWriter m_writer;
};

// A TLV's length is one byte (BreakLastTlv steps over 2 + Length bytes per field), so text is cut
// to 255 bytes to fit.
QByteArray Text(const QByteArray &text)
{
    return text.left(255);
}

void AddText(CTlvWriter &w, std::uint8_t type, const QByteArray &text)
{
    const QByteArray t = Text(text);
    w.AddBytes(type, t.constData(), static_cast<std::size_t>(t.size()));
}

// Each entry is a fixed SURVEY_ENTRY_SIZE block: flag at 0, SSID zero-padded at 1 to 32, BSSID at
// 33, signal and channel as up to three ASCII digits at 39 and 42, then encryption,
// authentication, Flag47 and WPS bytes at 45 to 48. A signal of -70 is written "-70"; -100 is cut
// to "-10".
QByteArray SurveyBytes(const QList<SurveyEntry> &survey)
{
    QByteArray out;
    for (const SurveyEntry &e : survey) {
        QByteArray entry(SURVEY_ENTRY_SIZE, '\0');
        entry[0] = e.Flag0 ? 1 : 0;
        const QByteArray ssid = e.Ssid.left(32);
        std::memcpy(entry.data() + 1, ssid.constData(), static_cast<std::size_t>(ssid.size()));
        std::memcpy(entry.data() + 33, e.Bssid, 6);
        const QByteArray signal = QByteArray::number(e.Signal).left(3);
        const QByteArray channel = QByteArray::number(e.Channel).left(3);
        std::memcpy(entry.data() + 39, signal.constData(), static_cast<std::size_t>(signal.size()));
        std::memcpy(entry.data() + 42, channel.constData(), static_cast<std::size_t>(channel.size()));
        entry[45] = static_cast<char>(e.Encryption);
        entry[46] = static_cast<char>(e.Authentication);
        entry[47] = static_cast<char>(e.Flag47);
        entry[48] = e.Wps ? 1 : 0;
        out += entry;
    }
    // Cut to the most whole entries that fit in 65535 bytes, so no entry is ever split.
    return out.left(static_cast<qsizetype>(kPayloadCapacity / SURVEY_ENTRY_SIZE * SURVEY_ENTRY_SIZE));
}

// The last TLV of a plain payload made to claim one byte more than is left.
void BreakLastTlv(QByteArray &payload)
{
    // Walks the TLVs keeping the offset of the last whole one, whose length byte sits one byte
    // after it.
    CTlvReader reader(reinterpret_cast<const std::uint8_t *>(payload.constData()),
                      static_cast<std::size_t>(payload.size()));
    TlvField f;
    std::size_t last = 0;
    bool any = false;
    std::size_t offset = 0;
    while (reader.Next(f)) {
        last = offset;
        any = true;
        offset += 2u + f.Length;
    }
    // With no TLV, or a length already at 0xff that would wrap to 0 when raised, a bare two-byte
    // TLV header claiming five absent bytes is appended instead.
    if (!any || payload[static_cast<qsizetype>(last + 1)] == '\xff') {
        payload += QByteArray("\x91\x05", 2);
        return;
    }
    payload[static_cast<qsizetype>(last + 1)] = static_cast<char>(payload[static_cast<qsizetype>(last + 1)] + 1);
}

// Any mode other than DEVICE_WBRIDGE, including invalid values, prints as an access point.
const char *ModeName(int mode)
{
    return mode == DEVICE_WBRIDGE ? "bridge" : "access point";
}

} // namespace

// Fault texts that CFaultPlan::Parse rejects are skipped without a message, since no error string
// is passed.
CUnitEmulator::CUnitEmulator(const QList<UnitModel> &units, const EmulatorOptions &options, QTextStream &out,
                             QObject *parent)
    : QObject(parent), m_options(options), m_out(out)
{
    std::uint64_t seed = options.Seed;
    for (const UnitModel &model : units) {
        auto u = std::make_unique<Unit>();
        u->Model = model;
        for (const QString &text : model.Faults)
            if (auto f = CFaultPlan::Parse(text, nullptr))
                u->Faults.Add(*f);
        // Each unit draws on its own, as each unit's link loses on its own.
        u->Faults.Seed(seed);
        // Unsigned addition wraps, so every unit gets a distinct seed from any starting value:
        // unit 0 uses Seed, unit 1 Seed plus the step, and so on.
        seed += 0x9E3779B97F4A7C15ULL;
        m_units.push_back(std::move(u));
    }
    // A state file of a thousand units takes a while to write: changes that
    // come close together are written once (and at the end, on a signal).
    m_saveTimer = new QTimer(this);
    m_saveTimer->setSingleShot(true);
    // With 101 or more units, changes within a second are written once; otherwise interval 0
    // writes on the next pass of the event loop.
    m_saveTimer->setInterval(m_units.size() > 100 ? 1000 : 0);
    connect(m_saveTimer, &QTimer::timeout, this, &CUnitEmulator::SaveNow);
}

// The notifier goes before the descriptor is closed, so it never watches a closed socket; a port
// with a negative Socket has nothing to close.
CUnitEmulator::Port::~Port()
{
    Readable.reset();
    if (Socket >= 0)
        ::close(Socket);
}

// Stops pending WPS timers so none fires into units that are being destroyed.
CUnitEmulator::~CUnitEmulator()
{
    for (auto &u : m_units)
        StopWps(*u);
}

// Copies of the models, including settings changed at run time, which is what the state file
// stores.
const QList<UnitModel> CUnitEmulator::Units() const
{
    QList<UnitModel> list;
    for (const auto &u : m_units)
        list.append(u->Model);
    return list;
}

// Stopping the timer first makes an explicit save replace a pending debounced one; an empty
// StatePath means no state is kept and counts as success.
bool CUnitEmulator::SaveState(QString *error)
{
    m_saveTimer->stop();
    if (m_options.StatePath.isEmpty())
        return true;
    return UnitConfig::SaveState(m_options.StatePath, Units(), error);
}

void CUnitEmulator::Changed()
{
    // Started only when idle, so a burst of changes is written at most one interval after its
    // first change rather than being pushed back by every later one.
    if (!m_saveTimer->isActive())
        m_saveTimer->start();
}

// A failed write is only reported; the next accepted change schedules another attempt.
void CUnitEmulator::SaveNow()
{
    QString error;
    if (!SaveState(&error))
        Print(QStringLiteral("cannot keep the settings: ") + error);
}

bool CUnitEmulator::OpenCapture(QString *error)
{
    if (m_options.PcapPath.isEmpty())
        return true;
    m_pcap = std::make_unique<CPcapTap>(m_options.PcapPath);
    return m_pcap->Open(error);
}

// Order matters: the capture file opens before any socket so it sees the first datagram. `usage`
// is set only for an unknown named interface, the one error the caller's arguments caused.
bool CUnitEmulator::Start(QString *error, bool *usage)
{
    *usage = false;
    if (!OpenCapture(error))
        return false;
    QStringList names;
    if (!m_options.Interface.isEmpty()) {
        if (!CNetInterfaces::Find(m_options.Interface)) {
            *error = QStringLiteral("unknown interface \"%1\"").arg(m_options.Interface);
            *usage = true;
            return false;
        }
        names << m_options.Interface;
    } else {
        // Without a named interface, every interface that is up, not loopback, can broadcast and
        // has an address is used.
        for (const TNetInterface &i : CNetInterfaces::Read().value_or(QList<TNetInterface>())) {
            if (!i.Has(TNetInterface::Up) || i.Has(TNetInterface::Loopback) || !i.Has(TNetInterface::CanBroadcast))
                continue;
            if (!i.Addresses.isEmpty())
                names << i.Name;
        }
        if (names.isEmpty()) {
            *error = QStringLiteral("no interface that is up, can broadcast and has an IPv4 address");
            return false;
        }
    }
    // The main port plus each distinct non-zero session port: units with session ports 0, 7000,
    // 7000 and 7001 give three numbers, and with two interfaces six sockets. A failure returns at
    // once, leaving ports already opened in m_ports.
    QList<std::uint16_t> numbers{m_options.Port};
    for (const auto &u : m_units)
        if (u->Model.SessionPort != 0 && !numbers.contains(u->Model.SessionPort))
            numbers << u->Model.SessionPort;
    for (const QString &name : std::as_const(names))
        for (std::uint16_t n : std::as_const(numbers))
            if (!OpenPort(name, n, error))
                return false;
    // The first arg call fills %1 to %5; the next two fill %6 with the main port and %7 with the
    // optional session-port text.
    for (const auto &u : m_units)
        Print(QStringLiteral("unit %1 \"%2\" (%3, %4) listening on %5 port %6%7")
                  .arg(MacText(u->Model.Mac), QString::fromUtf8(u->Model.Name),
                       QString::fromLatin1(ModeName(u->Model.Settings.Mode)),
                       u->Model.Settings.Ip.Dhcp ? QStringLiteral("DHCP")
                                                 : CIPv4Text::Format(u->Model.Settings.Ip.Address),
                       names.join(','))
                  .arg(m_options.Port)
                  .arg(u->Model.SessionPort ? QStringLiteral(", session port %1").arg(u->Model.SessionPort)
                                            : QString()));
    return true;
}

bool CUnitEmulator::OpenPort(const QString &interface, std::uint16_t number, QString *error)
{
    // Non-blocking so Read can drain the queue until recvfrom fails.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
    // Formats errno from the call that just failed and closes the descriptor, so no failed socket
    // is ever stored.
    auto fail = [&](const char *what) {
        *error = QStringLiteral("%1 on %2 port %3: %4")
                     .arg(QString::fromLatin1(what), interface)
                     .arg(number)
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    };
    if (fd < 0)
        return fail("socket");
    const int one = 1;
    // SO_REUSEADDR lets the sockets of several interfaces bind the same port number on the
    // wildcard address; SO_BROADCAST is needed for Transmit's default broadcast destination.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0
        || ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0)
        return fail("setsockopt");
    // Bound to its device, a socket on the wildcard address hears the
    // broadcasts of that interface only and sends its own through it.
    const QByteArray dev = interface.toLocal8Bit();
    // On Linux this option usually needs root or CAP_NET_RAW, so a failure here is often one of
    // privileges.
    if (::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, dev.constData(), static_cast<socklen_t>(dev.size())) != 0)
        return fail("binding to the device");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(number);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0)
        return fail("bind");
    // Every emulated unit would have a buffer of its own: one socket for a
    // thousand of them must not drop the requests that a burst of sessions
    // sends at once. Forced where the user may, else up to rmem_max.
    const int buffer = 8 * 1024 * 1024;
    // A refused SO_RCVBUF fallback is ignored; the socket then keeps the size the kernel allows.
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    auto port = std::make_unique<Port>();
    port->Socket = fd;
    port->Readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    port->Interface = interface;
    port->Number = number;
    Port *p = port.get();
    // The raw Port pointer stays valid because the Port lives in m_ports, and the notifier it owns
    // dies with it, ending the connection.
    connect(p->Readable.get(), &QSocketNotifier::activated, this, [this, p] { Read(p); });
    m_ports.push_back(std::move(port));
    return true;
}

// One activation drains every queued datagram, each into a fresh buffer because the previous one
// was truncated and passed on.
void CUnitEmulator::Read(Port *port)
{
    for (;;) {
        QByteArray datagram(static_cast<qsizetype>(RECV_BUFFER_SIZE), '\0');
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // A longer datagram is cut to the buffer, as the unit's own stack does.
        const ssize_t n = ::recvfrom(port->Socket, datagram.data(), static_cast<std::size_t>(datagram.size()), 0,
                                     reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (n < 0)
            return; // nothing left (or an error the kernel has now cleared)
        datagram.truncate(n);
        const std::uint32_t sender = ntohl(from.sin_addr.s_addr);
        const quint16 senderPort = ntohs(from.sin_port);
        // The capture gets the datagram as received, before any header check, so ignored traffic
        // is recorded too.
        if (m_pcap)
            m_pcap->Received(port->Interface, port->Number, sender, senderPort, datagram);
        Accept(port, datagram, sender, senderPort);
    }
}

// Drives the emulator without a network: a lazily made port whose Number is the main port carries
// the request, and Transmit queues what goes out through a port without a socket in
// m_detachedReplies.
void CUnitEmulator::Inject(const QByteArray &datagram, std::uint32_t sender, quint16 senderPort)
{
    if (!m_detached) {
        m_detached = std::make_unique<Port>();
        m_detached->Interface = QStringLiteral("detached");
        m_detached->Number = m_options.Port;
    }
    // Cut to RECV_BUFFER_SIZE as Read's recvfrom would cut it.
    Accept(m_detached.get(), datagram.left(static_cast<qsizetype>(RECV_BUFFER_SIZE)), sender, senderPort);
}

// Hands over and empties the queue; replies scheduled with a delay appear only after their timer
// has run in the event loop.
QList<QByteArray> CUnitEmulator::TakeDetachedReplies()
{
    return std::exchange(m_detachedReplies, {});
}

void CUnitEmulator::Accept(Port *port, const QByteArray &datagram, std::uint32_t sender, quint16 senderPort)
{
    const Peer from{port, sender, senderPort};
    const auto origin = [&] {
        return QStringLiteral("<- %1:%2 on %3 port %4")
            .arg(CIPv4Text::Format(from.Address))
            .arg(senderPort)
            .arg(port->Interface)
            .arg(port->Number);
    };
    PacketHeader h{};
    // The header's length must match the bytes after the header exactly: a header claiming 10
    // payload bytes on a datagram carrying 12 is ignored.
    if (ParseHeader(reinterpret_cast<const std::uint8_t *>(datagram.constData()),
                    static_cast<std::size_t>(datagram.size()), h)
            != HeaderError::None
        || HEADER_SIZE + h.Length != static_cast<std::size_t>(datagram.size())) {
        PrintLines(origin() + QStringLiteral(" ignored:"), PacketText::Describe(datagram, false));
        return;
    }
    const MacAddress client = HeaderMac(datagram);
    bool ours = false;
    // Replies and events carry the sending unit's MAC in the header (see Datagram), so a datagram
    // bearing one of these MACs is not treated as a request.
    for (const auto &u : m_units)
        ours = ours || u->Model.Mac == client;
    if (ours || h.Opcode == OP_EVENT || h.Opcode == 5 || h.Opcode > OP_STATION_SET_CONFIG) {
        Print(origin() + QStringLiteral(" ignored: not a request (opcode %1 from %2)")
                           .arg(h.Opcode)
                           .arg(MacText(client)));
        return;
    }
    // m_plain is keyed by password only, so it must be empty for each new datagram; it is cleared
    // again afterwards so deciphered data does not outlive the request.
    m_plain.clear();
    for (auto &u : m_units)
        Handle(*u, datagram, from);
    m_plain.clear();
}

QString CUnitEmulator::UnitTag(const Unit &u)
{
    return QStringLiteral("[%1]").arg(MacText(u.Model.Mac));
}

// Checks run in a fixed order: restart, session, lost-request fault, then deciphering; a unit
// stopped by one of them neither replies nor touches the session.
void CUnitEmulator::Handle(Unit &u, const QByteArray &request, const Peer &from)
{
    const auto opcode = static_cast<std::uint8_t>(request[HDR_OPCODE]);
    const MacAddress client = HeaderMac(request);
    // Formatted only when printed: every unit of the process sees every
    // request.
    const auto origin = [&] {
        return QStringLiteral("%1 <- %2:%3 on %4 port %5")
            .arg(UnitTag(u), CIPv4Text::Format(from.Address))
            .arg(from.Number)
            .arg(from.Via->Interface)
            .arg(from.Via->Number);
    };
    // Set by HandleSetConfig: while a unit applies IP or mode settings, every request to it is
    // dropped.
    if (Now() < u.DeafUntil) {
        Print(origin() + QStringLiteral(" ignored: restarting"));
        return;
    }
    const bool needsSession = opcode != OP_DISCOVER && opcode != OP_LOGIN;
    if (needsSession && u.Sessions.find(client) == u.Sessions.end()) {
        if (!m_options.Quiet)
            Print(origin() + QStringLiteral(" ignored: %1 (opcode %2) from %3, which has no session")
                                 .arg(QString::fromLatin1(OpcodeName(opcode)))
                                 .arg(opcode)
                                 .arg(MacText(client)));
        return;
    }
    if (const auto lost = u.Faults.LosesRequest(opcode)) {
        // In quiet mode only lost logins go unreported.
        if (!m_options.Quiet || opcode == OP_DISCOVER || needsSession)
            Print(UnitTag(u) + QStringLiteral(" request %1 lost (fault %2)")
                                   .arg(QString::fromLatin1(OpcodeName(opcode)), *lost));
        return;
    }
    // Units that share a password decipher a request alike: once per
    // password and datagram.
    QByteArray &cached = m_plain[u.Model.Password];
    if (cached.isNull()) {
        cached = request;
        // Gives the cache its own buffer before Crypt writes into it, leaving the caller's request
        // unchanged.
        cached.detach();
        if (opcode != OP_DISCOVER)
            Crypt(u.Model.Password, reinterpret_cast<std::uint8_t *>(cached.data()) + HEADER_SIZE,
                  static_cast<std::size_t>(cached.size()) - HEADER_SIZE);
    }
    QByteArray plain = cached;
    auto *payload = reinterpret_cast<std::uint8_t *>(plain.data()) + HEADER_SIZE;
    const std::size_t length = static_cast<std::size_t>(plain.size()) - HEADER_SIZE;
    if (!m_options.Quiet)
        PrintLines(origin(), PacketText::Describe(plain, false));
    // Every request within a session, a logout included, restarts the idle timer.
    if (needsSession)
        Touch(u, client);

    switch (opcode) {
    case OP_DISCOVER: {
        Payload p;
        AddText(p.W(), Tlv::DEV_NAME, u.Model.Name);
        Reply(u, from, opcode, p.Take());
        break;
    }
    case OP_LOGIN:
        HandleLogin(u, payload, length, client, from);
        break;
    case OP_LOGOUT: {
        // A refused logout replies with result 0 and keeps the session.
        const bool refused = u.Faults.Refuses(opcode);
        ReplyResult(u, from, opcode, !refused);
        if (!refused)
            EndSession(u, client, false);
        break;
    }
    case OP_GET_CONFIG:
        HandleGetConfig(u, payload, length, from);
        break;
    case OP_SET_CONFIG:
    case OP_STATION_SET_CONFIG:
        HandleSetConfig(u, opcode, payload, length, client, from);
        break;
    case OP_SITE_SURVEY:
        HandleSurvey(u, from);
        break;
    case OP_STATION_GET_CONFIG: {
        Payload p;
        AddText(p.W(), Tlv::WL_WPS_PIN, u.Model.WpsPinText);
        Reply(u, from, opcode, p.Take());
        break;
    }
    // Opcodes that pass Accept's filter but have no case here get no reply.
    default:
        break;
    }
}

// A wrong password shows as a wrong AUTH_PHRASE, because the payload was deciphered with this
// unit's password. Only a DEV_MAC of exactly 6 bytes counts, and the last one read wins.
void CUnitEmulator::HandleLogin(Unit &u, const std::uint8_t *payload, std::size_t length, const MacAddress &client,
                                const Peer &from)
{
    CTlvReader reader(payload, length);
    TlvField f;
    std::optional<MacAddress> target;
    bool phrase = false;
    while (reader.Next(f)) {
        if (f.Type == Tlv::DEV_MAC && f.Length == 6) {
            MacAddress m{};
            std::memcpy(m.data(), f.Value, 6);
            target = m;
        } else if (f.Type == Tlv::AUTH_PHRASE) {
            phrase = Bytes(f) == QByteArray(AUTH_PHRASE_TEXT, AUTH_PHRASE_LENGTH);
        }
    }
    // A correct login aimed at another MAC is taken as this unit's own only when
    // AnswerForeignLogin allows it.
    if (target && *target != u.Model.Mac && phrase) {
        if (!AnswerForeignLogin(u, *target)) {
            if (!m_options.Quiet)
                Print(UnitTag(u) + QStringLiteral(" login for %1: not this unit, ignored").arg(MacText(*target)));
            return;
        }
        target = u.Model.Mac;
    }
    if (u.Faults.Refuses(OP_LOGIN) || !target || *target != u.Model.Mac || !phrase) {
        Print(UnitTag(u) + QStringLiteral(" login refused (wrong password or malformed request)"));
        // A refusal caused by a fault is answered at once; a genuine refusal waits RefuseDelayMs.
        ReplyResult(u, from, OP_LOGIN, false, u.Faults.Refuses(OP_LOGIN) ? 0 : u.Model.RefuseDelayMs);
        return;
    }
    auto it = u.Sessions.find(client);
    // A repeated login by the same client keeps its session and timer and only updates the address
    // replies go to. The timer's lambda keeps a raw Unit pointer, valid because units are held by
    // unique_ptr in m_units.
    if (it == u.Sessions.end()) {
        Session s;
        s.Idle = new QTimer(this);
        s.Idle->setSingleShot(true);
        Unit *unit = &u;
        const MacAddress c = client;
        connect(s.Idle, &QTimer::timeout, this, [this, unit, c] { EndSession(*unit, c, true); });
        it = u.Sessions.emplace(client, s).first;
    }
    it->second.Client = from;
    Touch(u, client);
    Print(UnitTag(u) + QStringLiteral(" session opened for %1").arg(MacText(client)));
    Payload p;
    p.W().AddU8(Tlv::RESULT, 1);
    // The PORT TLV tells the client where this unit's session traffic goes; it is left out when no
    // session port is set.
    if (u.Model.SessionPort != 0)
        p.W().AddU16(Tlv::PORT, u.Model.SessionPort);
    Reply(u, from, OP_LOGIN, p.Take());
}

bool CUnitEmulator::AnswerForeignLogin(const Unit &u, const MacAddress &target)
{
    if (!u.Model.AnswersEveryLogin)
        return false;
    Print(UnitTag(u) + QStringLiteral(" login for %1 answered all the same (answers every login)").arg(MacText(target)));
    return true;
}

// An IdleTimeoutMs of zero or less means sessions never time out; start() restarts a running
// timer.
void CUnitEmulator::Touch(Unit &u, const MacAddress &client)
{
    auto it = u.Sessions.find(client);
    if (it != u.Sessions.end() && u.Model.IdleTimeoutMs > 0)
        it->second.Idle->start(u.Model.IdleTimeoutMs);
}

// The peer is copied before erase destroys the session; deleteLater is used because this may run
// inside that timer's own timeout.
void CUnitEmulator::EndSession(Unit &u, const MacAddress &client, bool timedOut)
{
    auto it = u.Sessions.find(client);
    if (it == u.Sessions.end())
        return;
    const Peer to = it->second.Client;
    it->second.Idle->deleteLater();
    u.Sessions.erase(it);
    Print(UnitTag(u) + QStringLiteral(" session of %1 ended%2")
                           .arg(MacText(client), timedOut ? QStringLiteral(" (idle)") : QString()));
    // Only an idle end tells the client, with a CONNECTTIMEOUT event through the fault plan to the
    // address it last logged in from.
    if (timedOut) {
        Payload p;
        p.W().AddEmpty(Tlv::TLVTYPE_OTHER_CONNECTTIMEOUT);
        SendEvent(u, to, p.Take(), true);
    }
}

void CUnitEmulator::HandleGetConfig(Unit &u, const std::uint8_t *payload, std::size_t length, const Peer &from)
{
    CTlvReader reader(payload, length);
    TlvField f;
    bool modeOnly = false;
    // Any DEVICE_MODE TLV in the request, whatever its value, asks for the mode alone.
    while (reader.Next(f))
        modeOnly = modeOnly || f.Type == Tlv::DEVICE_MODE;
    const UnitModel &m = u.Model;
    const UnitSettings &s = m.Settings;
    Payload p;
    CTlvWriter &w = p.W();
    w.AddU8(Tlv::DEVICE_MODE, static_cast<std::uint8_t>(s.Mode));
    if (modeOnly) {
        Reply(u, from, OP_GET_CONFIG, p.Take());
        return;
    }
    // A bridge reports the network it joins; the radio's channels stay its own.
    const UnitWireless &wl = s.Mode == DEVICE_WBRIDGE ? s.Station : s.Wireless;
    w.AddU8(Tlv::IP_MODE, s.Ip.Dhcp ? 1 : 0);
    w.AddU32(Tlv::LAN_IP, s.Ip.Address);
    w.AddU32(Tlv::LAN_NETMASK, s.Ip.Netmask);
    w.AddU32(Tlv::LAN_GATEWAY, s.Ip.Gateway);
    AddText(w, Tlv::WL_SSID, wl.Ssid);
    AddText(w, Tlv::WL_CH_LIST, s.Wireless.Channels);
    w.AddU8(Tlv::WL_STD_CH, static_cast<std::uint8_t>(s.Wireless.Channel));
    w.AddU8(Tlv::WL_EXT_CH, static_cast<std::uint8_t>(s.Wireless.ExtChannel));
    w.AddU8(Tlv::WL_SECURITY_MODE, static_cast<std::uint8_t>(wl.Security));
    w.AddU8(Tlv::WL_AUTH_MODE, static_cast<std::uint8_t>(wl.WepAuth));
    w.AddU8(Tlv::WL_WEPKEY_LEN, static_cast<std::uint8_t>(wl.WepKeyLength));
    // The WEP key index is always reported as 1.
    w.AddU8(Tlv::WL_WEPKEY_INDEX, 1);
    w.AddU8(Tlv::WL_WPA_MODE, static_cast<std::uint8_t>(wl.WpaMode));
    w.AddU8(Tlv::WL_WPA_CIPHER, static_cast<std::uint8_t>(wl.WpaCipher));
    // Here the PIN is a 32-bit number; OP_STATION_GET_CONFIG returns it as text.
    w.AddU32(Tlv::WL_WPS_PIN, m.WpsPin);
    Reply(u, from, OP_GET_CONFIG, p.Take());
}

void CUnitEmulator::HandleSurvey(Unit &u, const Peer &from)
{
    // The survey reply is a raw block of fixed entries, not TLVs.
    Reply(u, from, OP_SITE_SURVEY, SurveyBytes(u.Model.Survey));
}

void CUnitEmulator::HandleSetConfig(Unit &u, std::uint8_t opcode, const std::uint8_t *payload, std::size_t length,
                                    const MacAddress &client, const Peer &from)
{
    // Works on a copy, so a refused or broken request leaves the unit's settings untouched; `wl`
    // points into the copy's Station profile for the station opcode.
    UnitSettings next = u.Model.Settings;
    const bool station = opcode == OP_STATION_SET_CONFIG;
    UnitWireless &wl = station ? next.Station : next.Wireless;
    // Only IP_MODE, DEVICE_MODE, WL_SSID, WL_WPS_PBC and WL_WPS_PIN mark a kind: a request
    // carrying only LAN_IP, or only channels, is "nothing this unit can set".
    bool ip = false, mode = false, wireless = false, pbc = false, pin = false, stationFlag = false;
    bool ipFields[3] = {false, false, false};
    bool badMode = false;
    QByteArray pinText;
    CTlvReader reader(payload, length);
    TlvField f;
    std::uint32_t n = 0;
    while (reader.Next(f)) {
        switch (f.Type) {
        case Tlv::DEVICE_MODE:
            mode = true;
            badMode = Byte(f) != DEVICE_AP && Byte(f) != DEVICE_WBRIDGE;
            next.Mode = Byte(f);
            break;
        case Tlv::IP_MODE:
            ip = true;
            next.Ip.Dhcp = Byte(f) != 0;
            break;
        case Tlv::LAN_IP:
        case Tlv::LAN_NETMASK:
        case Tlv::LAN_GATEWAY:
            if (f.Length == 4 && f.Number(4, n)) {
                // Relies on LAN_IP, LAN_NETMASK and LAN_GATEWAY being consecutive types in that
                // order; values not exactly 4 bytes long are skipped.
                const int i = f.Type - Tlv::LAN_IP;
                ipFields[i] = true;
                (i == 0 ? next.Ip.Address : i == 1 ? next.Ip.Netmask : next.Ip.Gateway) = n;
            }
            break;
        case Tlv::WL_SSID:
            wireless = true;
            wl.Ssid = Bytes(f);
            break;
        case Tlv::WL_STD_CH:
            wl.Channel = Byte(f);
            // Order counts: channel 0 clears the extension channel, but a WL_EXT_CH later in the
            // request sets it again.
            if (wl.Channel == 0)
                wl.ExtChannel = 0;
            break;
        case Tlv::WL_EXT_CH:
            wl.ExtChannel = Byte(f);
            break;
        case Tlv::WL_WIRELESS_MODE:
            wl.WirelessMode = Byte(f);
            break;
        case Tlv::WL_STATION_FLAG:
            stationFlag = Byte(f) == 1;
            break;
        case Tlv::WL_SECURITY_MODE:
            wl.Security = Byte(f);
            break;
        case Tlv::WL_AUTH_MODE:
            wl.WepAuth = Byte(f);
            break;
        case Tlv::WL_WEPKEY:
            wl.WepKey = Bytes(f);
            break;
        case Tlv::WL_WPA_MODE:
            wl.WpaMode = Byte(f);
            break;
        case Tlv::WL_WPA_CIPHER:
            wl.WpaCipher = Byte(f);
            break;
        case Tlv::WL_WPA_PSK:
            wl.WpaPassphrase = Bytes(f);
            break;
        case Tlv::WL_WPS_PBC:
            pbc = true;
            break;
        case Tlv::WL_WPS_PIN:
            pin = true;
            pinText = Bytes(f);
            break;
        default:
            break;
        }
    }
    auto refuse = [&](const QString &why) {
        Print(UnitTag(u) + QStringLiteral(" setting refused: ") + why);
        ReplyResult(u, from, opcode, false);
    };
    // Checked after the loop, so fields before the broken TLV were parsed into the copy and are
    // discarded with it.
    if (reader.Truncated())
        return refuse(QStringLiteral("a TLV runs past the payload"));
    if (u.Faults.Refuses(opcode))
        return refuse(QStringLiteral("fault refuse"));
    const int kinds = int(ip) + int(mode) + int(wireless) + int(pbc) + int(pin);
    // Exactly one kind per request: IP_MODE with WL_SSID gives 2 and is refused.
    if (kinds != 1)
        return refuse(kinds ? QStringLiteral("more than one kind of setting in one request")
                            : QStringLiteral("nothing this unit can set"));
    if (station && !(wireless && stationFlag))
        return refuse(QStringLiteral("a station setting needs WL_SSID and WL_STATION_FLAG 1"));

    if (ip || mode) {
        // DHCP needs none of the address fields; a static address needs all three, each exactly 4
        // bytes long.
        if (ip && !next.Ip.Dhcp && !(ipFields[0] && ipFields[1] && ipFields[2]))
            return refuse(QStringLiteral("a static address needs LAN_IP, LAN_NETMASK and LAN_GATEWAY"));
        const QString why = ip ? CheckIp(next.Ip)
                               : (badMode ? QStringLiteral("operating mode %1 is not 1 or 2").arg(next.Mode)
                                          : QString());
        if (!why.isEmpty())
            return refuse(why);
        // The unit restarts to apply; the reply comes when it is back.
        const QString via = from.Via->Interface;
        u.Model.Settings = next;
        // With ApplyDelayMs 3000, requests in the next three seconds are ignored as restarting and
        // the result reply goes out about three seconds later.
        u.DeafUntil = Now() + u.Model.ApplyDelayMs;
        Print(UnitTag(u) + (ip ? QStringLiteral(" IP settings %1 applied, restarting for %2 ms")
                                     .arg(next.Ip.Dhcp ? QStringLiteral("DHCP")
                                                       : CIPv4Text::Format(next.Ip.Address) + '/'
                                                             + CIPv4Text::Format(next.Ip.Netmask) + " via "
                                                             + CIPv4Text::Format(next.Ip.Gateway))
                               : QStringLiteral(" operating mode %1 applied, restarting for %2 ms")
                                     .arg(QString::fromLatin1(ModeName(next.Mode))))
                                  .arg(u.Model.ApplyDelayMs));
        // A mode change cancels any WPS still running.
        if (mode)
            StopWps(u);
        Changed();
        // Changes the host interface the request came in on, not the emulated unit.
        if (ip && m_options.ApplyAddress)
            ApplyAddress(via, next.Ip);
        ReplyResult(u, from, opcode, true, u.Model.ApplyDelayMs);
        return;
    }
    if (pbc || pin) {
        const bool ap = u.Model.Settings.Mode == DEVICE_AP;
        // In access point mode the PIN is the client's PIN; in bridge mode the text is the SSID of
        // the network to join. Push button needs neither.
        if (pin && ap && !((pinText.size() == 8 || pinText.size() == 4)
                           && std::all_of(pinText.begin(), pinText.end(), [](char c) { return c >= '0' && c <= '9'; })))
            return refuse(QStringLiteral("the client PIN must be 4 or 8 digits"));
        if (pin && !ap && (pinText.isEmpty() || pinText.size() > 32))
            return refuse(QStringLiteral("the network to join must have 1 to 32 characters"));
        // The result is sent before the first scripted status event is scheduled.
        ReplyResult(u, from, opcode, true);
        StartWps(u, client, from, pinText, pbc);
        return;
    }
    if (wl.Security == 1)
        wl.WepKeyLength = std::max(0, WepKeyLengthCode(wl.WepKey));
    const QString why = CheckWireless(wl, !station);
    if (!why.isEmpty())
        return refuse(why);
    // Wireless changes take effect without a restart or delayed reply, unlike IP and mode changes.
    u.Model.Settings = next;
    Print(UnitTag(u) + (station ? QStringLiteral(" station profile %1 stored")
                                : QStringLiteral(" wireless settings %1 applied"))
                           .arg(PacketText::Quoted(wl.Ssid)));
    Changed();
    ReplyResult(u, from, opcode, true);
}

// Any earlier run is cancelled first. AfterMs values add up: steps of 1000, 2000 and 500 send
// events at 1000, 3000 and 3500 ms. An empty script sends nothing.
void CUnitEmulator::StartWps(Unit &u, const MacAddress &client, const Peer &to, const QByteArray &pinText, bool pbc)
{
    StopWps(u);
    Print(UnitTag(u) + QStringLiteral(" WPS %1 started for %2")
                           .arg(pbc ? QStringLiteral("push button") : QStringLiteral("PIN"), MacText(client)));
    int at = 0;
    Unit *unit = &u;
    for (const WpsStep &step : std::as_const(u.Model.WpsScript)) {
        at += step.AfterMs;
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        const std::uint32_t status = step.Status;
        connect(timer, &QTimer::timeout, this, [this, unit, to, status, pinText, pbc] {
            Payload p;
            p.W().AddU32(Tlv::TLVTYPE_OTHER_WPS_STATUS, status);
            SendEvent(*unit, to, p.Take(), true);
            // A status of 34 ends the run by applying its result.
            if (status == 34)
                FinishWps(*unit, pinText, pbc);
        });
        timer->start(at);
        u.Wps.push_back(timer);
    }
}

void CUnitEmulator::FinishWps(Unit &u, const QByteArray &pinText, bool pbc)
{
    // Only a bridge changes its settings; in access point mode the events are all there is.
    if (u.Model.Settings.Mode != DEVICE_WBRIDGE)
        return;
    // A bridge that completed WPS has joined the network it was given (PIN)
    // or the first one offering WPS (push button).
    const SurveyEntry *ap = nullptr;
    for (const SurveyEntry &e : std::as_const(u.Model.Survey))
        if (pbc ? e.Wps : e.Ssid == pinText) {
            ap = &e;
            break;
        }
    UnitWireless &st = u.Model.Settings.Station;
    // Push button without a match keeps the old SSID; PIN without a match still takes the text,
    // cut to 32 bytes, and keeps the old security.
    st.Ssid = pbc ? (ap ? ap->Ssid : st.Ssid) : pinText.left(32);
    if (ap) {
        // Traced: an entry with Encryption 3 and Authentication 3 gives Security 2, WpaMode 1 and
        // WpaCipher 1; Encryption 0 gives Security 0.
        st.Security = ap->Encryption == 0 ? 0 : ap->Encryption == 1 ? 1 : 2;
        st.WpaMode = ap->Authentication == 2 ? 0 : ap->Authentication == 3 ? 1 : 2;
        st.WpaCipher = ap->Encryption == 2 ? 0 : ap->Encryption == 3 ? 1 : 2;
    }
    Print(UnitTag(u) + QStringLiteral(" joined %1 by WPS").arg(PacketText::Quoted(st.Ssid)));
    Changed();
}

// Timers fired earlier are also in the list and are released here.
void CUnitEmulator::StopWps(Unit &u)
{
    for (QTimer *t : u.Wps) {
        t->stop();
        t->deleteLater();
    }
    u.Wps.clear();
}

// Runs the system ip command synchronously, blocking the event loop; every IPv4 address of the
// interface is flushed before the new one is added.
void CUnitEmulator::ApplyAddress(const QString &interface, const UnitIp &ip)
{
    if (ip.Dhcp) {
        Print(QStringLiteral("DHCP: %1 keeps its address (no DHCP server is assumed)").arg(interface));
        return;
    }
    int prefix = 0;
    for (std::uint32_t m = ip.Netmask; m & 0x80000000u; m <<= 1)
        ++prefix;
    const QString address = CIPv4Text::Format(ip.Address) + '/' + QString::number(prefix);
    QList<QStringList> steps{{"-4", "addr", "flush", "dev", interface}, {"addr", "add", address, "dev", interface}};
    if (ip.Gateway != 0)
        steps.append({"route", "replace", "default", "via", CIPv4Text::Format(ip.Gateway), "dev", interface});
    // Each step's result is printed, and a failed step does not stop later ones.
    for (const QStringList &args : std::as_const(steps)) {
        const int rc = QProcess::execute(QStringLiteral("ip"), args);
        Print(QStringLiteral("ip %1: %2").arg(args.join(' '), rc == 0 ? QStringLiteral("done")
                                                                       : QStringLiteral("failed (%1)").arg(rc)));
    }
}

void CUnitEmulator::ReplyResult(Unit &u, const Peer &to, std::uint8_t opcode, bool ok, int delayMs)
{
    Payload p;
    p.W().AddU8(Tlv::RESULT, ok ? 1 : 0);
    Reply(u, to, opcode, p.Take(), delayMs);
}

// The header's length is the payload size cut to 16 bits; the payload is appended unenciphered and
// callers encipher after HEADER_SIZE.
QByteArray CUnitEmulator::Datagram(const MacAddress &mac, std::uint8_t opcode, const QByteArray &plain)
{
    QByteArray d(static_cast<qsizetype>(HEADER_SIZE), '\0');
    BuildHeader(reinterpret_cast<std::uint8_t *>(d.data()), mac.data(), opcode,
                static_cast<std::uint16_t>(plain.size()));
    d += plain;
    return d;
}

// The fault plan is consulted once per reply. Stray events go first and bypass the plan, since
// SendEvent with throughFaults set would call back into Reply.
void CUnitEmulator::Reply(Unit &u, const Peer &to, std::uint8_t opcode, QByteArray payload, int delayMs)
{
    const ReplyPlan plan = u.Faults.Next(opcode);
    for (const StrayEvent &e : plan.Stray) {
        Payload p;
        if (e.End)
            p.W().AddEmpty(Tlv::TLVTYPE_OTHER_CONNECTTIMEOUT);
        else
            p.W().AddU32(Tlv::TLVTYPE_OTHER_WPS_STATUS, e.Status);
        SendEvent(u, to, p.Take(), false);
    }
    if (plan.Drop) {
        Print(UnitTag(u) + QStringLiteral(" reply %1 dropped (fault %2)")
                               .arg(QString::fromLatin1(OpcodeName(opcode)), plan.Why));
        return;
    }
    QString note;
    // A broken TLV is made before the header is built, so the header's length still matches; the
    // other malformations alter the enciphered bytes afterwards.
    if (plan.Malformed == MalformedKind::Tlv)
        BreakLastTlv(payload);
    const QByteArray plain = Datagram(plan.Mac.value_or(u.Model.Mac), opcode, payload);
    QByteArray wire = plain;
    if (opcode != OP_DISCOVER)
        Crypt(u.Model.Password, reinterpret_cast<std::uint8_t *>(wire.data()) + HEADER_SIZE,
              static_cast<std::size_t>(payload.size()));
    if (plan.Malformed) {
        note = QStringLiteral(" (fault malformed:%1)").arg(CFaultPlan::MalformedName(*plan.Malformed));
        switch (*plan.Malformed) {
        case MalformedKind::Short:
            // One byte shorter than a header; the Length case instead appends two bytes the header
            // does not count.
            wire.truncate(static_cast<qsizetype>(HEADER_SIZE - 1));
            break;
        case MalformedKind::Magic:
            wire[0] = 'X';
            break;
        case MalformedKind::Version:
            wire[HDR_VERSION] = static_cast<char>(PACKET_VERSION + 1);
            break;
        case MalformedKind::Length:
            wire += QByteArray(2, '\0');
            break;
        case MalformedKind::Tlv:
            break;
        }
    }
    if (plan.Mac)
        note += QStringLiteral(" (fault second-mac)");
    // The given delay and the fault's delay add up; each copy is sent separately and marked from
    // the second copy on. Zero copies sends nothing.
    const int delay = delayMs + plan.DelayMs;
    for (int copy = 0; copy < plan.Copies; ++copy) {
        const QString n = copy ? note + QStringLiteral(" (fault twice)") : note;
        if (delay > 0)
            QTimer::singleShot(delay, this, [this, to, wire, plain, n] { Transmit(to, wire, plain, n); });
        else
            Transmit(to, wire, plain, n);
    }
}

// Events are always enciphered, unlike discover replies; the direct path serves only stray events,
// hence its fixed note.
void CUnitEmulator::SendEvent(Unit &u, const Peer &to, const QByteArray &payload, bool throughFaults)
{
    if (throughFaults) {
        Reply(u, to, OP_EVENT, payload);
        return;
    }
    const QByteArray plain = Datagram(u.Model.Mac, OP_EVENT, payload);
    QByteArray wire = plain;
    Crypt(u.Model.Password, reinterpret_cast<std::uint8_t *>(wire.data()) + HEADER_SIZE,
          static_cast<std::size_t>(payload.size()));
    Transmit(to, wire, plain, QStringLiteral(" (fault stray-event)"));
}

void CUnitEmulator::Transmit(const Peer &to, const QByteArray &wire, const QByteArray &plain, const QString &note)
{
    // By default replies are broadcast on the port's interface; in both cases they go to the
    // sender's port number.
    const std::uint32_t dest = m_options.Unicast ? to.Address : INADDR_BROADCAST;
    qint64 sent = wire.size();
    int sendError = 0;
    if (to.Via->Socket >= 0) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(to.Number);
        addr.sin_addr.s_addr = htonl(dest);
        sent = ::sendto(to.Via->Socket, wire.constData(), static_cast<std::size_t>(wire.size()), 0,
                        reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
        // errno is saved at once, before the capture or formatting calls could change it.
        sendError = errno;
        if (m_pcap && sent >= 0)
            m_pcap->Sent(to.Via->Interface, to.Via->Number, dest, to.Number, wire);
    } else
        m_detachedReplies.append(wire);
    // In quiet mode only failed sends are printed.
    if (m_options.Quiet && sent >= 0)
        return;
    const bool survey = plain.size() > static_cast<qsizetype>(HDR_OPCODE)
                        && static_cast<std::uint8_t>(plain[HDR_OPCODE]) == OP_SITE_SURVEY;
    PrintLines(QStringLiteral("-> %1:%2 on %3%4%5")
                   .arg(CIPv4Text::Format(dest))
                   .arg(to.Number)
                   .arg(to.Via->Interface, note,
                        sent < 0 ? QStringLiteral(" SEND FAILED: ") + QString::fromLocal8Bit(std::strerror(sendError))
                                 : QString()),
               PacketText::Describe(plain, survey));
}

// The timestamp and its space take 13 characters, which is the indent PrintLines gives
// continuation lines; flushing each line keeps piped output current.
void CUnitEmulator::Print(const QString &line)
{
    m_out << QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) << ' ' << line << '\n';
    m_out.flush();
}

// An empty description list prints the first text alone.
void CUnitEmulator::PrintLines(const QString &first, const QStringList &lines)
{
    Print(first + (lines.isEmpty() ? QString() : QStringLiteral(": ") + lines.first()));
    for (qsizetype i = 1; i < lines.size(); ++i)
        m_out << "             " << lines[i] << '\n';
    m_out.flush();
}
