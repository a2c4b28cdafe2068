// BER encoding and decoding of SNMPv1 and SNMPv2c messages (SNMPv3 messages are in v3_message.h,
// built on the same PDUs): get, get-next, set, response, SNMPv1 trap, and in SNMPv2c the
// get-bulk and inform requests and the SNMPv2 trap. The decoder takes any bytes: what is not a well-formed message
// of those kinds is refused with a reason, never read past its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::snmp {

enum class Version : std::int32_t { V1 = 0, V2c = 1, V3 = 3 };

// Wire tags of the value syntaxes. BITS (3) is only asked for by a caller; it travels as an
// OCTET STRING and decodes as one. Counter64 and the three exceptions exist only from SNMPv2c on.
namespace syntax {
inline constexpr std::uint32_t Integer = 0x02;
inline constexpr std::uint32_t Bits = 0x03;
inline constexpr std::uint32_t OctetString = 0x04;
inline constexpr std::uint32_t Null = 0x05;
inline constexpr std::uint32_t ObjectIdentifier = 0x06;
inline constexpr std::uint32_t IpAddress = 0x40;
inline constexpr std::uint32_t Counter32 = 0x41;
inline constexpr std::uint32_t Gauge32 = 0x42; // also Unsigned32
inline constexpr std::uint32_t TimeTicks = 0x43;
inline constexpr std::uint32_t Opaque = 0x44;
inline constexpr std::uint32_t NsapAddress = 0x45;
inline constexpr std::uint32_t Counter64 = 0x46;
inline constexpr std::uint32_t UInteger32 = 0x47;
inline constexpr std::uint32_t NoSuchObject = 0x80;
inline constexpr std::uint32_t NoSuchInstance = 0x81;
inline constexpr std::uint32_t EndOfMibView = 0x82;
} // namespace syntax

namespace pdu_type {
inline constexpr std::uint8_t Get = 0xA0;
inline constexpr std::uint8_t GetNext = 0xA1;
inline constexpr std::uint8_t Response = 0xA2;
inline constexpr std::uint8_t Set = 0xA3;
inline constexpr std::uint8_t V1Trap = 0xA4;
inline constexpr std::uint8_t GetBulk = 0xA5; // error status and index: non-repeaters, max-repetitions
inline constexpr std::uint8_t Inform = 0xA6;
inline constexpr std::uint8_t V2Trap = 0xA7;
inline constexpr std::uint8_t Report = 0xA8; // SNMPv3 only
} // namespace pdu_type

// A value as it travels: the syntax tag of the wire (which is also the WinSNMP syntax number)
// and its contents.
struct Value {
    std::uint32_t syntax = 0x05;          // 0x02 INTEGER, 0x04 OCTET STRING, 0x05 NULL, ...
    std::int64_t integer = 0;             // INTEGER (signed 32-bit range)
    std::uint64_t unsignedValue = 0;      // Counter32, Gauge32, TimeTicks, UInteger32, Counter64
    std::vector<std::uint8_t> bytes;      // OCTET STRING, IpAddress (4), Opaque, BITS, NSAP
    std::vector<std::uint32_t> oid;       // OBJECT IDENTIFIER

    bool operator==(const Value &) const = default;
};

struct VarBind {
    std::vector<std::uint32_t> name;
    Value value;

    bool operator==(const VarBind &) const = default;
};

struct Pdu {
    std::uint8_t type = 0xA0; // 0xA0 get .. 0xA3 set, 0xA4 SNMPv1 trap, 0xA5 get-bulk, 0xA6 inform, 0xA7 SNMPv2 trap
    std::int32_t requestId = 0;
    std::int32_t errorStatus = 0;
    std::int32_t errorIndex = 0;
    // SNMPv1 trap fields (type 0xA4 only)
    std::vector<std::uint32_t> enterprise;
    std::uint8_t agentAddress[4] = {0, 0, 0, 0};
    std::int32_t genericTrap = 0;
    std::int32_t specificTrap = 0;
    std::uint32_t timeStamp = 0;
    std::vector<VarBind> bindings;

    bool operator==(const Pdu &) const = default;
};

struct Message {
    Version version = Version::V1;
    std::vector<std::uint8_t> community;
    Pdu pdu;

    bool operator==(const Message &) const = default;
};

// Encodes a message. Fails (empty result) only for what cannot be encoded: an OID with fewer
// than two sub-identifiers or a first one above 2, a PDU type the version cannot carry.
// Likewise refused: an OID of more than 128 sub-identifiers or with a second one of 40 or more
// under a first of 0 or 1; an INTEGER outside the signed 32-bit range; a 32-bit unsigned value
// above 2^32-1; an IpAddress that is not 4 bytes; a syntax the version does not know (Counter64
// and the exceptions in SNMPv1) or no syntax at all. Only the fields of the PDU's own type are
// written: request id, error status and index for all but the SNMPv1 trap, the trap fields for
// it alone.
std::vector<std::uint8_t> encode(const Message &message);

enum class DecodeError {
    None,
    Truncated,       // a length runs past the end of the data
    BadTag,          // an unexpected tag where a field must stand
    BadLength,       // impossible or over-long length encoding
    BadValue,        // a field whose contents are not valid for its type
    UnknownVersion,
    UnknownPduType,
    TrailingData,    // bytes after the message, or after the last field of a constructed one
};

struct DecodeResult {
    std::optional<Message> message;
    DecodeError error = DecodeError::None;
};

DecodeResult decode(const std::uint8_t *data, std::size_t size);

// Just the request id of a get, get-next, response, set, inform or SNMPv2 trap, for routing without a
// full decode; nullopt when the bytes are not a well-formed message. Checks the framing (outer
// length exactly the data, version, community, PDU type, PDU length) and the request id itself,
// not the fields after it: a message it accepts may still fail decode().
std::optional<std::int32_t> peekRequestId(const std::uint8_t *data, std::size_t size);

// What the start of a response cut short (a datagram longer than the buffer that read it)
// still tells; nullopt when even its start is no SNMPv1 or SNMPv2c response.
struct ResponseHead {
    Version version = Version::V1;
    std::vector<std::uint8_t> community;
    std::int32_t requestId = 0;
};
std::optional<ResponseHead> peekCutResponse(const std::uint8_t *data, std::size_t size);

const char *decodeErrorName(DecodeError error);

} // namespace kv::snmp
