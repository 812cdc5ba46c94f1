/*
 * Implements the protocol engine: it opens one UDP socket per adapter, broadcasts each session's
 * requests through every socket, and routes the datagrams it reads back to its sessions. Requests
 * go out through SendRequest, which stamps a per-socket client MAC into the header. Datagrams
 * arrive as UM_SOCKET_READ events, pass through UDPSocketRead to ProcRecvData for header checks,
 * and are then handed to one session or to several. Discovery belongs to the engine itself: each
 * new MAC becomes one record in m_devices, and CDiscoveryRounds resends the request while rounds
 * keep bringing units or drops. m_interfaces, m_sessions, m_devices and m_rejected are shared by
 * all of these paths, and SendDiscover with reset must open the sockets before any request can
 * leave.
 */
#include "uformudp.h"

#include "app/udebug.h"
#include "app/uglobalvar.h"
#include "app/uutility.h"
#include "app/uwaitscale.h"
#include "platform/umessages.h"

#include <QRandomGenerator>
#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

namespace {

// Used as PeerMac while a discovery is pending.
const std::uint8_t kBroadcastMac[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const char kBroadcastAddress[] = "255.255.255.255";

// Both pointers must reach at least six bytes.
bool SameMac(const std::uint8_t *a, const std::uint8_t *b)
{
    return std::memcmp(a, b, 6) == 0;
}

std::uint32_t HostOrderIPv4(const QString &text)
{
    in_addr addr{};
    if (::inet_pton(AF_INET, text.toLatin1().constData(), &addr) != 1)
        return 0;
    return ntohl(addr.s_addr);
}

// The poster of the primary session: it forwards a reply, time-out or event to the main window,
// widening the integers to WPARAM and LPARAM.
void Post(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    PostMessage(MainWindow(), msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}

} // namespace

// The null factory is replaced with the real socket factory by the constructor this one delegates
// to.
TFormUDP::TFormUDP(QObject *parent) : TFormUDP(ReadAdapters, nullptr, parent) {}

// Members initialise in declaration order, so m_primary exists before State and the other
// reference fields bind to its members. m_rounds is built with two callbacks: one counts the
// device records and the sockets' drops, the other resends the request.
TFormUDP::TFormUDP(TAdapterReader readAdapters, TSocketFactory createSocket, QObject *parent)
    : QObject(parent), m_readAdapters(std::move(readAdapters)), m_createSocket(std::move(createSocket)),
      m_recvBuffer(RECV_BUFFER_SIZE),
      m_primary(new CUnitSession(*this, 0, TSessionRecords::Wizard(), Post)),
      m_rounds(new CDiscoveryRounds(
          [this] {
              // Units counts records, one per MAC, and Dropped is summed over the sockets open at
              // that moment.
              CDiscoveryRounds::TCounts c;
              c.Units = m_devices.size();
              for (const auto &socket : m_interfaces)
                  c.Dropped += socket->Dropped();
              return c;
          },
          [this](int round) {
              // Returning false stops the rounds once the primary session has left discovery, for
              // example after AbandonRequest or another request.
              if (m_primary->State != REQ_DISCOVER)
                  return false;
              DebugPrintf("TFormUDP::SendDiscover() round %d", round);
              SendDiscoverRequest();
              return true;
          },
          this)),
      State(m_primary->State), LoggedIn(m_primary->LoggedIn), DevicePort(m_primary->DevicePort),
      PeerMac(m_primary->PeerMac), TimerWait(m_primary->TimerWait)
{
    // The primary session has index 0 and is always first in m_sessions, so HearingSession tries
    // it first.
    m_sessions.push_back(m_primary);
    // An empty std::function from a caller falls back to the host's adapters and real sockets.
    if (!m_readAdapters)
        m_readAdapters = ReadAdapters;
    if (!m_createSocket)
        m_createSocket = [](const TAdapterInfo &adapter, const TAdapterAddress &address) {
            return std::make_unique<CUDPSocket>(adapter.Mac, address.Address, address.Mask, CLIENT_PORT,
                                                adapter.Description);
        };
    m_userMessage = [](const QString &text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); };
    // Must run after the fallback above, since it calls m_readAdapters.
    MakeClientId();
}

TFormUDP::~TFormUDP()
{
    CloseInterfaces();
}

void TFormUDP::SetUserMessageHook(TUserMessageHook hook)
{
    m_userMessage = std::move(hook);
}

void TFormUDP::MakeClientId()
{
    // The id is the MAC of the first adapter that has a parsable non-zero IPv4 address.
    if (const auto adapters = m_readAdapters()) {
        for (const TAdapterInfo &a : *adapters) {
            for (const TAdapterAddress &addr : a.Addresses) {
                if (HostOrderIPv4(addr.Address) != 0) {
                    std::memcpy(ClientId, a.Mac, sizeof ClientId);
                    return;
                }
            }
        }
    }
    // Used when no adapter has an address or the list cannot be read. The seed is the time in
    // seconds, so two starts in the same second draw the same id.
    std::mt19937 random(static_cast<std::uint32_t>(std::time(nullptr)));
    for (std::uint8_t &b : ClientId)
        b = static_cast<std::uint8_t>(random());
}

bool TFormUDP::event(QEvent *e)
{
    // Every message event is consumed, including those other than a socket read.
    if (e->type() == TMessageEvent::EventType()) {
        auto *m = static_cast<TMessageEvent *>(e);
        // The LParam is only compared as a number against our sockets, and is used as a pointer
        // only after it matches one.
        if (m->Msg == UM_SOCKET_READ && m->WParam == 1) {
            // Only a socket of ours is read; a stale pointer is ignored.
            for (const auto &s : m_interfaces)
                if (reinterpret_cast<LPARAM>(s.get()) == m->LParam) {
                    UDPSocketRead(s.get());
                    break;
                }
        }
        return true;
    }
    return QObject::event(e);
}

bool TFormUDP::OpenInterfaces()
{
    // When the adapter list cannot be read, the function returns false and leaves the existing
    // sockets as they are.
    const auto adapters = m_readAdapters();
    if (!adapters)
        return false;
    bool opened = false;
    // At most one socket is opened per adapter, on the first address that parses and opens;
    // addresses that fail to parse or open are skipped. New sockets are appended to m_interfaces.
    for (const TAdapterInfo &a : *adapters) {
        for (const TAdapterAddress &addr : a.Addresses) {
            if (HostOrderIPv4(addr.Address) == 0)
                continue;
            DebugPrintf("Addr=%s, IP=%s, Iface=%s", FormatMAC(a.Mac).toLatin1().constData(),
                        addr.Address.toLatin1().constData(), a.Description.toLocal8Bit().constData());
            std::unique_ptr<CUDPSocket> socket = m_createSocket(a, addr);
            if (socket && socket->Open(this, UM_SOCKET_READ)) {
                m_interfaces.push_back(std::move(socket));
                opened = true;
                break;
            }
        }
    }
    return opened;
}

void TFormUDP::CloseInterfaces()
{
    // Logged-in sessions are logged out and reset while m_interfaces still holds the sockets.
    for (CUnitSession *s : m_sessions) {
        if (s->LoggedIn) {
            s->SendLogout(0);
            s->State = REQ_NONE;
            s->LoggedIn = false;
        }
    }
    m_interfaces.clear();
}

void TFormUDP::GetDeviceList(QList<DeviceInfo> &target) const
{
    // Appends to target without clearing it.
    for (const DeviceInfo &d : m_devices)
        target.append(d);
}

void TFormUDP::GetSurveyList(QList<SurveyEntry> &target) const
{
    m_primary->GetSurveyList(target);
}

void TFormUDP::GetWpsSurveyList(QList<SurveyEntry> &target) const
{
    m_primary->GetWpsSurveyList(target);
}

CUnitSession *TFormUDP::NewSession(TSessionRecords records, CUnitSession::TPoster poster)
{
    // Indexes count up from 1, because 0 is the primary session's. The session stays in m_sessions
    // until DeleteSession.
    auto *s = new CUnitSession(*this, m_nextIndex++, records, std::move(poster));
    MakeSessionId(s->m_clientId);
    m_sessions.push_back(s);
    return s;
}

void TFormUDP::MakeSessionId(std::uint8_t out[6]) const
{
    // Every MAC this host owns: the wizard's session (here or in another
    // program) sends with them, a tool may see only some interfaces.
    std::vector<const std::uint8_t *> taken{ClientId};
    const std::optional<QList<TAdapterInfo>> seen = m_readAdapters();
    const std::optional<QList<TAdapterInfo>> host = ReadAdapters();
    for (const auto *list : {&seen, &host})
        if (*list)
            for (const TAdapterInfo &a : **list)
                taken.push_back(a.Mac);
    for (const auto &socket : m_interfaces)
        taken.push_back(socket->Mac());
    for (const CUnitSession *s : m_sessions)
        if (s != m_primary)
            taken.push_back(s->m_clientId);
    for (const DeviceInfo &d : m_devices)
        taken.push_back(d.Mac);
    // 46 random bits: two programs on one LAN draw the same id with a
    // chance of about n*n/2^47 for n sessions, which nothing local can
    // lower further (another program's ids are not known here).
    for (;;) {
        // Only the low 48 bits are used, and byte 0 of the id comes from the lowest 8 bits.
        const std::uint64_t bits = m_idSource ? m_idSource() : QRandomGenerator::system()->generate64();
        for (int i = 0; i < 6; ++i)
            out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        // The id sets bit 1 (locally administered) and clears bit 0 (unicast), leaving 46 random
        // bits. For example, 0x35 becomes 0x37 and then 0x36. A draw that hits a taken id simply
        // draws again.
        out[0] = static_cast<std::uint8_t>((out[0] | 0x02) & 0xFE); // locally administered, unicast
        if (std::none_of(taken.begin(), taken.end(), [out](const std::uint8_t *t) { return SameMac(t, out); }))
            return;
    }
}

void TFormUDP::DeleteSession(CUnitSession *session)
{
    // A null pointer and the primary session are both ignored, so the primary lives as long as the
    // engine.
    if (!session || session == m_primary)
        return;
    // The pointer is removed from the list before it is freed, so no later walk over m_sessions
    // meets it.
    m_sessions.erase(std::remove(m_sessions.begin(), m_sessions.end(), session), m_sessions.end());
    delete session;
}

void TFormUDP::SendRequest(CUnitSession &session, std::uint8_t *buffer, std::size_t total)
{
    // The counter increases with every request; WaitingSession uses it to break ties in favour of
    // the earliest request.
    session.m_sentOrder = ++m_sendCount;
    // A further session's id goes out as traced, on every interface; the
    // line tells a reader of the log (swp-log2pcap) not to put each
    // interface's MAC in its place, as it does for the wizard's requests.
    if (session.Index() != 0)
        DebugPrintf("  Client id=%s", FormatMAC(session.HeaderId()).toLatin1().constData());
    DebugPrintf("[Tx] size=%d", static_cast<int>(total));
    if (g_Debug.IsOn())
        TraceDatagram(buffer, total);
    // The datagram is traced before ciphering, so the log shows plain text. Only the payload after
    // the header is enciphered, and only once, because the loop below rewrites the plain header
    // MAC for each socket.
    session.Cipher(buffer + HEADER_SIZE, total - HEADER_SIZE);
    for (const auto &socket : m_interfaces) {
        std::uint8_t client[6];
        // The session derives the header MAC from each socket's own MAC.
        session.ClientMac(socket->Mac(), client);
        SetHeaderMac(buffer, client);
        socket->Send(buffer, static_cast<int>(total), session.DevicePort, QLatin1String(kBroadcastAddress));
        ++m_datagramsSent;
    }
}

bool TFormUDP::SendDiscover(int timeout, bool reset)
{
    DebugPrintf("TFormUDP::SendDiscover()");
    // A reset clears the device records and reject counts and reopens the sockets. Without a
    // reset, the sockets and records are kept, so a repeated discovery adds only MACs not yet
    // recorded.
    if (reset) {
        CloseInterfaces();
        m_devices.clear();
        m_rejected = {};
        // The unit may sit at an address another host had; a desktop program
        // cannot flush the kernel's neighbour table, and broadcasts need none.
        DebugPrintf("TFormUDP::SendDiscover() ARP cache flush skipped");
        if (!OpenInterfaces()) {
            DebugPrintf("TFormUDP::SendDiscover() FAIL init interface");
            if (m_userMessage)
                m_userMessage(g_Var.Message("ER_Ethr_Interface", "Unable to initialize adapter interface."));
            return false;
        }
    }
    // Discovery is addressed to every unit, on the well-known unit port.
    std::memcpy(PeerMac, kBroadcastMac, sizeof PeerMac);
    m_primary->m_ended = false;
    DevicePort = UNIT_PORT;
    m_primary->Begin(REQ_DISCOVER);
    SendDiscoverRequest();
    // Rounds start only if the session is still waiting for discovery after arming its wait, and
    // they get the same scaled wait.
    m_primary->ArmWait(timeout);
    // Further rounds mend what a burst of replies or the LAN lost; the wait
    // and its end stay those of the one request.
    if (m_primary->State == REQ_DISCOVER)
        m_rounds->Start(ScaledWait(timeout));
    else
        m_rounds->Stop();
    return true;
}

void TFormUDP::SendDiscoverRequest()
{
    // The buffer is zeroed and only the header is sent: a discovery request carries no payload.
    std::uint8_t buffer[DISCOVER_BUFFER_SIZE] = {};
    BuildHeader(buffer, ClientId, OP_DISCOVER, 0);
    SendRequest(*m_primary, buffer, HEADER_SIZE);
}

// Running discovery rounds end at their next tick, because the resend callback then sees that the
// state is no longer REQ_DISCOVER.
void TFormUDP::AbandonRequest()
{
    if (m_primary->State != REQ_NONE)
        DebugPrintf("TFormUDP::AbandonRequest() %d", m_primary->State);
    m_primary->TimerWait.stop();
    m_primary->State = REQ_NONE;
}

// Each of these operations is the primary session's.
bool TFormUDP::SendLogin(int timeout) { return m_primary->SendLogin(timeout); }
bool TFormUDP::SendLogout(int timeout) { return m_primary->SendLogout(timeout); }
bool TFormUDP::SendGetConfig(int timeout) { return m_primary->SendGetConfig(timeout); }
bool TFormUDP::SendIPSetting(int timeout) { return m_primary->SendIPSetting(timeout); }
bool TFormUDP::SendWlSetting(int timeout) { return m_primary->SendWlSetting(timeout); }
bool TFormUDP::SendWlStationSetting(int timeout) { return m_primary->SendWlStationSetting(timeout); }
bool TFormUDP::SendGetMode(int timeout) { return m_primary->SendGetMode(timeout); }
bool TFormUDP::SendSetMode(int timeout, int mode) { return m_primary->SendSetMode(timeout, mode); }
bool TFormUDP::SendSiteSurvey(int timeout) { return m_primary->SendSiteSurvey(timeout); }
bool TFormUDP::SendStationGetConfig(int timeout) { return m_primary->SendStationGetConfig(timeout); }
bool TFormUDP::SendWPSPBC(int timeout) { return m_primary->SendWPSPBC(timeout); }
bool TFormUDP::SendWPSPIN(int timeout) { return m_primary->SendWPSPIN(timeout); }

void TFormUDP::UDPSocketRead(CUDPSocket *socket)
{
    // Everything the socket holds: one datagram per wake-up would leave a
    // burst of replies in the kernel's buffer, where the next ones are
    // dropped. The bound only keeps a socket that never runs dry from
    // holding the thread.
    constexpr int MaxPerWakeUp = 65536;
    for (int i = 0; i < MaxPerWakeUp; ++i) {
        std::uint16_t port = 0;
        QString address;
        const int count = socket->Recv(m_recvBuffer.data(), static_cast<int>(m_recvBuffer.size()), port, address);
        // An empty first read is logged below; an empty later read only means the socket has been
        // drained.
        if (count <= 0 && i > 0)
            return; // drained
        // LocalIP is updated even when the first read fails.
        LocalIP = socket->LocalIP();
        DebugPrintf("Local IP:%s", LocalIP.toLatin1().constData());
        if (count <= 0) {
            DebugPrintf("TFormUDP::UDPSocketRead() %d", count);
            return;
        }
        // Only the socket's address is compared afterwards, because a handler may have destroyed
        // the socket.
        ProcRecvData(m_recvBuffer.data(), count, socket, port, address);
        // A handler may have closed the interfaces (a new discovery).
        if (std::none_of(m_interfaces.begin(), m_interfaces.end(),
                         [socket](const auto &s) { return s.get() == socket; }))
            return;
    }
}

void TFormUDP::ProcRecvData(std::uint8_t *data, int length, CUDPSocket *socket, std::uint16_t port,
                            const QString &address)
{
    PacketHeader h{};
    // A negative length reaches ParseHeader as 0. Length and magic failures count as foreign
    // datagrams, and version failures as old versions.
    switch (ParseHeader(data, length > 0 ? static_cast<std::size_t>(length) : 0, h)) {
    case HeaderError::Length:
        ++m_rejected.Foreign;
        DebugPrintf("TFormUDP::ProcRecvData() FAIL length");
        return;
    case HeaderError::Magic:
        ++m_rejected.Foreign;
        DebugPrintf("TFormUDP::ProcRecvData() FAIL magic word");
        return;
    case HeaderError::Version:
        ++m_rejected.OldVersion;
        DebugPrintf("TFormUDP::ProcRecvData() FAIL version");
        return;
    case HeaderError::None:
        break;
    }
    // Our own echoed requests are dropped without being counted in m_rejected.
    if (IsOwnRequest(h.Mac)) {
        DebugPrintf("TFormUDP::ProcRecvData() FAIL received a request");
        return;
    }
    // Discovery replies are the engine's own, under its first session's
    // filter. A reply goes to the one session waiting for it, an event to
    // every open session of its unit; what nobody waits for is read by a
    // session that hears the unit, only for its log line.
    CUnitSession *taker = nullptr;
    std::vector<CUnitSession *> listeners;
    if (h.Opcode == OP_DISCOVER)
        taker = m_primary->Hears(h) != CUnitSession::TFilter::None ? m_primary : nullptr;
    else if (h.Opcode == OP_EVENT)
        listeners = EventListeners(h);
    else
        taker = WaitingSession(h);
    // The reader is the taker, otherwise the first listener, otherwise any session that hears the
    // unit.
    CUnitSession *reader = taker ? taker : !listeners.empty() ? listeners.front() : HearingSession(h);
    if (!reader) {
        DebugPrintf("TFormUDP::ProcRecvData() FAIL destination address doesn't match");
        return;
    }
    // The total length is checked only after routing, so a datagram that nobody hears is not
    // counted as foreign. For example, a header length of 20 requires HEADER_SIZE + 20 bytes
    // received.
    if (HEADER_SIZE + h.Length != static_cast<std::size_t>(length)) {
        ++m_rejected.Foreign;
        DebugPrintf("TFormUDP::ProcRecvData() FAIL total length");
        return;
    }
    std::uint8_t *payload = data + HEADER_SIZE;
    // Each listener deciphers with its own key.
    const QByteArray enciphered = listeners.size() > 1
                                      ? QByteArray(reinterpret_cast<const char *>(payload), h.Length)
                                      : QByteArray();
    // Discovery replies are not ciphered.
    if (h.Opcode != OP_DISCOVER)
        reader->Cipher(payload, h.Length);
    if (g_Debug.IsOn()) {
        DebugPrintf("[Rx] %s:%d size=%d", address.toLatin1().constData(), port, length);
        TraceDatagram(data, static_cast<std::size_t>(length));
    }
    if (h.Opcode == OP_DISCOVER) {
        RecvDiscover(h, payload, address, socket);
    } else if (h.Opcode == OP_EVENT) {
        if (listeners.empty()) {
            DebugPrintf("TFormUDP::RecvEvent()");
            DebugPrintf("  ignore data");
        }
        // Each later listener first restores the enciphered bytes and then deciphers them with its
        // own key.
        for (std::size_t i = 0; i < listeners.size(); ++i) {
            if (i > 0) {
                std::memcpy(payload, enciphered.constData(), h.Length);
                listeners[i]->Cipher(payload, h.Length);
            }
            listeners[i]->RecvEvent(h, payload);
        }
    } else {
        // Without a taker the reader waits for no such reply: its handler
        // writes its name and "ignore data" and takes nothing.
        reader->Dispatch(h, payload);
    }
}

CUnitSession *TFormUDP::WaitingSession(const PacketHeader &h) const
{
    CUnitSession *best = nullptr;
    auto bestFilter = CUnitSession::TFilter::None;
    for (CUnitSession *s : m_sessions) {
        const auto filter = s->Hears(h);
        if (filter == CUnitSession::TFilter::None || !s->Awaits(h.Opcode))
            continue;
        // The greater filter value wins; between equal filters, the session that sent its request
        // first wins.
        if (!best || filter > bestFilter || (filter == bestFilter && s->m_sentOrder < best->m_sentOrder)) {
            best = s;
            bestFilter = filter;
        }
    }
    return best;
}

std::vector<CUnitSession *> TFormUDP::EventListeners(const PacketHeader &h) const
{
    // A unit that a session has logged in to is heard by its own sessions
    // only, and only while they are open; an open filter (between a
    // discovery and a login) hears the other units.
    bool named = false;
    std::vector<CUnitSession *> exact;
    std::vector<CUnitSession *> open;
    for (CUnitSession *s : m_sessions) {
        const auto filter = s->Hears(h);
        // named is set by any session with an exact filter, open or not. In that case only the
        // open exact sessions receive the event, even when there are none.
        named = named || filter == CUnitSession::TFilter::Exact;
        if (!s->Open())
            continue;
        if (filter == CUnitSession::TFilter::Exact)
            exact.push_back(s);
        else if (filter == CUnitSession::TFilter::Open)
            open.push_back(s);
    }
    return named ? exact : open;
}

CUnitSession *TFormUDP::HearingSession(const PacketHeader &h) const
{
    // The search follows m_sessions order, so the primary session is tried first.
    for (CUnitSession *s : m_sessions)
        if (s->Hears(h) != CUnitSession::TFilter::None)
            return s;
    return nullptr;
}

bool TFormUDP::IsOwnRequest(const std::uint8_t mac[6]) const
{
    if (SameMac(mac, ClientId))
        return true;
    for (const auto &socket : m_interfaces)
        if (SameMac(mac, socket->Mac()))
            return true;
    for (const CUnitSession *s : m_sessions)
        if (s != m_primary && SameMac(mac, s->m_clientId))
            return true;
    return false;
}

void TFormUDP::RecvDiscover(const PacketHeader &h, const std::uint8_t *payload, const QString &address,
                            const CUDPSocket *socket)
{
    DebugPrintf("TFormUDP::RecvDiscover()");
    // A discovery reply that arrives outside a pending discovery is dropped, and it is not counted
    // as rejected.
    if (m_primary->State != REQ_DISCOVER) {
        DebugPrintf("  ignore data");
        return;
    }
    // One record is kept per MAC: a unit answering a later round is not added again.
    for (const DeviceInfo &d : m_devices) {
        if (SameMac(d.Mac, h.Mac)) {
            DebugPrintf("  already exist");
            return;
        }
    }
    DeviceInfo record;
    ZeroRecord(record);
    // The reply is dropped without a record when ReadDiscoverReply returns 0.
    if (ReadDiscoverReply(payload, h.Length, record) == 0)
        return;
    // The local address and mask are those of the socket that received the reply, in host order.
    if (socket) {
        record.LocalIP = HostOrderIPv4(socket->LocalIP());
        record.LocalMask = HostOrderIPv4(socket->Netmask());
    }
    record.DeviceIP = HostOrderIPv4(address);
    std::memcpy(record.Mac, h.Mac, sizeof record.Mac);
    m_devices.push_back(record);
    // This timestamp, from the rounds' clock, marks the latest first reply of a unit.
    m_rounds->NoteFound();
}

