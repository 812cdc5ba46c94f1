#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// IPv4 addresses as text, in host byte order, the way the kernel's own
// inet_ntop/inet_pton write and read them.
class CIPv4Text
{
public:
    // "192.168.1.254".
    static QString Format(std::uint32_t address);
    // Exactly four decimals from 0 to 255 joined by dots, no leading zeros,
    // no spaces. Shorter forms ("10.1"), hex and octal are refused: a user
    // who types 192.168.1.010 means .10, not the octal .8.
    static std::optional<std::uint32_t> Parse(const QString &text);
};
