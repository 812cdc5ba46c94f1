/*
 * Formats and parses unit MAC addresses, builds the factory-default unit with its addresses,
 * wireless settings, WPS PIN, survey list and WPS script, and checks IP and wireless settings
 * before they are accepted. The Check functions return an empty string when the settings pass, or
 * a message for the first rule they break. ParseMac writes to out only on success and fills error
 * only when a pointer is given.
 */
#include "uunitmodel.h"

#include "platform/uipv4text.h"

#include <algorithm>
#include <cctype>

QString MacText(const MacAddress &mac)
{
    return QString::asprintf("%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                             mac[5]);
}

bool ParseMac(const QString &text, MacAddress &out, QString *error)
{
    // Any '-' in the text makes '-' the separator, so a mix such as 02-50:43:00:00:01 does not
    // split into six parts and is rejected.
    const QStringList parts = text.trimmed().split(text.contains('-') ? '-' : ':');
    MacAddress mac{};
    bool ok = parts.size() == 6;
    for (int i = 0; ok && i < 6; ++i) {
        // Each pair must be exactly two characters, so 2:50:43:0:0:1 is refused even though every
        // part is valid hexadecimal.
        ok = parts[i].size() == 2;
        if (ok)
            mac[i] = static_cast<std::uint8_t>(parts[i].toUInt(&ok, 16));
    }
    if (!ok) {
        if (error)
            *error = QStringLiteral("bad MAC address \"%1\" (six hexadecimal pairs like 02:50:43:00:00:01)").arg(text);
        return false;
    }
    // The low bit of the first octet marks a group address, so 01:00:5E:00:00:01 and
    // FF:FF:FF:FF:FF:FF are refused.
    if (mac[0] & 1) {
        if (error)
            *error = QStringLiteral("bad MAC address \"%1\": a group (multicast or broadcast) address").arg(text);
        return false;
    }
    if (mac == MacAddress{}) {
        if (error)
            *error = QStringLiteral("bad MAC address \"%1\": all zero").arg(text);
        return false;
    }
    out = mac;
    return true;
}

// The one-based number fills the last two bytes: index 0 gives 02:50:43:00:00:01 and index 299
// gives 02:50:43:00:01:2C. The casts keep only the low 16 bits, so an index of 65535 or more wraps
// around.
MacAddress DefaultMac(int index)
{
    const int n = 1 + index;
    return {0x02, 0x50, 0x43, 0x00, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
}

namespace {

std::uint32_t Ip4(const char *text)
{
    // A text that does not parse becomes 0.
    return CIPv4Text::Parse(QString::fromLatin1(text)).value_or(0);
}

SurveyEntry Ap(const char *ssid, MacAddress bssid, int signal, int channel, int encryption,
               int authentication, bool wps, int flag47 = 1, bool flag0 = false)
{
    SurveyEntry e;
    e.Flag0 = flag0;
    e.Ssid = ssid;
    std::copy(bssid.begin(), bssid.end(), e.Bssid);
    e.Signal = signal;
    e.Channel = channel;
    e.Encryption = static_cast<std::uint8_t>(encryption);
    e.Authentication = static_cast<std::uint8_t>(authentication);
    e.Flag47 = static_cast<std::uint8_t>(flag47);
    e.Wps = wps;
    return e;
}

} // namespace

UnitModel FactoryUnit(const MacAddress &mac)
{
    UnitModel u;
    u.Mac = mac;
    u.Name = "QDX-210WA";
    u.Password = "kolma";
    u.Settings.Mode = DEVICE_AP;
    u.Settings.Ip = {true, Ip4("192.168.1.254"), Ip4("255.255.255.0"), Ip4("192.168.1.1")};
    UnitWireless &w = u.Settings.Wireless;
    w.Ssid = "QDX-210WA";
    w.Channel = 6;
    w.ExtChannel = 0;
    // One byte per allowed channel; CheckWireless looks up Channel and ExtChannel among these
    // bytes.
    w.Channels = QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b", 11);
    w.WirelessMode = 9; // b/g/n
    w.Security = 0;
    w.WepAuth = 2;
    w.WpaMode = 2;
    w.WpaCipher = 2;
    u.Settings.Station.WirelessMode = 9;
    u.WpsPin = 12345670; // its last digit is the WPS checksum of the first seven
    u.WpsPinText = "12345670";
    // Encryption: 0 none, 1 WEP, 2 TKIP, 3 AES, 4 TKIP/AES; authentication:
    // 0 open, 2 WPA-PSK, 3 WPA2-PSK, 4 both, 5 WPA, 6 WPA2, 7 both.
    u.Survey = {
        Ap("HomeNet", {0x00, 0x1d, 0x7e, 0x11, 0x22, 0x01}, 92, 6, 3, 3, true),
        Ap("Office-5F", {0x00, 0x24, 0x01, 0xa3, 0x10, 0x02}, 78, 1, 4, 4, true),
        Ap("Guest", {0x00, 0x24, 0x01, 0xa3, 0x10, 0x03}, 77, 1, 0, 0, false, 0),
        Ap("cafe corner", {0x00, 0x0f, 0xb5, 0x44, 0x55, 0x04}, 64, 11, 1, 0, false),
        Ap("Printer-DIRECT", {0x02, 0x11, 0x32, 0x8a, 0x7b, 0x05}, 58, 11, 3, 3, true),
        Ap("warehouse", {0x00, 0x1b, 0x2f, 0x60, 0x01, 0x06}, 51, 3, 2, 2, false),
        Ap("LAB_TEST_AP", {0x00, 0x1b, 0x2f, 0x60, 0x01, 0x07}, 47, 9, 3, 6, false, 1, true),
        Ap("Neighbour", {0x00, 0x26, 0x5a, 0x9c, 0x02, 0x08}, 39, 4, 4, 7, true),
        Ap("", {0x00, 0x26, 0x5a, 0x9c, 0x02, 0x09}, 33, 8, 3, 3, false), // hidden network
        Ap("Telemetry", {0x00, 0x90, 0x4c, 0x12, 0x34, 0x0a}, 25, 13, 2, 5, false),
        Ap("ShopFloor-2.4", {0x00, 0x90, 0x4c, 0x12, 0x34, 0x0b}, 18, 2, 3, 3, true),
        Ap("MeetingRoom", {0x00, 0x13, 0x10, 0xab, 0xcd, 0x0c}, 9, 10, 4, 4, false),
    };
    u.WpsScript = WpsScriptByName(QStringLiteral("success"));
    return u;
}

QStringList WpsScriptNames()
{
    return {QStringLiteral("success"), QStringLiteral("fail"), QStringLiteral("timeout"),
            QStringLiteral("idle")};
}

QList<WpsStep> WpsScriptByName(const QString &name)
{
    // Status codes as the unit reports them: 3 start, 4..29 the exchange,
    // 34 configured, 2 failure, 1 idle, 35 scanning.
    if (name == QLatin1String("success"))
        return {{3, 500}, {4, 300}, {5, 100}, {6, 100}, {9, 100}, {11, 200}, {12, 100},
                {15, 200}, {18, 200}, {19, 100}, {22, 200}, {23, 100}, {26, 200}, {34, 500}};
    if (name == QLatin1String("fail"))
        return {{3, 500}, {4, 300}, {5, 100}, {6, 100}, {30, 400}, {2, 300}};
    if (name == QLatin1String("timeout"))
        return {{3, 500}, {35, 1000}, {35, 1000}, {35, 1000}};
    if (name == QLatin1String("idle"))
        return {{3, 500}, {1, 1000}};
    // An unknown name gives an empty script.
    return {};
}

QString CheckIp(const UnitIp &ip)
{
    // With DHCP on, the static fields are not checked at all.
    if (ip.Dhcp)
        return {};
    const std::uint32_t m = ip.Netmask;
    if (m == 0 || m == 0xFFFFFFFFu || (~m & (~m + 1)) != 0)
        return QStringLiteral("netmask is not a contiguous prefix of 1 to 31 bits");
    const std::uint32_t host = ip.Address & ~m;
    if (host == 0 || host == ~m || ip.Address == 0 || (ip.Address >> 28) >= 14
        || (ip.Address >> 24) == 127)
        return QStringLiteral("address is not a usable host address in its subnet");
    // A zero gateway passes as no gateway; any other gateway must share the unit's subnet and
    // differ from its address.
    if (ip.Gateway != 0 && ((ip.Gateway & m) != (ip.Address & m) || ip.Gateway == ip.Address))
        return QStringLiteral("gateway is not another address of the unit's subnet");
    return {};
}

// Only the length is checked, not the content: 5 or 10 gives code 0 and 13 or 26 gives code 1.
int WepKeyLengthCode(const QByteArray &key)
{
    switch (key.size()) {
    case 5:
    case 10:
        return 0;
    case 13:
    case 26:
        return 1;
    default:
        return -1;
    }
}

namespace {

bool IsHex(const QByteArray &text)
{
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool IsPrintableAscii(const QByteArray &text)
{
    for (char c : text)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

} // namespace

QString CheckWireless(const UnitWireless &w, bool accessPoint)
{
    if (w.Ssid.isEmpty() || w.Ssid.size() > 32)
        return QStringLiteral("SSID must have 1 to 32 characters");
    // Channel 0 skips the list check, and outside access-point mode the channels are not checked
    // at all.
    if (accessPoint && w.Channel != 0 && !w.Channels.contains(static_cast<char>(w.Channel)))
        return QStringLiteral("channel %1 is not in the allowed list").arg(w.Channel);
    if (accessPoint && w.ExtChannel != 0 && !w.Channels.contains(static_cast<char>(w.ExtChannel)))
        return QStringLiteral("extension channel %1 is not in the allowed list").arg(w.ExtChannel);
    if (w.WirelessMode < 0 || w.WirelessMode > 9)
        return QStringLiteral("wireless mode %1 is not 0 to 9").arg(w.WirelessMode);
    // With security 0 the WEP and WPA fields are not checked.
    switch (w.Security) {
    case 0:
        return {};
    case 1: {
        if (w.WepAuth < 0 || w.WepAuth > 2)
            return QStringLiteral("WEP authentication %1 is not 0 to 2").arg(w.WepAuth);
        const int len = w.WepKey.size();
        // A 10- or 26-character key is read as hexadecimal digits, and a 5- or 13-character key as
        // printable ASCII. Both forms give the same two key sizes that WepKeyLengthCode reports.
        const bool hex = (len == 10 || len == 26) && IsHex(w.WepKey);
        const bool ascii = (len == 5 || len == 13) && IsPrintableAscii(w.WepKey);
        if (!hex && !ascii)
            return QStringLiteral("WEP key must be 5 or 13 characters or 10 or 26 hexadecimal digits");
        return {};
    }
    case 2: {
        if (w.WpaMode < 0 || w.WpaMode > 2 || w.WpaCipher < 0 || w.WpaCipher > 2)
            return QStringLiteral("WPA mode and cipher must be 0 to 2");
        const int len = w.WpaPassphrase.size();
        // 8 to 63 printable characters is a pass phrase; exactly 64 characters must all be
        // hexadecimal.
        const bool ascii = len >= 8 && len <= 63 && IsPrintableAscii(w.WpaPassphrase);
        const bool hex = len == 64 && IsHex(w.WpaPassphrase);
        if (!ascii && !hex)
            return QStringLiteral("WPA pass phrase must be 8 to 63 characters or 64 hexadecimal digits");
        return {};
    }
    default:
        return QStringLiteral("security mode %1 is not 0, 1 or 2").arg(w.Security);
    }
}
