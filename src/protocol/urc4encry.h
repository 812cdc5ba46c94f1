#pragma once

#include <cstddef>
#include <cstdint>

// Plain RC4 (key schedule, then keystream XOR; nothing discarded). Every
// packet gets a state of its own, so each payload starts at the beginning of
// the keystream.

// Key used when the user has no password.
inline constexpr char RC4_DEFAULT_KEY[] = "qpwzmtrnva7281xbhcje";
inline constexpr int RC4_DEFAULT_KEY_LENGTH = sizeof RC4_DEFAULT_KEY - 1;

class CRc4State
{
public:
    // Key schedule over `keyLength` bytes taken cyclically; keyLength must be
    // at least 1.
    CRc4State(const std::uint8_t *key, std::size_t keyLength);

    // XORs the next keystream bytes into data; encrypts and decrypts alike.
    void Crypt(std::uint8_t *data, std::size_t length);

private:
    std::uint8_t m_s[256];
    std::uint8_t m_i = 0;
    std::uint8_t m_j = 0;
};

// Transforms data in place with a fresh state keyed by key. A keyLength of 0
// or less selects the default key.
void rc4_crypt(const std::uint8_t *key, int keyLength, std::uint8_t *data, int dataLength);
