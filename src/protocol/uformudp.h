#pragma once

#include "ucudpsocket.h"
#include "udevicerecords.h"
#include "udiscoveryrounds.h"
#include "udiagnosis.h"
#include "uiphelp.h"
#include "upacket.h"
#include "uunitsession.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Request codes: the pending request (`State`) and wParam of the reply and
// time-out messages.
inline constexpr int REQ_NONE = 0;
inline constexpr int REQ_DISCOVER = 1;
inline constexpr int REQ_LOGIN = 2;
inline constexpr int REQ_LOGOUT = 3;
inline constexpr int REQ_IP_SETTING = 4;
inline constexpr int REQ_WL_SETTING = 5;
inline constexpr int REQ_GET_CONFIG = 6;
inline constexpr int REQ_WPS_PBC = 7;
inline constexpr int REQ_WPS_PIN = 8;
inline constexpr int REQ_SITE_SURVEY = 9;
inline constexpr int REQ_SET_MODE = 10;
inline constexpr int REQ_WL_STATION_SETTING = 11;
inline constexpr int REQ_STATION_GET_CONFIG = 12;

// wParam of UM_UDP_EVENT for a WPS progress event.
inline constexpr int EVENT_WPS_STATUS = 150;
// Values of that event the pages and tools act on.
inline constexpr int WpsStatusIdle = 1;
inline constexpr int WpsStatusFail = 2;
inline constexpr int WpsStatusStart = 3;
inline constexpr int WpsStatusConfigured = 34;

// The protocol engine: one UDP socket per local interface, shared by its
// sessions (CUnitSession), each one request at a time, sent as a broadcast
// through every interface. The engine checks every datagram and hands a
// reply to the session that waits for it, an event to the open sessions of
// its unit (ProcRecvData); discovery is the engine's own. Its first
// session is the wizard's: it reads the password, the selected unit and the
// settings to send from g_Var, stores what the unit reports there, and posts
// replies and time-outs to MainWindow() as UM_UDP_REPLY, UM_UDP_TIMEOUT and
// UM_UDP_EVENT. The Send... operations and the fields State, LoggedIn,
// DevicePort, PeerMac and TimerWait are that session's.
class TFormUDP : public QObject
{
    Q_OBJECT

    // Declared first: the session fields below refer into m_primary.
    using TAdapterReaderFn = std::function<std::optional<QList<TAdapterInfo>>()>;
    using TSocketFactoryFn =
        std::function<std::unique_ptr<CUDPSocket>(const TAdapterInfo &, const TAdapterAddress &)>;
    TAdapterReaderFn m_readAdapters;
    TSocketFactoryFn m_createSocket;
    std::function<void(const QString &)> m_userMessage;
    std::vector<std::unique_ptr<CUDPSocket>> m_interfaces;
    std::vector<DeviceInfo> m_devices;
    std::vector<std::uint8_t> m_recvBuffer;
    CUnitSession *m_primary; // a child, like every session
    std::vector<CUnitSession *> m_sessions;
    int m_nextIndex = 1;
    std::uint64_t m_sendCount = 0;
    std::function<std::uint64_t()> m_idSource;
    TRejectCounts m_rejected;
    CDiscoveryRounds *m_rounds; // a child
    std::uint64_t m_datagramsSent = 0;

public:
    using TAdapterReader = TAdapterReaderFn;
    using TSocketFactory = TSocketFactoryFn;
    using TUserMessageHook = std::function<void(const QString &text)>;

    // The host's adapters and real sockets.
    explicit TFormUDP(QObject *parent = nullptr);
    // Tests and tools bring their own adapter list and sockets.
    TFormUDP(TAdapterReader readAdapters, TSocketFactory createSocket, QObject *parent = nullptr);
    ~TFormUDP() override;

    // The one message the engine shows the user ("Unable to initialize
    // adapter interface."). Without a hook it goes to standard error; the GUI
    // installs a modal box.
    void SetUserMessageHook(TUserMessageHook hook);

    bool SendDiscover(int timeout, bool reset);
    bool SendLogin(int timeout);
    bool SendLogout(int timeout);
    bool SendGetConfig(int timeout);
    bool SendIPSetting(int timeout);
    bool SendWlSetting(int timeout);
    bool SendWlStationSetting(int timeout);
    bool SendGetMode(int timeout);
    bool SendSetMode(int timeout, int mode);
    bool SendSiteSurvey(int timeout);
    bool SendStationGetConfig(int timeout);
    bool SendWPSPBC(int timeout);
    bool SendWPSPIN(int timeout);

    // Forgets the first session's pending request, as a new request would:
    // its wait stops without a time-out, and a late reply to it is ignored
    // (and so stores nothing in the records).
    void AbandonRequest();

    // Further sessions, each with records and a receiver of its own (a tool
    // that talks to several units at once). The engine owns them. Each gets
    // a client id of its own: a random locally administered unicast
    // address, never one of the host's interfaces' MACs nor another
    // session's id, so that no unit takes its requests for those of another
    // session of this or another program on the PC.
    CUnitSession *NewSession(TSessionRecords records, CUnitSession::TPoster poster);
    // Where the random 48 bits of a new session's id come from (tests);
    // without one, the system's generator.
    void SetClientIdSource(std::function<std::uint64_t()> source) { m_idSource = std::move(source); }
    void DeleteSession(CUnitSession *session);
    CUnitSession &Primary() { return *m_primary; }

    // Append copies, in the order found; the caller owns them.
    void GetDeviceList(QList<DeviceInfo> &target) const;
    void GetSurveyList(QList<SurveyEntry> &target) const;
    void GetWpsSurveyList(QList<SurveyEntry> &target) const;

    bool OpenInterfaces();
    void CloseInterfaces();
    const std::vector<std::unique_ptr<CUDPSocket>> &Interfaces() const { return m_interfaces; }
    // Datagrams since the last discovery with reset that failed the receive
    // checks (its own echoed requests aside): what a diagnosis tells from
    // "nothing arrived".
    const TRejectCounts &Rejected() const { return m_rejected; }
    // The latest discovery's rounds, and the limit on them.
    CDiscoveryRounds &DiscoveryRounds() { return *m_rounds; }
    const CDiscoveryRounds &DiscoveryRounds() const { return *m_rounds; }
    // Datagrams sent through the interfaces since the engine was made.
    std::uint64_t DatagramsSent() const { return m_datagramsSent; }

    // Reads what an interface socket holds and passes each datagram on.
    void UDPSocketRead(CUDPSocket *socket);
    // Checks a received datagram and hands it on: a reply to the one session
    // that waits for it, an event to every open session of its unit; one
    // that no session waits for is logged and dropped. The payload is
    // deciphered in place.
    void ProcRecvData(std::uint8_t *data, int length, CUDPSocket *socket, std::uint16_t port,
                      const QString &address);

    // The first session's state.
    int &State;
    bool &LoggedIn;
    std::uint16_t &DevicePort;
    std::uint8_t (&PeerMac)[6];
    QTimer &TimerWait;

    std::uint8_t ClientId[6] = {};
    QString LocalIP; // of the socket that received the latest datagram

protected:
    bool event(QEvent *e) override;

private:
    friend class CUnitSession;

    void MakeClientId();
    void SendDiscoverRequest();
    void MakeSessionId(std::uint8_t out[6]) const;
    // Of the sessions whose filter lets the datagram in: the one whose
    // pending request it answers (its own unit before an open filter, then
    // the earliest request); the ones that hear the unit's events; any, for
    // the log line of a datagram nobody waits for.
    CUnitSession *WaitingSession(const PacketHeader &h) const;
    std::vector<CUnitSession *> EventListeners(const PacketHeader &h) const;
    CUnitSession *HearingSession(const PacketHeader &h) const;
    // Traces, enciphers with the session's key and broadcasts through every
    // interface, with the session's client id on each.
    void SendRequest(CUnitSession &session, std::uint8_t *buffer, std::size_t total);
    // A datagram that carries one of our own client ids: our own request.
    bool IsOwnRequest(const std::uint8_t mac[6]) const;
    void RecvDiscover(const PacketHeader &h, const std::uint8_t *payload, const QString &address,
                      const CUDPSocket *socket);
};
