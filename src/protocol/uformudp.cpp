#include "uformudp.h"

#include "app/udebug.h"
#include "app/uglobalvar.h"
#include "app/uutility.h"
#include "app/uwaitscale.h"
#include "platform/umessages.h"
#include "urc4encry.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

namespace {

const std::uint8_t kBroadcastMac[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const char kBroadcastAddress[] = "255.255.255.255";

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

// "%02X " per byte, 16 bytes a line.
void TraceBytes(const std::uint8_t *data, std::size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    char line[16 * 3 + 1];
    std::size_t pos = 0;
    for (std::size_t i = 0; i < size; ++i) {
        line[pos++] = digits[data[i] >> 4];
        line[pos++] = digits[data[i] & 0x0F];
        line[pos++] = ' ';
        if (pos == 16 * 3 || i + 1 == size) {
            line[pos] = '\0';
            g_Debug.WriteLine(line);
            pos = 0;
        }
    }
}

void Post(unsigned msg, WPARAM wParam, LPARAM lParam)
{
    PostMessage(MainWindow(), msg, wParam, lParam);
}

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

void StoreConfigField(const ConfigField &c, const TlvField &f)
{
    const char *name = TlvName(f.Type);
    std::uint32_t v = 0;
    switch (c.kind) {
    case ConfigKind::DeviceMode:
        if (FieldNumber(f, 1, v)) {
            g_Var.DeviceMode = static_cast<std::int32_t>(v);
            DebugPrintf("  DEVICE_MODE=0x%02X", v);
        }
        break;
    case ConfigKind::IpMode:
        if (FieldNumber(f, 1, v)) {
            g_Var.CurIPSettings.IP_MODE = v != 0 ? 1 : 0;
            DebugPrintf("  IP_MODE=%d", g_Var.CurIPSettings.IP_MODE);
        }
        break;
    case ConfigKind::IpAddress:
        if (FieldNumber(f, 4, v)) {
            g_Var.CurIPSettings.*c.address = v;
            DebugPrintf("  %s=%X", name, v);
        }
        break;
    case ConfigKind::Ssid:
        SetField(g_Var.CurWlConfig.WL_SSID, ValueBytes(f));
        DebugPrintf("  WL_SSID=%s", g_Var.CurWlConfig.WL_SSID);
        break;
    case ConfigKind::ChannelList: {
        // 255 channels and the terminator always fit the 256-byte field.
        std::uint8_t *list = g_Var.CurWlConfig.WL_CH_LIST;
        std::memset(list, 0, sizeof g_Var.CurWlConfig.WL_CH_LIST);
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
            g_Var.CurWlConfig.*c.byte = static_cast<std::uint8_t>(v);
            DebugPrintf("  %s=%d", name, static_cast<int>(v));
        }
        break;
    case ConfigKind::WlInt:
        if (FieldNumber(f, 1, v)) {
            g_Var.CurWlConfig.*c.number = static_cast<std::int32_t>(v);
            DebugPrintf("  %s=%d", name, static_cast<int>(v));
        }
        break;
    case ConfigKind::TraceOnly:
        if (FieldNumber(f, 1, v))
            DebugPrintf("  %s=%d", name, static_cast<int>(v));
        break;
    case ConfigKind::DevicePin:
        if (FieldNumber(f, 4, v)) {
            g_Var.CurWlConfig.WL_DEVICE_PIN = static_cast<std::int32_t>(v);
            DebugPrintf("  WL_WPS_PIN=0x%08X", v);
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

TFormUDP::TFormUDP(QObject *parent) : TFormUDP(ReadAdapters, nullptr, parent) {}

TFormUDP::TFormUDP(TAdapterReader readAdapters, TSocketFactory createSocket, QObject *parent)
    : QObject(parent), m_readAdapters(std::move(readAdapters)), m_createSocket(std::move(createSocket)),
      m_recvBuffer(RECV_BUFFER_SIZE)
{
    if (!m_readAdapters)
        m_readAdapters = ReadAdapters;
    if (!m_createSocket)
        m_createSocket = [](const TAdapterInfo &adapter, const TAdapterAddress &address) {
            return std::make_unique<CUDPSocket>(adapter.Mac, address.Address, address.Mask, CLIENT_PORT,
                                                adapter.Description);
        };
    m_userMessage = [](const QString &text) { std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData()); };
    // Precise, so that a wait that runs on keeps its original deadline.
    TimerWait.setTimerType(Qt::PreciseTimer);
    connect(&TimerWait, &QTimer::timeout, this, &TFormUDP::TimerWaitTimer);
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
    std::mt19937 random(static_cast<std::uint32_t>(std::time(nullptr)));
    for (std::uint8_t &b : ClientId)
        b = static_cast<std::uint8_t>(random());
}

bool TFormUDP::event(QEvent *e)
{
    if (e->type() == TMessageEvent::EventType()) {
        auto *m = static_cast<TMessageEvent *>(e);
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
    const auto adapters = m_readAdapters();
    if (!adapters)
        return false;
    bool opened = false;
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
    if (LoggedIn) {
        SendLogout(0);
        State = REQ_NONE;
        LoggedIn = false;
    }
    m_interfaces.clear();
}

void TFormUDP::GetDeviceList(QList<DeviceInfo> &target) const
{
    for (const DeviceInfo &d : m_devices)
        target.append(d);
}

void TFormUDP::GetSurveyList(QList<SurveyEntry> &target) const
{
    target.append(m_surveyResults);
}

void TFormUDP::GetWpsSurveyList(QList<SurveyEntry> &target) const
{
    for (const SurveyEntry &e : m_surveyResults)
        if (e.Wps)
            target.append(e);
}

void TFormUDP::ArmWait(int timeout)
{
    timeout = ScaledWait(timeout);
    if (timeout > 0) {
        // A running wait goes on unless its interval changes.
        if (!TimerWait.isActive() || TimerWait.interval() != timeout)
            TimerWait.start(timeout);
    } else {
        State = REQ_NONE;
    }
}

void TFormUDP::AcceptReply()
{
    TimerWait.stop();
    State = REQ_NONE;
}

void TFormUDP::Cipher(std::uint8_t *payload, std::size_t length)
{
    // The password is the key; its UTF-8 bytes are kept until it changes.
    if (g_Var.Password != m_keyPassword) {
        m_keyPassword = g_Var.Password;
        m_key = m_keyPassword.toUtf8();
    }
    rc4_crypt(reinterpret_cast<const std::uint8_t *>(m_key.constData()), static_cast<int>(m_key.size()), payload,
              static_cast<int>(length));
}

void TFormUDP::TimerWaitTimer()
{
    TimerWait.stop();
    DebugPrintf("TFormUDP::TimerWaitTimer() %d", State);
    Post(UM_UDP_TIMEOUT, static_cast<WPARAM>(State), 0);
    State = REQ_NONE;
}

void TFormUDP::SendRequest(std::uint8_t *buffer, std::size_t total)
{
    DebugPrintf("[Tx] size=%d", static_cast<int>(total));
    if (g_Debug.IsOn())
        TraceBytes(buffer, total);
    Cipher(buffer + HEADER_SIZE, total - HEADER_SIZE);
    for (const auto &socket : m_interfaces) {
        SetHeaderMac(buffer, socket->Mac());
        socket->Send(buffer, static_cast<int>(total), DevicePort, QLatin1String(kBroadcastAddress));
    }
}

bool TFormUDP::Send(const char *trace, int code, std::uint8_t opcode,
                    const std::function<void(CTlvWriter &)> &payload, int timeout)
{
    DebugPrintf("%s", trace);
    std::uint8_t buffer[REQUEST_BUFFER_SIZE] = {};
    BuildHeader(buffer, ClientId, opcode, 0);
    CTlvWriter writer(buffer + HEADER_SIZE, sizeof buffer - HEADER_SIZE);
    if (payload)
        payload(writer);
    SetHeaderOpcodeLength(buffer, opcode, static_cast<std::uint16_t>(writer.Length()));
    State = code;
    SendRequest(buffer, HEADER_SIZE + writer.Length());
    ArmWait(timeout);
    if (code == REQ_LOGOUT && timeout <= 0)
        LoggedIn = false;
    return true;
}

bool TFormUDP::SendDiscover(int timeout, bool reset)
{
    DebugPrintf("TFormUDP::SendDiscover()");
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
    std::memcpy(PeerMac, kBroadcastMac, sizeof PeerMac);
    DevicePort = UNIT_PORT;
    std::uint8_t buffer[DISCOVER_BUFFER_SIZE] = {};
    BuildHeader(buffer, ClientId, OP_DISCOVER, 0);
    State = REQ_DISCOVER;
    SendRequest(buffer, HEADER_SIZE);
    ArmWait(timeout);
    return true;
}

bool TFormUDP::SendLogin(int timeout)
{
    DevicePort = UNIT_PORT;
    return Send("TFormUDP::SendLogin()", REQ_LOGIN, OP_LOGIN, [](CTlvWriter &w) {
        w.AddBytes(Tlv::DEV_MAC, g_Var.SelectedDevice.Mac, sizeof g_Var.SelectedDevice.Mac);
        w.AddBytes(Tlv::AUTH_PHRASE, AUTH_PHRASE_TEXT, AUTH_PHRASE_LENGTH);
    }, timeout);
}

bool TFormUDP::SendLogout(int timeout)
{
    return Send("TFormUDP::SendLogout()", REQ_LOGOUT, OP_LOGOUT, nullptr, timeout);
}

bool TFormUDP::SendGetConfig(int timeout)
{
    return Send("TFormUDP::SendGetConfig()", REQ_GET_CONFIG, OP_GET_CONFIG,
                [](CTlvWriter &w) { w.AddU8(Tlv::CONFIG_QUERY, 0); }, timeout);
}

bool TFormUDP::SendIPSetting(int timeout)
{
    return Send("TFormUDP::SendIPSetting()", REQ_IP_SETTING, OP_SET_CONFIG, [](CTlvWriter &w) {
        const IpConfig &ip = g_Var.NewIPSettings;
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

bool TFormUDP::SendWlSetting(int timeout)
{
    return Send("TFormUDP::SendWlSetting()", REQ_WL_SETTING, OP_SET_CONFIG, [](CTlvWriter &w) {
        const WlConfig &p = g_Var.Profile;
        AddText(w, Tlv::WL_SSID, FieldText(p.WL_SSID));
        w.AddU8(Tlv::WL_STD_CH, p.WL_STD_CH);
        if (p.WL_STD_CH != 0)
            w.AddU8(Tlv::WL_EXT_CH, p.WL_EXT_CH);
        w.AddU8(Tlv::WL_WIRELESS_MODE, static_cast<std::uint8_t>(p.WL_WIRELESS_MODE));
        w.AddU8(Tlv::WL_SECURITY_MODE, static_cast<std::uint8_t>(p.WL_SECURITY_MODE));
        AddSecurityGroup(w, p);
    }, timeout);
}

bool TFormUDP::SendWlStationSetting(int timeout)
{
    return Send("TFormUDP::SendWlStationSetting()", REQ_WL_STATION_SETTING, OP_STATION_SET_CONFIG,
                [](CTlvWriter &w) {
                    const WlConfig &p = g_Var.Profile;
                    AddText(w, Tlv::WL_SSID, FieldText(p.WL_SSID));
                    w.AddU8(Tlv::WL_STATION_FLAG, 1);
                    w.AddU8(Tlv::WL_WIRELESS_MODE, static_cast<std::uint8_t>(p.WL_WIRELESS_MODE));
                    w.AddU8(Tlv::WL_SECURITY_MODE, static_cast<std::uint8_t>(p.WL_SECURITY_MODE));
                    AddSecurityGroup(w, p);
                },
                timeout);
}

bool TFormUDP::SendGetMode(int timeout)
{
    return Send("TFormUDP::SendGetMode()", REQ_GET_CONFIG, OP_GET_CONFIG,
                [](CTlvWriter &w) { w.AddU8(Tlv::DEVICE_MODE, 0); }, timeout);
}

bool TFormUDP::SendSetMode(int timeout, int mode)
{
    return Send("TFormUDP::SendSetMode()", REQ_SET_MODE, OP_SET_CONFIG,
                [mode](CTlvWriter &w) { w.AddU8(Tlv::DEVICE_MODE, static_cast<std::uint8_t>(mode)); }, timeout);
}

bool TFormUDP::SendSiteSurvey(int timeout)
{
    return Send("TFormUDP::SendSiteSurvey()", REQ_SITE_SURVEY, OP_SITE_SURVEY, nullptr, timeout);
}

bool TFormUDP::SendStationGetConfig(int timeout)
{
    return Send("TFormUDP::SendStationGetConfig()", REQ_STATION_GET_CONFIG, OP_STATION_GET_CONFIG, nullptr,
                timeout);
}

bool TFormUDP::SendWPSPBC(int timeout)
{
    return Send("TFormUDP::SendWPSPBC()", REQ_WPS_PBC, OP_SET_CONFIG,
                [](CTlvWriter &w) { w.AddEmpty(Tlv::WL_WPS_PBC); }, timeout);
}

bool TFormUDP::SendWPSPIN(int timeout)
{
    return Send("TFormUDP::SendWPSPIN()", REQ_WPS_PIN, OP_SET_CONFIG, [](CTlvWriter &w) {
        if (g_Var.DeviceMode == DEVICE_WBRIDGE) {
            AddText(w, Tlv::WL_WPS_PIN, FieldText(g_Var.Profile.WL_SSID));
            return;
        }
        // Eight digits for every PIN a user can type; a value out of that
        // range travels as formatted, with its own length.
        char pin[16];
        const int n = std::snprintf(pin, sizeof pin, "%08d", g_Var.Profile.WL_WPS_PIN);
        w.AddBytes(Tlv::WL_WPS_PIN, pin, static_cast<std::size_t>(n));
    }, timeout);
}

void TFormUDP::UDPSocketRead(CUDPSocket *socket)
{
    LocalIP = socket->LocalIP();
    DebugPrintf("Local IP:%s", LocalIP.toLatin1().constData());
    std::uint16_t port = 0;
    QString address;
    const int count = socket->Recv(m_recvBuffer.data(), static_cast<int>(m_recvBuffer.size()), port, address);
    if (count > 0)
        ProcRecvData(m_recvBuffer.data(), count, socket, port, address);
    else
        DebugPrintf("TFormUDP::UDPSocketRead() %d", count);
}

void TFormUDP::ProcRecvData(std::uint8_t *data, int length, CUDPSocket *socket, std::uint16_t port,
                            const QString &address)
{
    PacketHeader h{};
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
    for (const auto &s : m_interfaces) {
        if (SameMac(h.Mac, s->Mac())) {
            DebugPrintf("TFormUDP::ProcRecvData() FAIL received a request");
            return;
        }
    }
    if (SameMac(h.Mac, ClientId)) {
        DebugPrintf("TFormUDP::ProcRecvData() FAIL received a request");
        return;
    }
    if (!SameMac(PeerMac, kBroadcastMac) && !SameMac(h.Mac, PeerMac)) {
        DebugPrintf("TFormUDP::ProcRecvData() FAIL destination address doesn't match");
        return;
    }
    if (HEADER_SIZE + h.Length != static_cast<std::size_t>(length)) {
        ++m_rejected.Foreign;
        DebugPrintf("TFormUDP::ProcRecvData() FAIL total length");
        return;
    }
    std::uint8_t *payload = data + HEADER_SIZE;
    if (h.Opcode != OP_DISCOVER)
        Cipher(payload, h.Length);
    if (g_Debug.IsOn()) {
        DebugPrintf("[Rx] %s:%d size=%d", address.toLatin1().constData(), port, length);
        TraceBytes(data, static_cast<std::size_t>(length));
    }
    switch (h.Opcode) {
    case OP_DISCOVER:
        RecvDiscover(h, payload, address, socket);
        break;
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
    case OP_EVENT:
        RecvEvent(h, payload);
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

void TFormUDP::RecvDiscover(const PacketHeader &h, const std::uint8_t *payload, const QString &address,
                            const CUDPSocket *socket)
{
    DebugPrintf("TFormUDP::RecvDiscover()");
    if (State != REQ_DISCOVER) {
        DebugPrintf("  ignore data");
        return;
    }
    for (const DeviceInfo &d : m_devices) {
        if (SameMac(d.Mac, h.Mac)) {
            DebugPrintf("  already exist");
            return;
        }
    }
    DeviceInfo record;
    ZeroRecord(record);
    const int fields = WalkTlvs(payload, h.Length, [&record](const TlvField &f) {
        if (f.Type == Tlv::DEV_NAME) {
            SetField(record.Name, ValueBytes(f));
            DebugPrintf("  DevName=%s", record.Name);
        }
    });
    if (fields == 0)
        return;
    if (socket) {
        record.LocalIP = HostOrderIPv4(socket->LocalIP());
        record.LocalMask = HostOrderIPv4(socket->Netmask());
    }
    record.DeviceIP = HostOrderIPv4(address);
    std::memcpy(record.Mac, h.Mac, sizeof record.Mac);
    m_devices.push_back(record);
}

void TFormUDP::RecvLogin(const PacketHeader &h, const std::uint8_t *payload)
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
    Post(UM_UDP_REPLY, REQ_LOGIN, static_cast<LPARAM>(result));
}

void TFormUDP::RecvLogout(const PacketHeader &h, const std::uint8_t *payload)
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
    Post(UM_UDP_REPLY, REQ_LOGOUT, static_cast<LPARAM>(result));
}

void TFormUDP::RecvSetConfig(const PacketHeader &h, const std::uint8_t *payload)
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
    Post(UM_UDP_REPLY, static_cast<WPARAM>(code), static_cast<LPARAM>(result));
    AcceptReply();
}

void TFormUDP::RecvGetConfig(const PacketHeader &h, const std::uint8_t *payload)
{
    DebugPrintf("TFormUDP::RecvGetConfig()");
    if (State != REQ_GET_CONFIG) {
        DebugPrintf("  ignore data");
        return;
    }
    AcceptReply();
    WalkTlvs(payload, h.Length, [](const TlvField &f) {
        if (const ConfigField *c = FindConfigField(f.Type))
            StoreConfigField(*c, f);
        else
            DebugPrintf("  TLV=0x%X", f.Type);
    });
    Post(UM_UDP_REPLY, REQ_GET_CONFIG, 1);
}

void TFormUDP::RecvSiteSurvey(const PacketHeader &h, const std::uint8_t *payload)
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

void TFormUDP::RecvStationGetConfig(const PacketHeader &h, const std::uint8_t *payload)
{
    DebugPrintf("TFormUDP::RecvStationGetConfig()");
    if (State != REQ_STATION_GET_CONFIG) {
        DebugPrintf("  ignore data");
        return;
    }
    AcceptReply();
    WalkTlvs(payload, h.Length, [](const TlvField &f) {
        if (f.Type == Tlv::WL_WPS_PIN) {
            SetField(g_Var.DevicePinText, ValueBytes(f));
            DebugPrintf("  AP Client PIN Code = %s", g_Var.DevicePinText);
        } else {
            DebugPrintf("  TLV=0x%X", f.Type);
        }
    });
    Post(UM_UDP_REPLY, REQ_STATION_GET_CONFIG, 1);
}

void TFormUDP::RecvEvent(const PacketHeader &h, const std::uint8_t *payload)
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
