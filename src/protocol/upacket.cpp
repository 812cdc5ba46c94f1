#include "upacket.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::array<TlvTypeInfo, 29> kTlvTypes = {{
    {Tlv::DEVICE_MODE, "DEVICE_MODE", TlvWidth::Fixed, 1},
    {Tlv::DEV_NAME, "DEV_NAME", TlvWidth::Text, 0},
    {Tlv::DEV_MAC, "DEV_MAC", TlvWidth::Fixed, 6},
    {Tlv::IP_MODE, "IP_MODE", TlvWidth::Fixed, 1},
    {Tlv::LAN_IP, "LAN_IP", TlvWidth::Fixed, 4},
    {Tlv::LAN_NETMASK, "LAN_NETMASK", TlvWidth::Fixed, 4},
    {Tlv::LAN_GATEWAY, "LAN_GATEWAY", TlvWidth::Fixed, 4},
    {Tlv::WL_SSID, "WL_SSID", TlvWidth::Text, 0},
    {Tlv::WL_CH_LIST, "WL_CH_LIST", TlvWidth::Bytes, 0},
    {Tlv::WL_EXT_CH, "WL_EXT_CH", TlvWidth::Fixed, 1},
    {Tlv::WL_STD_CH, "WL_STD_CH", TlvWidth::Fixed, 1},
    {Tlv::WL_WIRELESS_MODE, "WL_WIRELESS_MODE", TlvWidth::Fixed, 1},
    {Tlv::WL_STATION_FLAG, "WL_STATION_FLAG", TlvWidth::Fixed, 1},
    {Tlv::WL_SECURITY_MODE, "WL_SECURITY_MODE", TlvWidth::Fixed, 1},
    {Tlv::WL_AUTH_MODE, "WL_AUTH_MODE", TlvWidth::Fixed, 1},
    {Tlv::WL_WEPKEY_LEN, "WL_WEPKEY_LEN", TlvWidth::Fixed, 1},
    {Tlv::WL_WEPKEY, "WL_WEPKEY", TlvWidth::Text, 0},
    {Tlv::WL_WEPKEY_INDEX, "WL_WEPKEY_INDEX", TlvWidth::Fixed, 1},
    {Tlv::WL_WPA_MODE, "WL_WPA_MODE", TlvWidth::Fixed, 1},
    {Tlv::WL_WPA_CIPHER, "WL_WPA_CIPHER", TlvWidth::Fixed, 1},
    {Tlv::WL_WPA_PSK, "WL_WPA_PSK", TlvWidth::Text, 0},
    {Tlv::WL_WPS_PBC, "WL_WPS_PBC", TlvWidth::Fixed, 0},
    // 4-byte number in a get-config reply, text in the PIN request and the
    // station-get-config reply.
    {Tlv::WL_WPS_PIN, "WL_WPS_PIN", TlvWidth::Bytes, 0},
    {Tlv::AUTH_PHRASE, "AUTH_PHRASE", TlvWidth::Text, 0},
    {Tlv::RESULT, "RESULT", TlvWidth::Fixed, 1},
    {Tlv::PORT, "PORT", TlvWidth::Fixed, 2},
    {Tlv::CONFIG_QUERY, "CONFIG_QUERY", TlvWidth::Fixed, 1},
    {Tlv::TLVTYPE_OTHER_CONNECTTIMEOUT, "TLVTYPE_OTHER_CONNECTTIMEOUT", TlvWidth::Bytes, 0},
    {Tlv::TLVTYPE_OTHER_WPS_STATUS, "TLVTYPE_OTHER_WPS_STATUS", TlvWidth::Fixed, 4},
}};

constexpr std::array<const char *, 10> kOpcodeNames = {
    "OP_DISCOVER",      "OP_LOGIN", "OP_LOGOUT",      "OP_GET_CONFIG",         "OP_SET_CONFIG",
    nullptr,            "OP_EVENT", "OP_SITE_SURVEY", "OP_STATION_GET_CONFIG", "OP_STATION_SET_CONFIG",
};

void PutU16(std::uint8_t *p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

} // namespace

const TlvTypeInfo *FindTlvType(std::uint8_t type)
{
    const auto it = std::lower_bound(kTlvTypes.begin(), kTlvTypes.end(), type,
                                     [](const TlvTypeInfo &e, std::uint8_t t) { return e.type < t; });
    return it != kTlvTypes.end() && it->type == type ? &*it : nullptr;
}

const char *TlvName(std::uint8_t type)
{
    const TlvTypeInfo *info = FindTlvType(type);
    return info ? info->name : nullptr;
}

const char *OpcodeName(std::uint8_t opcode)
{
    return opcode < kOpcodeNames.size() ? kOpcodeNames[opcode] : nullptr;
}

HeaderError ParseHeader(const std::uint8_t *data, std::size_t size, PacketHeader &out)
{
    CPacketReader reader(data, size);
    const std::uint8_t *magic = nullptr;
    if (size < HEADER_SIZE || !reader.View(magic, sizeof PACKET_MAGIC))
        return HeaderError::Length;
    if (std::memcmp(magic, PACKET_MAGIC, sizeof PACKET_MAGIC) != 0)
        return HeaderError::Magic;
    reader.ReadU8(out.Version);
    if (out.Version != PACKET_VERSION)
        return HeaderError::Version;
    reader.ReadBytes(out.Mac, sizeof out.Mac);
    reader.ReadU8(out.Opcode);
    reader.ReadU16(out.Length);
    return HeaderError::None;
}

void BuildHeader(std::uint8_t *buffer, const std::uint8_t mac[6], std::uint8_t opcode,
                 std::uint16_t length)
{
    std::memcpy(buffer + HDR_MAGIC, PACKET_MAGIC, sizeof PACKET_MAGIC);
    buffer[HDR_VERSION] = PACKET_VERSION;
    SetHeaderMac(buffer, mac);
    SetHeaderOpcodeLength(buffer, opcode, length);
}

void SetHeaderMac(std::uint8_t *buffer, const std::uint8_t mac[6])
{
    std::memcpy(buffer + HDR_MAC, mac, 6);
}

void SetHeaderOpcodeLength(std::uint8_t *buffer, std::uint8_t opcode, std::uint16_t length)
{
    buffer[HDR_OPCODE] = opcode;
    PutU16(buffer + HDR_LENGTH, length);
}

bool CPacketReader::ReadU8(std::uint8_t &out)
{
    if (Remaining() < 1)
        return false;
    out = m_data[m_offset++];
    return true;
}

bool CPacketReader::ReadU16(std::uint16_t &out)
{
    if (Remaining() < 2)
        return false;
    out = static_cast<std::uint16_t>((m_data[m_offset] << 8) | m_data[m_offset + 1]);
    m_offset += 2;
    return true;
}

bool CPacketReader::ReadU32(std::uint32_t &out)
{
    if (Remaining() < 4)
        return false;
    const std::uint8_t *p = m_data + m_offset;
    out = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    m_offset += 4;
    return true;
}

bool CPacketReader::ReadBytes(std::uint8_t *out, std::size_t count)
{
    const std::uint8_t *p = nullptr;
    if (!View(p, count))
        return false;
    if (count > 0)
        std::memcpy(out, p, count);
    return true;
}

bool CPacketReader::View(const std::uint8_t *&out, std::size_t count)
{
    if (Remaining() < count)
        return false;
    out = m_data + m_offset;
    m_offset += count;
    return true;
}

bool CPacketReader::Skip(std::size_t count)
{
    const std::uint8_t *p = nullptr;
    return View(p, count);
}

bool TlvField::Number(std::size_t width, std::uint32_t &out) const
{
    if (width == 0 || width > 4 || Length < width)
        return false;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < width; ++i)
        v = (v << 8) | Value[i];
    out = v;
    return true;
}

bool CTlvReader::Next(TlvField &out)
{
    if (m_truncated || m_reader.Remaining() < 2)
        return false;
    std::uint8_t type = 0;
    std::uint8_t length = 0;
    const std::uint8_t *value = nullptr;
    m_reader.ReadU8(type);
    m_reader.ReadU8(length);
    if (!m_reader.View(value, length)) {
        m_truncated = true;
        return false;
    }
    out.Type = type;
    out.Length = length;
    out.Value = value;
    ++m_count;
    return true;
}

bool CTlvWriter::AddBytes(std::uint8_t type, const void *value, std::size_t length)
{
    length = std::min<std::size_t>(length, 255);
    if (!m_ok || m_capacity - m_length < length + 2) {
        m_ok = false;
        return false;
    }
    std::uint8_t *p = m_payload + m_length;
    p[0] = type;
    p[1] = static_cast<std::uint8_t>(length);
    if (length > 0)
        std::memcpy(p + 2, value, length);
    m_length += length + 2;
    return true;
}

bool CTlvWriter::AddU8(std::uint8_t type, std::uint8_t value)
{
    return AddBytes(type, &value, 1);
}

bool CTlvWriter::AddU16(std::uint8_t type, std::uint16_t value)
{
    std::uint8_t b[2];
    PutU16(b, value);
    return AddBytes(type, b, 2);
}

bool CTlvWriter::AddU32(std::uint8_t type, std::uint32_t value)
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                               static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    return AddBytes(type, b, 4);
}
