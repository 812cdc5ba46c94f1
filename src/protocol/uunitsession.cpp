#include "uunitsession.h"

#include "app/udebug.h"
#include "app/uglobalvar.h"
#include "app/uutility.h"
#include "app/uwaitscale.h"
#include "platform/umessages.h"
#include "uformudp.h"
#include "urc4encry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const std::uint8_t kBroadcastMac[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

bool SameMac(const std::uint8_t *a, const std::uint8_t *b)
{
    return std::memcmp(a, b, 6) == 0;
}

QByteArray ValueBytes(const TlvField &f)
{
    return QByteArray(reinterpret_cast<const char *>(f.Value), f.Length);
}

// A numeric field shorter than its width is not read; the line tells why.
bool FieldNumber(const TlvField &f, std::size_t width, std::uint32_t &value)
{
    if (f.Number(width, value))
        return true;
    DebugPrintf("  TLV=0x%X length=%d too short", f.Type, f.Length);
    return false;
}

// The TLV walk every reply handler uses. Returns the number of complete
// fields.
template <typename Handler>
int WalkTlvs(const std::uint8_t *payload, std::size_t length, Handler &&handle)
{
    CTlvReader reader(payload, length);
    TlvField field;
    while (reader.Next(field))
        handle(field);
    if (reader.Truncated())
        DebugPrintf("  not enough bytes in buffer");
    return reader.Count();
}

// Network keys and WPS PINs must not reach a log that users send to
// others for diagnosis: their value bytes are traced as "**", which keeps
// their length and every other byte readable.
bool IsSecretTlv(std::uint8_t type)
{
    return type == Tlv::WL_WEPKEY || type == Tlv::WL_WPA_PSK || type == Tlv::WL_WPS_PIN;
}

// A length and a mask for the field lines of a secret value.
QByteArray MaskedValue(std::size_t length)
{
    return '(' + QByteArray::number(static_cast<qulonglong>(length)) + ") " +
           QByteArray(static_cast<qsizetype>(length), '*');
}

// Requests are traced before they are enciphered, replies after they are
// deciphered.
// How a get-config reply's fields reach the records.
enum class ConfigKind { DeviceMode, IpMode, IpAddress, Ssid, ChannelList, WlByte, WlInt, TraceOnly, DevicePin };

struct ConfigField
{
    std::uint8_t type;
    ConfigKind kind;
    std::uint32_t IpConfig::*address = nullptr;
    std::uint8_t WlConfig::*byte = nullptr;
    std::int32_t WlConfig::*number = nullptr;
};

const ConfigField kConfigFields[] = {
    {.type = Tlv::DEVICE_MODE, .kind = ConfigKind::DeviceMode},
    {.type = Tlv::IP_MODE, .kind = ConfigKind::IpMode},
    {.type = Tlv::LAN_IP, .kind = ConfigKind::IpAddress, .address = &IpConfig::LAN_IP},
    {.type = Tlv::LAN_NETMASK, .kind = ConfigKind::IpAddress, .address = &IpConfig::LAN_NETMASK},
    {.type = Tlv::LAN_GATEWAY, .kind = ConfigKind::IpAddress, .address = &IpConfig::LAN_GATEWAY},
    {.type = Tlv::WL_SSID, .kind = ConfigKind::Ssid},
    {.type = Tlv::WL_CH_LIST, .kind = ConfigKind::ChannelList},
    {.type = Tlv::WL_EXT_CH, .kind = ConfigKind::WlByte, .byte = &WlConfig::WL_EXT_CH},
    {.type = Tlv::WL_STD_CH, .kind = ConfigKind::WlByte, .byte = &WlConfig::WL_STD_CH},
    {.type = Tlv::WL_SECURITY_MODE, .kind = ConfigKind::WlInt, .number = &WlConfig::WL_SECURITY_MODE},
    {.type = Tlv::WL_AUTH_MODE, .kind = ConfigKind::WlInt, .number = &WlConfig::WL_AUTH_MODE},
    {.type = Tlv::WL_WEPKEY_LEN, .kind = ConfigKind::WlInt, .number = &WlConfig::WL_WEPKEY_LEN},
    {.type = Tlv::WL_WEPKEY_INDEX, .kind = ConfigKind::TraceOnly},
    {.type = Tlv::WL_WPA_MODE, .kind = ConfigKind::WlInt, .number = &WlConfig::WL_WPA_MODE},
    {.type = Tlv::WL_WPA_CIPHER, .kind = ConfigKind::WlInt, .number = &WlConfig::WL_WPA_CIPHER},
    {.type = Tlv::WL_WPS_PIN, .kind = ConfigKind::DevicePin},
};

const ConfigField *FindConfigField(std::uint8_t type)
{
    for (const ConfigField &f : kConfigFields)
        if (f.type == type)
            return &f;
    return nullptr;
}

void StoreConfigField(const TSessionRecords &r, const ConfigField &c, const TlvField &f)
{
    const char *name = TlvName(f.Type);
    std::uint32_t v = 0;
    switch (c.kind) {
    case ConfigKind::DeviceMode:
        if (FieldNumber(f, 1, v)) {
            *r.DeviceMode = static_cast<std::int32_t>(v);
            DebugPrintf("  DEVICE_MODE=0x%02X", v);
        }
        break;
    case ConfigKind::IpMode:
        if (FieldNumber(f, 1, v)) {
            r.CurIPSettings->IP_MODE = v != 0 ? 1 : 0;
            DebugPrintf("  IP_MODE=%d", r.CurIPSettings->IP_MODE);
        }
        break;
    case ConfigKind::IpAddress:
        if (FieldNumber(f, 4, v)) {
            r.CurIPSettings->*c.address = v;
            DebugPrintf("  %s=%X", name, v);
        }
        break;
    case ConfigKind::Ssid:
        SetField(r.CurWlConfig->WL_SSID, ValueBytes(f));
        DebugPrintf("  WL_SSID=%s", r.CurWlConfig->WL_SSID);
        break;
    case ConfigKind::ChannelList: {
        // 255 channels and the terminator always fit the 256-byte field.
        std::uint8_t *list = r.CurWlConfig->WL_CH_LIST;
        std::memset(list, 0, sizeof r.CurWlConfig->WL_CH_LIST);
        std::memcpy(list, f.Value, f.Length);
        if (g_Debug.IsOn()) {
            QByteArray channels;
            for (int i = 0; i < f.Length; ++i)
                channels += ' ' + QByteArray::number(f.Value[i]);
            DebugPrintf("  WL_CH_LIST=(%d) %s", f.Length, channels.constData());
        }
        break;
    }
    case ConfigKind::WlByte:
        if (FieldNumber(f, 1, v)) {
            r.CurWlConfig->*c.byte = static_cast<std::uint8_t>(v);
            DebugPrintf("  %s=%d", name, static_cast<int>(v));
        }
        break;
    case ConfigKind::WlInt:
        if (FieldNumber(f, 1, v)) {
            r.CurWlConfig->*c.number = static_cast<std::int32_t>(v);
            DebugPrintf("  %s=%d", name, static_cast<int>(v));
        }
        break;
    case ConfigKind::TraceOnly:
        if (FieldNumber(f, 1, v))
            DebugPrintf("  %s=%d", name, static_cast<int>(v));
        break;
    case ConfigKind::DevicePin:
        if (FieldNumber(f, 4, v)) {
            r.CurWlConfig->WL_DEVICE_PIN = static_cast<std::int32_t>(v);
            DebugPrintf("  WL_WPS_PIN=%s", MaskedValue(4).constData());
        }
        break;
    }
}

// WEP or WPA settings after WL_SECURITY_MODE, shared by the access-point and
// the station requests.
void AddSecurityGroup(CTlvWriter &w, const WlConfig &p)
{
    switch (static_cast<std::uint8_t>(p.WL_SECURITY_MODE)) {
    case 1: {
        const QByteArray key = FieldText(p.WL_WEPKEY);
        w.AddU8(Tlv::WL_AUTH_MODE, static_cast<std::uint8_t>(p.WL_AUTH_MODE));
        w.AddBytes(Tlv::WL_WEPKEY, key.constData(), static_cast<std::size_t>(key.size()));
        w.AddU8(Tlv::WL_WEPKEY_INDEX, 0);
        break;
    }
    case 2: {
        const QByteArray psk = FieldText(p.WL_WPA_PSK);
        w.AddU8(Tlv::WL_WPA_MODE, static_cast<std::uint8_t>(p.WL_WPA_MODE));
        w.AddU8(Tlv::WL_WPA_CIPHER, static_cast<std::uint8_t>(p.WL_WPA_CIPHER));
        w.AddBytes(Tlv::WL_WPA_PSK, psk.constData(), static_cast<std::size_t>(psk.size()));
        break;
    }
    default:
        break;
    }
}

void AddText(CTlvWriter &w, std::uint8_t type, const QByteArray &text)
{
    w.AddBytes(type, text.constData(), static_cast<std::size_t>(text.size()));
}

} // namespace

void TraceDatagram(const std::uint8_t *data, std::size_t size)
{
    std::vector<bool> secret(size, false);
    PacketHeader h{};
    if (ParseHeader(data, size, h) == HeaderError::None && h.Opcode != OP_DISCOVER && h.Opcode != OP_SITE_SURVEY) {
        CTlvReader reader(data + HEADER_SIZE, size - HEADER_SIZE);
        TlvField f;
        while (reader.Next(f)) {
            if (!IsSecretTlv(f.Type))
                continue;
            const auto at = static_cast<std::size_t>(f.Value - data);
            std::fill_n(secret.begin() + static_cast<std::ptrdiff_t>(at), f.Length, true);
        }
    }
    static const char digits[] = "0123456789ABCDEF";
    char line[16 * 3 + 1];
    std::size_t pos = 0;
    for (std::size_t i = 0; i < size; ++i) {
        line[pos++] = secret[i] ? '*' : digits[data[i] >> 4];
        line[pos++] = secret[i] ? '*' : digits[data[i] & 0x0F];
        line[pos++] = ' ';
        if (pos == 16 * 3 || i + 1 == size) {
            line[pos] = '\0';
            g_Debug.WriteLine(line);
            pos = 0;
        }
    }
}


int SurveyNumber(const std::uint8_t *chars, std::size_t count)
{
    std::size_t i = 0;
    while (i < count && (chars[i] == ' ' || (chars[i] >= '\t' && chars[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < count && (chars[i] == '+' || chars[i] == '-'))
        negative = chars[i++] == '-';
    int value = 0;
    for (; i < count && chars[i] >= '0' && chars[i] <= '9'; ++i)
        value = value * 10 + (chars[i] - '0');
    return negative ? -value : value;
}

SurveyEntry ParseSurveyEntry(const std::uint8_t *entry)
{
    CPacketReader r(entry, SURVEY_ENTRY_SIZE);
    SurveyEntry e;
    std::uint8_t b = 0;
    const std::uint8_t *ssid = nullptr;
    const std::uint8_t *signal = nullptr;
    const std::uint8_t *channel = nullptr;
    r.ReadU8(b);
    e.Flag0 = b != 0;
    r.View(ssid, 32);
    e.Ssid = QByteArray(reinterpret_cast<const char *>(ssid),
                        static_cast<qsizetype>(strnlen(reinterpret_cast<const char *>(ssid), 32)));
    r.ReadBytes(e.Bssid, sizeof e.Bssid);
    r.View(signal, 3);
    r.View(channel, 3);
    e.Signal = SurveyNumber(signal, 3);
    e.Channel = SurveyNumber(channel, 3);
    r.ReadU8(e.Encryption);
    r.ReadU8(e.Authentication);
    r.ReadU8(e.Flag47);
    r.ReadU8(b);
    e.Wps = b != 0;
    return e;
}


int ReadDiscoverReply(const std::uint8_t *payload, std::size_t length, DeviceInfo &record)
{
    return WalkTlvs(payload, length, [&record](const TlvField &f) {
        if (f.Type == Tlv::DEV_NAME) {
            SetField(record.Name, ValueBytes(f));
            DebugPrintf("  DevName=%s", record.Name);
        }
    });
}

TSessionRecords TSessionRecords::Wizard()
{
    TSessionRecords r;
    r.Password = &g_Var.Password;
    r.Unit = &g_Var.SelectedDevice;
    r.NewIPSettings = &g_Var.NewIPSettings;
    r.Profile = &g_Var.Profile;
    r.DeviceMode = &g_Var.DeviceMode;
    r.CurIPSettings = &g_Var.CurIPSettings;
    r.CurWlConfig = &g_Var.CurWlConfig;
    r.DevicePinText = &g_Var.DevicePinText;
    return r;
}

TSessionData::TSessionData()
{
    ZeroRecord(Unit);
    ZeroRecord(NewIPSettings);
    ZeroRecord(Profile);
    ZeroRecord(CurIPSettings);
    ZeroRecord(CurWlConfig);
    std::memset(DevicePinText, 0, sizeof DevicePinText);
}

TSessionRecords TSessionData::Records()
{
    TSessionRecords r;
    r.Password = &Password;
    r.Unit = &Unit;
    r.NewIPSettings = &NewIPSettings;
    r.Profile = &Profile;
    r.DeviceMode = &DeviceMode;
    r.CurIPSettings = &CurIPSettings;
    r.CurWlConfig = &CurWlConfig;
    r.DevicePinText = &DevicePinText;
    return r;
}

CUnitSession::CUnitSession(TFormUDP &engine, int index, TSessionRecords records, TPoster poster)
    : QObject(&engine), DevicePort(UNIT_PORT), m_engine(engine), m_index(index), m_records(records),
      m_poster(std::move(poster))
{
    // Precise, so that a wait that runs on keeps its original deadline.
    TimerWait.setTimerType(Qt::PreciseTimer);
    connect(&TimerWait, &QTimer::timeout, this, &CUnitSession::TimerWaitTimer);
}

void CUnitSession::ClientMac(const std::uint8_t interfaceMac[6], std::uint8_t out[6]) const
{
    std::memcpy(out, m_index == 0 ? interfaceMac : m_clientId, 6);
}

const std::uint8_t *CUnitSession::HeaderId() const
{
    return m_index == 0 ? m_engine.ClientId : m_clientId;
}

void CUnitSession::End()
{
    AcceptReply();
    m_ended = true;
}

CUnitSession::TFilter CUnitSession::Hears(const PacketHeader &h) const
{
    // A login reply counts only from the unit the login named, whether the
    // filter is open (after a discovery) or still holds an earlier unit: a
    // neighbour's answer must neither decide the login nor take the session.
    if (h.Opcode == OP_LOGIN)
        return SameMac(h.Mac, m_records.Unit->Mac) ? TFilter::Exact : TFilter::None;
    if (SameMac(PeerMac, kBroadcastMac))
        return TFilter::Open;
    return SameMac(h.Mac, PeerMac) ? TFilter::Exact : TFilter::None;
}

bool CUnitSession::Awaits(std::uint8_t opcode) const
{
    switch (opcode) {
    case OP_LOGIN: return State == REQ_LOGIN;
    case OP_LOGOUT: return State == REQ_LOGOUT;
    case OP_GET_CONFIG: return State == REQ_GET_CONFIG;
    case OP_SET_CONFIG:
    case OP_STATION_SET_CONFIG:
        return State == REQ_IP_SETTING || State == REQ_WL_SETTING || State == REQ_WPS_PBC || State == REQ_WPS_PIN
               || State == REQ_SET_MODE || State == REQ_WL_STATION_SETTING;
    case OP_SITE_SURVEY: return State == REQ_SITE_SURVEY;
    case OP_STATION_GET_CONFIG: return State == REQ_STATION_GET_CONFIG;
    default: return false;
    }
}

void CUnitSession::Post(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) const
{
    if (m_poster)
        m_poster(msg, wParam, lParam);
}

void CUnitSession::GetSurveyList(QList<SurveyEntry> &target) const
{
    target.append(m_surveyResults);
}

void CUnitSession::GetWpsSurveyList(QList<SurveyEntry> &target) const
{
    for (const SurveyEntry &e : m_surveyResults)
        if (e.Wps)
            target.append(e);
}

void CUnitSession::ArmWait(int timeout)
{
    timeout = ScaledWait(timeout);
    if (timeout > 0) {
        // Every request gets its whole wait: one that ran on from an earlier
        // request of the same length would end the new one early.
        TimerWait.start(timeout);
    } else {
        // No wait: a wait still running for an earlier request would
        // otherwise end with a time-out that no request is waiting for.
        TimerWait.stop();
        State = REQ_NONE;
    }
}

void CUnitSession::AcceptReply()
{
    TimerWait.stop();
    State = REQ_NONE;
}

void CUnitSession::Cipher(std::uint8_t *payload, std::size_t length)
{
    // The password is the key; its UTF-8 bytes are kept until it changes.
    if (*m_records.Password != m_keyPassword) {
        m_keyPassword = *m_records.Password;
        m_key = m_keyPassword.toUtf8();
    }
    rc4_crypt(reinterpret_cast<const std::uint8_t *>(m_key.constData()), static_cast<int>(m_key.size()), payload,
              static_cast<int>(length));
}

void CUnitSession::TimerWaitTimer()
{
    TimerWait.stop();
    DebugPrintf("TFormUDP::TimerWaitTimer() %d", State);
    // A time-out names the request it ends; with none pending there is
    // nothing to end.
    if (State != REQ_NONE)
        Post(UM_UDP_TIMEOUT, static_cast<std::uintptr_t>(State), 0);
    State = REQ_NONE;
}

bool CUnitSession::Send(const char *trace, int code, std::uint8_t opcode,
                        const std::function<void(CTlvWriter &)> &payload, int timeout)
{
    DebugPrintf("%s", trace);
    std::uint8_t buffer[REQUEST_BUFFER_SIZE] = {};
    BuildHeader(buffer, HeaderId(), opcode, 0);
    CTlvWriter writer(buffer + HEADER_SIZE, sizeof buffer - HEADER_SIZE);
    if (payload)
        payload(writer);
    SetHeaderOpcodeLength(buffer, opcode, static_cast<std::uint16_t>(writer.Length()));
    State = code;
    m_engine.SendRequest(*this, buffer, HEADER_SIZE + writer.Length());
    ArmWait(timeout);
    if (code == REQ_LOGOUT) {
        // Whatever the unit answers, this session has said goodbye: events
        // of the unit are another session's from now on.
        m_ended = true;
        if (timeout <= 0)
            LoggedIn = false;
    }
    return true;
}

bool CUnitSession::SendLogin(int timeout)
{
    DevicePort = UNIT_PORT;
    m_ended = false;
    const DeviceInfo *unit = m_records.Unit;
    return Send("TFormUDP::SendLogin()", REQ_LOGIN, OP_LOGIN, [unit](CTlvWriter &w) {
        w.AddBytes(Tlv::DEV_MAC, unit->Mac, sizeof unit->Mac);
        w.AddBytes(Tlv::AUTH_PHRASE, AUTH_PHRASE_TEXT, AUTH_PHRASE_LENGTH);
    }, timeout);
}

bool CUnitSession::SendLogout(int timeout)
{
    return Send("TFormUDP::SendLogout()", REQ_LOGOUT, OP_LOGOUT, nullptr, timeout);
}

bool CUnitSession::SendGetConfig(int timeout)
{
    return Send("TFormUDP::SendGetConfig()", REQ_GET_CONFIG, OP_GET_CONFIG,
                [](CTlvWriter &w) { w.AddU8(Tlv::CONFIG_QUERY, 0); }, timeout);
}

bool CUnitSession::SendIPSetting(int timeout)
{
    const IpConfig &ip = *m_records.NewIPSettings;
    return Send("TFormUDP::SendIPSetting()", REQ_IP_SETTING, OP_SET_CONFIG, [&ip](CTlvWriter &w) {
        if (ip.IP_MODE != 0) {
            w.AddU8(Tlv::IP_MODE, 1);
            return;
        }
        w.AddU8(Tlv::IP_MODE, 0);
        w.AddU32(Tlv::LAN_IP, ip.LAN_IP);
        w.AddU32(Tlv::LAN_NETMASK, ip.LAN_NETMASK);
        w.AddU32(Tlv::LAN_GATEWAY, ip.LAN_GATEWAY);
    }, timeout);
}

bool CUnitSession::SendWlSetting(int timeout)
{
    const WlConfig &p = *m_records.Profile;
    return Send("TFormUDP::SendWlSetting()", REQ_WL_SETTING, OP_SET_CONFIG, [&p](CTlvWriter &w) {
        AddText(w, Tlv::WL_SSID, FieldText(p.WL_SSID));
        w.AddU8(Tlv::WL_STD_CH, p.WL_STD_CH);
        if (p.WL_STD_CH != 0)
            w.AddU8(Tlv::WL_EXT_CH, p.WL_EXT_CH);
        w.AddU8(Tlv::WL_WIRELESS_MODE, static_cast<std::uint8_t>(p.WL_WIRELESS_MODE));
        w.AddU8(Tlv::WL_SECURITY_MODE, static_cast<std::uint8_t>(p.WL_SECURITY_MODE));
        AddSecurityGroup(w, p);
    }, timeout);
}

bool CUnitSession::SendWlStationSetting(int timeout)
{
    const WlConfig &p = *m_records.Profile;
    return Send("TFormUDP::SendWlStationSetting()", REQ_WL_STATION_SETTING, OP_STATION_SET_CONFIG,
                [&p](CTlvWriter &w) {
                    AddText(w, Tlv::WL_SSID, FieldText(p.WL_SSID));
                    w.AddU8(Tlv::WL_STATION_FLAG, 1);
                    w.AddU8(Tlv::WL_WIRELESS_MODE, static_cast<std::uint8_t>(p.WL_WIRELESS_MODE));
                    w.AddU8(Tlv::WL_SECURITY_MODE, static_cast<std::uint8_t>(p.WL_SECURITY_MODE));
                    AddSecurityGroup(w, p);
                },
                timeout);
}

bool CUnitSession::SendGetMode(int timeout)
{
    return Send("TFormUDP::SendGetMode()", REQ_GET_CONFIG, OP_GET_CONFIG,
                [](CTlvWriter &w) { w.AddU8(Tlv::DEVICE_MODE, 0); }, timeout);
}

bool CUnitSession::SendSetMode(int timeout, int mode)
{
    return Send("TFormUDP::SendSetMode()", REQ_SET_MODE, OP_SET_CONFIG,
                [mode](CTlvWriter &w) { w.AddU8(Tlv::DEVICE_MODE, static_cast<std::uint8_t>(mode)); }, timeout);
}

bool CUnitSession::SendSiteSurvey(int timeout)
{
    return Send("TFormUDP::SendSiteSurvey()", REQ_SITE_SURVEY, OP_SITE_SURVEY, nullptr, timeout);
}

bool CUnitSession::SendStationGetConfig(int timeout)
{
    return Send("TFormUDP::SendStationGetConfig()", REQ_STATION_GET_CONFIG, OP_STATION_GET_CONFIG, nullptr,
                timeout);
}

bool CUnitSession::SendWPSPBC(int timeout)
{
    return Send("TFormUDP::SendWPSPBC()", REQ_WPS_PBC, OP_SET_CONFIG,
                [](CTlvWriter &w) { w.AddEmpty(Tlv::WL_WPS_PBC); }, timeout);
}

bool CUnitSession::SendWPSPIN(int timeout)
{
    const TSessionRecords &r = m_records;
    return Send("TFormUDP::SendWPSPIN()", REQ_WPS_PIN, OP_SET_CONFIG, [&r](CTlvWriter &w) {
        if (*r.DeviceMode == DEVICE_WBRIDGE) {
            AddText(w, Tlv::WL_WPS_PIN, FieldText(r.Profile->WL_SSID));
            return;
        }
        // Eight digits for every PIN a user can type; a value out of that
        // range travels as formatted, with its own length.
        char pin[16];
        const int n = std::snprintf(pin, sizeof pin, "%08d", r.Profile->WL_WPS_PIN);
        w.AddBytes(Tlv::WL_WPS_PIN, pin, static_cast<std::size_t>(n));
    }, timeout);
}

void CUnitSession::Dispatch(const PacketHeader &h, const std::uint8_t *payload)
{
    switch (h.Opcode) {
    case OP_LOGIN:
        RecvLogin(h, payload);
        break;
    case OP_LOGOUT:
        RecvLogout(h, payload);
        break;
    case OP_GET_CONFIG:
        RecvGetConfig(h, payload);
        break;
    case OP_SET_CONFIG:
    case OP_STATION_SET_CONFIG:
        RecvSetConfig(h, payload);
        break;
    case OP_SITE_SURVEY:
        RecvSiteSurvey(h, payload);
        break;
    case OP_STATION_GET_CONFIG:
        RecvStationGetConfig(h, payload);
        break;
    default:
        break;
    }
}

void CUnitSession::RecvLogin(const PacketHeader &h, const std::uint8_t *payload)
{
    DebugPrintf("TFormUDP::RecvLogin()");
    if (State != REQ_LOGIN) {
        DebugPrintf("  ignore data");
        return;
    }
    AcceptReply();
    std::uint32_t result = 0;
    WalkTlvs(payload, h.Length, [this, &result](const TlvField &f) {
        std::uint32_t v = 0;
        if (f.Type == Tlv::RESULT && FieldNumber(f, 1, v)) {
            result = v;
            DebugPrintf("  Result=%d", static_cast<int>(result));
        } else if (f.Type == Tlv::PORT && FieldNumber(f, 2, v)) {
            DebugPrintf("  Port=%d", static_cast<int>(v));
            // Port 0 cannot be sent to; the unit's default stays.
            if (v != 0)
                DevicePort = static_cast<std::uint16_t>(v);
            else
                DebugPrintf("  Port ignored");
        }
    });
    LoggedIn = result != 0;
    if (LoggedIn)
        std::memcpy(PeerMac, h.Mac, sizeof PeerMac);
    Post(UM_UDP_REPLY, REQ_LOGIN, result);
}

void CUnitSession::RecvLogout(const PacketHeader &h, const std::uint8_t *payload)
{
    DebugPrintf("TFormUDP::RecvLogout()");
    if (State != REQ_LOGOUT) {
        DebugPrintf("  ignore data");
        return;
    }
    AcceptReply();
    std::uint32_t result = 0;
    WalkTlvs(payload, h.Length, [&result](const TlvField &f) {
        std::uint32_t v = 0;
        if (f.Type == Tlv::RESULT && FieldNumber(f, 1, v)) {
            result = v;
            DebugPrintf("  Result=%d", static_cast<int>(result));
        }
    });
    LoggedIn = result == 0;
    // A refused logout keeps the session, and with it the unit's events.
    m_ended = result != 0;
    Post(UM_UDP_REPLY, REQ_LOGOUT, result);
}

void CUnitSession::RecvSetConfig(const PacketHeader &h, const std::uint8_t *payload)
{
    DebugPrintf("TFormUDP::RecvSetConfig()");
    switch (State) {
    case REQ_IP_SETTING:
    case REQ_WL_SETTING:
    case REQ_WPS_PBC:
    case REQ_WPS_PIN:
    case REQ_SET_MODE:
    case REQ_WL_STATION_SETTING:
        break;
    default:
        DebugPrintf("  ignore data");
        return;
    }
    const int code = State;
    std::uint32_t result = 0;
    WalkTlvs(payload, h.Length, [&result](const TlvField &f) {
        std::uint32_t v = 0;
        if (f.Type == Tlv::RESULT && FieldNumber(f, 1, v)) {
            result = v;
            DebugPrintf("  Result=%d", static_cast<int>(result));
        }
    });
    Post(UM_UDP_REPLY, static_cast<std::uintptr_t>(code), result);
    AcceptReply();
}

void CUnitSession::RecvGetConfig(const PacketHeader &h, const std::uint8_t *payload)
{
    DebugPrintf("TFormUDP::RecvGetConfig()");
    if (State != REQ_GET_CONFIG) {
        DebugPrintf("  ignore data");
        return;
    }
    AcceptReply();
    WalkTlvs(payload, h.Length, [this](const TlvField &f) {
        if (const ConfigField *c = FindConfigField(f.Type))
            StoreConfigField(m_records, *c, f);
        else
            DebugPrintf("  TLV=0x%X", f.Type);
    });
    Post(UM_UDP_REPLY, REQ_GET_CONFIG, 1);
}

void CUnitSession::RecvSiteSurvey(const PacketHeader &h, const std::uint8_t *payload)
{
    DebugPrintf("TFormUDP::RecvSiteSurvey()");
    if (State != REQ_SITE_SURVEY) {
        DebugPrintf("  ignore data");
        return;
    }
    AcceptReply();
    m_surveyResults.clear();
    CPacketReader reader(payload, h.Length);
    const std::uint8_t *entry = nullptr;
    while (reader.View(entry, SURVEY_ENTRY_SIZE))
        m_surveyResults.append(ParseSurveyEntry(entry));
    Post(UM_UDP_REPLY, REQ_SITE_SURVEY, 0);
}

void CUnitSession::RecvStationGetConfig(const PacketHeader &h, const std::uint8_t *payload)
{
    DebugPrintf("TFormUDP::RecvStationGetConfig()");
    if (State != REQ_STATION_GET_CONFIG) {
        DebugPrintf("  ignore data");
        return;
    }
    AcceptReply();
    WalkTlvs(payload, h.Length, [this](const TlvField &f) {
        if (f.Type == Tlv::WL_WPS_PIN) {
            SetField(*m_records.DevicePinText, ValueBytes(f));
            DebugPrintf("  AP Client PIN Code = %s", MaskedValue(f.Length).constData());
        } else {
            DebugPrintf("  TLV=0x%X", f.Type);
        }
    });
    Post(UM_UDP_REPLY, REQ_STATION_GET_CONFIG, 1);
}

void CUnitSession::RecvEvent(const PacketHeader &h, const std::uint8_t *payload)
{
    DebugPrintf("TFormUDP::RecvEvent()");
    WalkTlvs(payload, h.Length, [this](const TlvField &f) {
        std::uint32_t v = 0;
        if (f.Type == Tlv::TLVTYPE_OTHER_CONNECTTIMEOUT) {
            LoggedIn = false;
            DebugPrintf("  TLVTYPE_OTHER_CONNECTTIMEOUT");
        } else if (f.Type == Tlv::TLVTYPE_OTHER_WPS_STATUS) {
            if (FieldNumber(f, 4, v)) {
                const auto status = static_cast<std::int32_t>(v);
                DebugPrintf("  TLVTYPE_OTHER_WPS_STATUS %d", status);
                Post(UM_UDP_EVENT, EVENT_WPS_STATUS, status);
            }
        } else {
            DebugPrintf("  TLV=0x%X", f.Type);
        }
    });
}
