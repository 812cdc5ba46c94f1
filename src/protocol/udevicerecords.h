#pragma once

#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The records the engine fills and the pages share. Addresses are host-order
// 32-bit numbers; the TLV boundary converts them to and from network order.

constexpr int DEVICE_AP = 1;
constexpr int DEVICE_WBRIDGE = 2;

struct DeviceInfo
{
    std::uint32_t LocalIP;
    std::uint32_t LocalMask;
    std::uint32_t DeviceIP;
    std::uint8_t Mac[6];
    char Name[34];
};

struct IpConfig
{
    std::int32_t IP_MODE; // 1 DHCP, 0 static
    std::uint32_t LAN_IP;
    std::uint32_t LAN_NETMASK;
    std::uint32_t LAN_GATEWAY;
    std::uint32_t LAN_DNS1;
    std::uint32_t LAN_DNS2;
};
static_assert(sizeof(IpConfig) == 24);

struct WlConfig
{
    char WL_SSID[33];
    std::uint8_t WL_STD_CH;
    std::uint8_t WL_EXT_CH;
    std::uint8_t WL_CH_LIST[256];
    std::int32_t WL_WIRELESS_MODE;
    std::int32_t WL_SECURITY_MODE;
    std::int32_t WL_AUTH_MODE;
    std::int32_t WL_WEPKEY_LEN;
    std::int32_t WL_WEPKEY_INDEX;
    char WL_WEPKEY[128];
    std::int32_t WL_WPA_MODE;
    std::int32_t WL_WPA_CIPHER;
    char WL_WPA_PSK[128];
    std::int32_t WL_DEVICE_PIN;
    std::int32_t WL_WPS_PIN;
};

struct SurveyEntry
{
    bool Flag0 = false;
    QByteArray Ssid;
    std::uint8_t Bssid[6] = {};
    int Signal = 0;
    int Channel = 0;
    std::uint8_t Encryption = 0;
    std::uint8_t Authentication = 0;
    std::uint8_t Flag47 = 0;
    bool Wps = false;
};

static_assert(std::is_trivially_copyable_v<DeviceInfo> && std::is_trivially_copyable_v<IpConfig>
              && std::is_trivially_copyable_v<WlConfig>);

// The three plain records compare and clear as whole bytes, padding included
// (they are always zeroed before use), which is what a byte copy preserves.
inline bool operator==(const IpConfig &a, const IpConfig &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

template <typename Record>
inline void ZeroRecord(Record &r)
{
    static_assert(std::is_trivially_copyable_v<Record>);
    std::memset(static_cast<void *>(&r), 0, sizeof r);
}

// Length of a cut of `text` to at most `limit` bytes that does not split a
// UTF-8 sequence.
qsizetype Utf8CutLength(const QByteArray &text, qsizetype limit);

// Copies text into a fixed, NUL-terminated field: cut to fit (never inside a
// UTF-8 sequence), terminated, the rest of the field zeroed.
void SetField(char *field, std::size_t size, const QByteArray &text);

template <std::size_t N>
inline void SetField(char (&field)[N], const QByteArray &text)
{
    SetField(field, N, text);
}

// The text of a fixed field up to its first NUL (or its full size).
template <std::size_t N>
inline QByteArray FieldText(const char (&field)[N])
{
    return QByteArray(field, static_cast<qsizetype>(strnlen(field, N)));
}
