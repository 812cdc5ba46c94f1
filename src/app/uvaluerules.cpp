#include "uvaluerules.h"

#include "uutility.h"

namespace {

constexpr TValueFailure BadAddress{"ErIPAddr", "The IP Address entered is invalid."};
constexpr TValueFailure BadMask{"ErSubnetMask", "The Subnet Mask entered is invalid."};
constexpr TValueFailure BadGateway{"ErDefaultGateway", "The Default Gateway entered is invalid."};

} // namespace

bool UsableAddress(std::uint32_t a)
{
    return a != 0 && a < 0xE0000000u && (a >> 24) != 127;
}

bool ValidMask(std::uint32_t m)
{
    return m != 0 && m != 0xFFFFFFFFu && ((~m + 1) & ~m) == 0;
}

bool UsableHost(std::uint32_t a, std::uint32_t m)
{
    const std::uint32_t host = a & ~m;
    return host != 0 && host != ~m;
}

std::uint32_t CorrectedHostAddress(std::uint32_t a, std::uint32_t m)
{
    if (ValidMask(m) && (a & ~m) == ~m && (a & 0xFFu) == 0xFFu)
        return a - 1;
    return a;
}

std::optional<TValueFailure> CheckStaticIp(const TStaticIpEntry &e)
{
    if (!e.Address || !UsableAddress(*e.Address))
        return BadAddress;
    if (!e.Netmask || !ValidMask(*e.Netmask))
        return BadMask;
    const std::uint32_t ip = *e.Address;
    const std::uint32_t mask = *e.Netmask;
    if (!UsableHost(ip, mask))
        return BadAddress;
    if (e.LocalAddress != 0 && ip == e.LocalAddress)
        return TValueFailure{"ErIPSameAsLocahost", "The IP Address is the same as local host IP."};
    if (e.GatewayEmpty)
        return std::nullopt;
    if (!e.Gateway)
        return BadGateway;
    const std::uint32_t gateway = *e.Gateway;
    if ((gateway & mask) != (ip & mask) || !UsableHost(gateway, mask))
        return BadGateway;
    return std::nullopt;
}

std::optional<TValueFailure> CheckSsid(const QByteArray &ssid)
{
    if (ssid.isEmpty())
        return TValueFailure{"ER_Empty_SSID", "No SSID"};
    // The page's field takes no more; a longer name never reaches the unit.
    if (ssid.size() > 32)
        return TValueFailure{"ER_Long_SSID", "The SSID is longer than 32 bytes."};
    return std::nullopt;
}

std::optional<TValueFailure> CheckWepKey(const QString &key, int lengthCode)
{
    const qsizetype maxLength = lengthCode == 1 ? 26 : 10;
    const qsizetype n = key.size();
    bool hexKind = false;
    // One byte per character on the wire, as the key length counts.
    if (n == maxLength / 2 && IsPrintableAscii(key))
        return std::nullopt;
    if (n == maxLength) {
        hexKind = true;
        if (IsHexText(key))
            return std::nullopt;
    }
    // The configuration may word each kind on its own; the general text is
    // their common fallback.
    const char *general = "You have entered an incorrect WEP key. Please try again.";
    if (lengthCode == 0)
        return TValueFailure{hexKind ? "ER_WEP64Hex" : "ER_WEP64", general};
    if (lengthCode == 1)
        return TValueFailure{hexKind ? "ER_WEP128Hex" : "ER_WEP128", general};
    return TValueFailure{"ER_WEPKey", general};
}

std::optional<TValueFailure> CheckPassphrase(const QString &key)
{
    const qsizetype n = key.size();
    if (n == 64 && !IsHexText(key))
        return TValueFailure{"ER_PSKKeyHex", "Passphrase should be 64 hex digits."};
    // The unit takes the key's bytes, one per character: 32 characters of
    // two bytes each would reach it as 64 bytes, which it reads as a hex key.
    if (n < 8 || n > 64 || !IsPrintableAscii(key))
        return TValueFailure{"ER_PSKKey", "Passphrase should be between 8 and 63 characters in ASCII format."};
    return std::nullopt;
}
