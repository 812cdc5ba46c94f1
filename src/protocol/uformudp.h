#pragma once

#include "ucudpsocket.h"
#include "udevicerecords.h"
#include "udiagnosis.h"
#include "uiphelp.h"
#include "upacket.h"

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

// The protocol engine: one request at a time, sent as a broadcast through
// every local interface; replies and the wait timer's expiry are posted to
// MainWindow() as UM_UDP_REPLY, UM_UDP_TIMEOUT and UM_UDP_EVENT. It reads the
// password, the selected unit and the settings to send from g_Var and stores
// what the unit reports there.
class TFormUDP : public QObject
{
    Q_OBJECT
public:
    using TAdapterReader = std::function<std::optional<QList<TAdapterInfo>>()>;
    using TSocketFactory =
        std::function<std::unique_ptr<CUDPSocket>(const TAdapterInfo &, const TAdapterAddress &)>;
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

    // Reads one datagram from an interface socket and passes it on.
    void UDPSocketRead(CUDPSocket *socket);
    // Checks a received datagram and hands it to its reply handler. The
    // payload is deciphered in place.
    void ProcRecvData(std::uint8_t *data, int length, CUDPSocket *socket, std::uint16_t port,
                      const QString &address);

    int State = REQ_NONE;
    bool LoggedIn = false;
    std::uint16_t DevicePort = UNIT_PORT;
    std::uint8_t ClientId[6] = {};
    std::uint8_t PeerMac[6] = {};
    QString LocalIP; // of the socket that received the latest datagram
    QTimer TimerWait;

protected:
    bool event(QEvent *e) override;

private:
    void MakeClientId();
    void TimerWaitTimer();
    void ArmWait(int timeout);
    void SendRequest(std::uint8_t *buffer, std::size_t total);
    bool Send(const char *trace, int code, std::uint8_t opcode, const std::function<void(CTlvWriter &)> &payload,
              int timeout);
    void AcceptReply();
    // RC4 with the password as key, in place.
    void Cipher(std::uint8_t *payload, std::size_t length);

    // Reply handlers get the checked header and its deciphered payload.
    void RecvDiscover(const PacketHeader &h, const std::uint8_t *payload, const QString &address,
                      const CUDPSocket *socket);
    void RecvLogin(const PacketHeader &h, const std::uint8_t *payload);
    void RecvLogout(const PacketHeader &h, const std::uint8_t *payload);
    void RecvSetConfig(const PacketHeader &h, const std::uint8_t *payload);
    void RecvGetConfig(const PacketHeader &h, const std::uint8_t *payload);
    void RecvSiteSurvey(const PacketHeader &h, const std::uint8_t *payload);
    void RecvStationGetConfig(const PacketHeader &h, const std::uint8_t *payload);
    void RecvEvent(const PacketHeader &h, const std::uint8_t *payload);

    TAdapterReader m_readAdapters;
    TSocketFactory m_createSocket;
    TUserMessageHook m_userMessage;
    std::vector<std::unique_ptr<CUDPSocket>> m_interfaces;
    std::vector<DeviceInfo> m_devices;
    QList<SurveyEntry> m_surveyResults;
    std::vector<std::uint8_t> m_recvBuffer;
    QString m_keyPassword;
    QByteArray m_key;
    TRejectCounts m_rejected;
};

// The three-character decimal fields of a survey entry: leading blanks
// skipped, an optional sign, digits up to the first non-digit; no digits
// gives 0.
int SurveyNumber(const std::uint8_t *chars, std::size_t count);

// One entry of a survey reply (SURVEY_ENTRY_SIZE bytes).
SurveyEntry ParseSurveyEntry(const std::uint8_t *entry);
