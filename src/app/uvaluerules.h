#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The rules every value of the IP and wireless settings obeys, wherever it is
// entered (the wizard's pages, the command-line tool), so that both refuse the
// same values with the same reason. Each check gives the message key of the
// configuration and its built-in text, or nothing when the value is good.

struct TValueFailure
{
    const char *Key;
    const char *Text;
};

// Not 0.0.0.0, below the multicast range, not loopback.
bool UsableAddress(std::uint32_t a);
// One run of one-bits from the top, neither none nor all.
bool ValidMask(std::uint32_t m);
// The host part under the mask is neither all zeros nor all ones.
bool UsableHost(std::uint32_t a, std::uint32_t m);

// The host-255 correction: the broadcast address of the subnet under the
// mask, when it ends in .255, becomes the address below it (x.x.x.254). Any
// other address (10.0.0.255 under 255.255.0.0 is a host like any other), and
// any address under a value that is no mask, stays as it is.
std::uint32_t CorrectedHostAddress(std::uint32_t a, std::uint32_t m);

// A static address as entered: each address is absent when its box is not
// completely filled; the gateway may also be left empty (no gateway).
struct TStaticIpEntry
{
    std::optional<std::uint32_t> Address;
    std::optional<std::uint32_t> Netmask;
    bool GatewayEmpty = true;
    std::optional<std::uint32_t> Gateway;
    std::uint32_t LocalAddress = 0; // of the interface that talks to the unit; 0 unknown
};
std::optional<TValueFailure> CheckStaticIp(const TStaticIpEntry &entry);

// The network name's bytes: not empty, at most 32 of them.
std::optional<TValueFailure> CheckSsid(const QByteArray &ssid);
// A WEP key of that length code (0 64-bit, 1 128-bit): 5 or 13 printable
// ASCII characters, or 10 or 26 hexadecimal digits.
std::optional<TValueFailure> CheckWepKey(const QString &key, int lengthCode);
// A WPA pass phrase: 8 to 63 printable ASCII characters, or 64 hexadecimal
// digits.
std::optional<TValueFailure> CheckPassphrase(const QString &key);
