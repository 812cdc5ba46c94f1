#pragma once

#include "udevicerecords.h"
#include "upacket.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

class TFormUDP;

// Where one session takes the settings it sends and puts what the unit
// reports. The wizard's session points into g_Var; a session of a
// command-line tool points into a TSessionData of its own.
struct TSessionRecords
{
    QString *Password = nullptr;     // also the RC4 key
    DeviceInfo *Unit = nullptr;      // the unit logged in to
    IpConfig *NewIPSettings = nullptr;
    WlConfig *Profile = nullptr;
    std::int32_t *DeviceMode = nullptr;
    IpConfig *CurIPSettings = nullptr;
    WlConfig *CurWlConfig = nullptr;
    char (*DevicePinText)[12] = nullptr;

    // The application state's records, as the wizard's pages use them.
    static TSessionRecords Wizard();
};

// Records owned by a session of its own.
struct TSessionData
{
    TSessionData();
    QString Password;
    DeviceInfo Unit;
    IpConfig NewIPSettings;
    WlConfig Profile;
    std::int32_t DeviceMode = 0;
    IpConfig CurIPSettings;
    WlConfig CurWlConfig;
    char DevicePinText[12];

    TSessionRecords Records();
};

// One conversation with one unit: the pending request (`State`), the wait
// timer, the login and its peer filter, the unit's port and the payload key.
// The protocol is one request at a time per session; the engine's sockets
// are shared, and the engine hands each datagram to the session whose unit
// sent it. Replies, time-outs and events go to the session's poster as
// UM_UDP_REPLY, UM_UDP_TIMEOUT and UM_UDP_EVENT.
class CUnitSession : public QObject
{
    Q_OBJECT
public:
    using TPoster = std::function<void(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)>;

    // index 0 is the engine's own session, which uses the interfaces' own
    // addresses as its client id; every further session has an id of its
    // own, so that a unit never takes one session's request for another's.
    CUnitSession(TFormUDP &engine, int index, TSessionRecords records, TPoster poster);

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
    void GetSurveyList(QList<SurveyEntry> &target) const;
    void GetWpsSurveyList(QList<SurveyEntry> &target) const;

    const TSessionRecords &Records() const { return m_records; }
    int Index() const { return m_index; }
    // The client id this session's requests carry on an interface with that
    // hardware address.
    void ClientMac(const std::uint8_t interfaceMac[6], std::uint8_t out[6]) const;

    int State = 0;
    bool LoggedIn = false;
    std::uint16_t DevicePort = 0;
    std::uint8_t PeerMac[6] = {};
    QTimer TimerWait;

private:
    friend class TFormUDP;

    // How surely a datagram from that unit, with that opcode, is this
    // session's: 0 not at all; more for its own unit than with the filter
    // open, and more while it waits for a reply.
    int Claims(const PacketHeader &h) const;
    bool Awaits(std::uint8_t opcode) const;
    // RC4 with the password as key, in place.
    void Cipher(std::uint8_t *payload, std::size_t length);
    // A checked, deciphered reply or event of this session's unit.
    void Dispatch(const PacketHeader &h, const std::uint8_t *payload);
    void Begin(int code) { State = code; }
    void ArmWait(int timeout);
    void AcceptReply();
    void TimerWaitTimer();
    bool Send(const char *trace, int code, std::uint8_t opcode, const std::function<void(CTlvWriter &)> &payload,
              int timeout);
    void Post(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) const;

    void RecvLogin(const PacketHeader &h, const std::uint8_t *payload);
    void RecvLogout(const PacketHeader &h, const std::uint8_t *payload);
    void RecvSetConfig(const PacketHeader &h, const std::uint8_t *payload);
    void RecvGetConfig(const PacketHeader &h, const std::uint8_t *payload);
    void RecvSiteSurvey(const PacketHeader &h, const std::uint8_t *payload);
    void RecvStationGetConfig(const PacketHeader &h, const std::uint8_t *payload);
    void RecvEvent(const PacketHeader &h, const std::uint8_t *payload);

    TFormUDP &m_engine;
    int m_index;
    TSessionRecords m_records;
    TPoster m_poster;
    QList<SurveyEntry> m_surveyResults;
    QString m_keyPassword;
    QByteArray m_key;
};

// The three-character decimal fields of a survey entry: leading blanks
// skipped, an optional sign, digits up to the first non-digit; no digits
// gives 0.
int SurveyNumber(const std::uint8_t *chars, std::size_t count);

// One entry of a survey reply (SURVEY_ENTRY_SIZE bytes).
SurveyEntry ParseSurveyEntry(const std::uint8_t *entry);

// The fields of a discovery reply: the unit's name into record.Name. The
// number of complete fields (0: no reply of a unit).
int ReadDiscoverReply(const std::uint8_t *payload, std::size_t length, DeviceInfo &record);

// The trace of one datagram, plain: "%02X " per byte, 16 bytes a line, the
// value bytes of secret fields as "**".
void TraceDatagram(const std::uint8_t *data, std::size_t size);
