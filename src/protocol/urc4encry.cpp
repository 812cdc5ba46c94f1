#include "urc4encry.h"

#include <utility>

CRc4State::CRc4State(const std::uint8_t *key, std::size_t keyLength)
{
    for (int i = 0; i < 256; ++i)
        m_s[i] = static_cast<std::uint8_t>(i);
    std::uint8_t j = 0;
    std::size_t k = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<std::uint8_t>(j + m_s[i] + key[k]);
        std::swap(m_s[i], m_s[j]);
        if (++k == keyLength)
            k = 0;
    }
}

void CRc4State::Crypt(std::uint8_t *data, std::size_t length)
{
    std::uint8_t i = m_i;
    std::uint8_t j = m_j;
    for (std::size_t n = 0; n < length; ++n) {
        i = static_cast<std::uint8_t>(i + 1);
        j = static_cast<std::uint8_t>(j + m_s[i]);
        std::swap(m_s[i], m_s[j]);
        data[n] ^= m_s[static_cast<std::uint8_t>(m_s[i] + m_s[j])];
    }
    m_i = i;
    m_j = j;
}

void rc4_crypt(const std::uint8_t *key, int keyLength, std::uint8_t *data, int dataLength)
{
    if (keyLength <= 0 || key == nullptr) {
        key = reinterpret_cast<const std::uint8_t *>(RC4_DEFAULT_KEY);
        keyLength = RC4_DEFAULT_KEY_LENGTH;
    }
    CRc4State state(key, static_cast<std::size_t>(keyLength));
    if (dataLength > 0)
        state.Crypt(data, static_cast<std::size_t>(dataLength));
}
