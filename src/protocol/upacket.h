#pragma once

#include <cstddef>
#include <cstdint>

// The wire format shared by the wizard and the unit: an 18-byte header
// (magic, version, sender MAC, opcode, big-endian payload length) and a
// payload of TLV fields (type byte, length byte, value). Only the layout
// lives here; what either side does with a packet is its own code.

inline constexpr char PACKET_MAGIC[8] = {'S', 'W', 'P', '1', '2', '3', '4', '5'};
inline constexpr std::uint8_t PACKET_VERSION = 2;

inline constexpr std::size_t HEADER_SIZE = 18;
inline constexpr std::size_t HDR_MAGIC = 0;
inline constexpr std::size_t HDR_VERSION = 8;
inline constexpr std::size_t HDR_MAC = 9;
inline constexpr std::size_t HDR_OPCODE = 15;
inline constexpr std::size_t HDR_LENGTH = 16;

inline constexpr std::uint16_t CLIENT_PORT = 5433; // the wizard's sockets
inline constexpr std::uint16_t UNIT_PORT = 5432;   // the unit, until its login reply names another

inline constexpr std::size_t REQUEST_BUFFER_SIZE = 1024;
inline constexpr std::size_t DISCOVER_BUFFER_SIZE = 256;
inline constexpr std::size_t RECV_BUFFER_SIZE = 65536;

// Opcodes. A reply carries the opcode of its request; 5 is never used.
inline constexpr std::uint8_t OP_DISCOVER = 0;
inline constexpr std::uint8_t OP_LOGIN = 1;
inline constexpr std::uint8_t OP_LOGOUT = 2;
inline constexpr std::uint8_t OP_GET_CONFIG = 3;
inline constexpr std::uint8_t OP_SET_CONFIG = 4;
inline constexpr std::uint8_t OP_EVENT = 6;
inline constexpr std::uint8_t OP_SITE_SURVEY = 7;
inline constexpr std::uint8_t OP_STATION_GET_CONFIG = 8;
inline constexpr std::uint8_t OP_STATION_SET_CONFIG = 9;

// TLV types. They live in a namespace because the record fields that carry
// them bear the same names.
namespace Tlv {
inline constexpr std::uint8_t DEVICE_MODE = 0x00;
inline constexpr std::uint8_t DEV_NAME = 0x01;
inline constexpr std::uint8_t DEV_MAC = 0x02;
inline constexpr std::uint8_t IP_MODE = 0x30;
inline constexpr std::uint8_t LAN_IP = 0x31;
inline constexpr std::uint8_t LAN_NETMASK = 0x32;
inline constexpr std::uint8_t LAN_GATEWAY = 0x33;
inline constexpr std::uint8_t WL_SSID = 0x50;
inline constexpr std::uint8_t WL_CH_LIST = 0x51;
inline constexpr std::uint8_t WL_EXT_CH = 0x52;
inline constexpr std::uint8_t WL_STD_CH = 0x53;
inline constexpr std::uint8_t WL_WIRELESS_MODE = 0x54;
inline constexpr std::uint8_t WL_STATION_FLAG = 0x59;
inline constexpr std::uint8_t WL_SECURITY_MODE = 0x60;
inline constexpr std::uint8_t WL_AUTH_MODE = 0x61;
inline constexpr std::uint8_t WL_WEPKEY_LEN = 0x62;
inline constexpr std::uint8_t WL_WEPKEY = 0x63;
inline constexpr std::uint8_t WL_WEPKEY_INDEX = 0x67;
inline constexpr std::uint8_t WL_WPA_MODE = 0x68;
inline constexpr std::uint8_t WL_WPA_CIPHER = 0x69;
inline constexpr std::uint8_t WL_WPA_PSK = 0x6A;
inline constexpr std::uint8_t WL_WPS_PBC = 0x6B;
inline constexpr std::uint8_t WL_WPS_PIN = 0x6C;
inline constexpr std::uint8_t AUTH_PHRASE = 0x90;
inline constexpr std::uint8_t RESULT = 0x91;
inline constexpr std::uint8_t PORT = 0x92;
inline constexpr std::uint8_t CONFIG_QUERY = 0x93;
inline constexpr std::uint8_t TLVTYPE_OTHER_CONNECTTIMEOUT = 0x95;
inline constexpr std::uint8_t TLVTYPE_OTHER_WPS_STATUS = 0x96;
} // namespace Tlv

// Bytes of one access point entry in a site survey reply.
inline constexpr std::size_t SURVEY_ENTRY_SIZE = 49;

// The fixed phrase every login request carries, enciphered with the password.
inline constexpr char AUTH_PHRASE_TEXT[] =
    "Ozneg zghshb mlifznjbb qbhyam. Gosxp CUUPQ text sent to the unit; never shown to any users.";
inline constexpr std::size_t AUTH_PHRASE_LENGTH = sizeof AUTH_PHRASE_TEXT - 1;
static_assert(AUTH_PHRASE_LENGTH == 91);

// Value width of a TLV type: a fixed number of bytes, a text of any length,
// or any bytes at all.
enum class TlvWidth { Fixed, Text, Bytes };

struct TlvTypeInfo
{
    std::uint8_t type;
    const char *name;
    TlvWidth kind;
    std::uint8_t width; // for Fixed
};

// The table of known TLV types, in type order; nullptr for an unknown type.
const TlvTypeInfo *FindTlvType(std::uint8_t type);
// "WL_SSID", or nullptr.
const char *TlvName(std::uint8_t type);
// "OP_LOGIN", or nullptr (5 and anything above 9).
const char *OpcodeName(std::uint8_t opcode);

struct PacketHeader
{
    std::uint8_t Mac[6];
    std::uint8_t Version;
    std::uint8_t Opcode;
    std::uint16_t Length;
};

enum class HeaderError { None, Length, Magic, Version };

// Reads bytes 0 to 17 of a datagram. Checks, in this order, that there are
// 18 bytes, the magic and the version; the payload length is only read
// (compare it with the datagram yourself).
HeaderError ParseHeader(const std::uint8_t *data, std::size_t size, PacketHeader &out);

// Fills bytes 0 to 17: magic, version 2, mac, opcode, length.
void BuildHeader(std::uint8_t *buffer, const std::uint8_t mac[6], std::uint8_t opcode,
                 std::uint16_t length);
void SetHeaderMac(std::uint8_t *buffer, const std::uint8_t mac[6]);
void SetHeaderOpcodeLength(std::uint8_t *buffer, std::uint8_t opcode, std::uint16_t length);

// Bounds-checked big-endian reader that advances an offset. A read that does
// not fit fails, leaves the offset where it was and writes nothing.
class CPacketReader
{
public:
    CPacketReader(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    std::size_t Offset() const { return m_offset; }
    std::size_t Remaining() const { return m_size - m_offset; }

    bool ReadU8(std::uint8_t &out);
    bool ReadU16(std::uint16_t &out);
    bool ReadU32(std::uint32_t &out);
    bool ReadBytes(std::uint8_t *out, std::size_t count);
    // Points at the next count bytes and steps over them.
    bool View(const std::uint8_t *&out, std::size_t count);
    bool Skip(std::size_t count);

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
};

struct TlvField
{
    std::uint8_t Type = 0;
    std::uint8_t Length = 0;
    const std::uint8_t *Value = nullptr;

    // Big-endian number from the first `width` value bytes (1, 2 or 4);
    // false when the value is shorter.
    bool Number(std::size_t width, std::uint32_t &out) const;
};

// Walks a payload's TLVs. Next stops at the end, before a single trailing
// byte (ignored), or at a field whose length runs past the payload; then
// Truncated() is true and the fields before it were complete.
class CTlvReader
{
public:
    CTlvReader(const std::uint8_t *payload, std::size_t length) : m_reader(payload, length) {}

    bool Next(TlvField &out);
    bool Truncated() const { return m_truncated; }
    int Count() const { return m_count; }

private:
    CPacketReader m_reader;
    bool m_truncated = false;
    int m_count = 0;
};

// Appends TLVs to a payload of fixed capacity. A value longer than 255 bytes
// is cut to 255; a field that would not fit is not written and the writer
// reports failure from then on.
class CTlvWriter
{
public:
    CTlvWriter(std::uint8_t *payload, std::size_t capacity) : m_payload(payload), m_capacity(capacity) {}

    bool AddBytes(std::uint8_t type, const void *value, std::size_t length);
    bool AddU8(std::uint8_t type, std::uint8_t value);
    bool AddU16(std::uint8_t type, std::uint16_t value);
    bool AddU32(std::uint8_t type, std::uint32_t value);
    bool AddEmpty(std::uint8_t type) { return AddBytes(type, nullptr, 0); }

    std::size_t Length() const { return m_length; }
    bool Ok() const { return m_ok; }

private:
    std::uint8_t *m_payload;
    std::size_t m_capacity;
    std::size_t m_length = 0;
    bool m_ok = true;
};
