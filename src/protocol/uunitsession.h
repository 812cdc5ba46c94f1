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
// timer, the login and its peer filter, the unit's port, the payload key and
// the client id its requests carry. The protocol is one request at a time
// per session; the engine's sockets are shared, and the engine hands a reply
// only to a session that waits for it (see TFormUDP::ProcRecvData). Replies,
// time-outs and events go to the session's poster as UM_UDP_REPLY,
// UM_UDP_TIMEOUT and UM_UDP_EVENT.
class CUnitSession : public QObject
{
    Q_OBJECT
public:
    using TPoster = std::function<void(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)>;

    // index 0 is the engine's own session, which uses the interfaces' own
    // addresses as its client id; every further session gets an id of its
    // own from the engine (TFormUDP::NewSession), so that a unit never takes
    // one session's request for another's.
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
    // The owner is done with the session: its wait stops without a time-out
    // and it takes no datagram any more, events included, until it logs in
    // again. Send a logout first to free the unit's side.
    void End();
    // Neither logged out nor ended since its last login: it hears its unit's
    // events.
    bool Open() const { return !m_ended; }

    int State = 0;
    bool LoggedIn = false;
    std::uint16_t DevicePort = 0;
    std::uint8_t PeerMac[6] = {};
    QTimer TimerWait;

private:
    friend class TFormUDP;

    // Whether the session's filter lets that unit's datagram in: a login
    // reply only from the unit the login names, everything else from the
    // unit of the login (Exact) or, after a discovery and before a login,
    // from any unit (Open).
    enum class TFilter { None, Open, Exact };
    TFilter Hears(const PacketHeader &h) const;
    // A reply with that opcode is what the pending request waits for.
    bool Awaits(std::uint8_t opcode) const;
    // The id written into the header of its requests (the trace shows it):
    // the engine's client id for the wizard's session, which each interface
    // replaces with its own MAC, or the session's own.
    const std::uint8_t *HeaderId() const;
    // RC4 with the password as key, in place.
    void Cipher(std::uint8_t *payload, std::size_t length);
    // A checked, deciphered reply of this session's unit (events go to
    // RecvEvent of every session that listens).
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
    std::uint8_t m_clientId[6] = {};
    // When its pending request went out, in the engine's count: the order
    // in which two sessions waiting for the same reply are served.
    std::uint64_t m_sentOrder = 0;
    bool m_ended = false;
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
