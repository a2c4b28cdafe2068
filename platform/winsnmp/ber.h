// BER encoding and decoding of SNMPv1 and SNMPv2c messages: get, get-next, set, response,
// SNMPv1 trap and SNMPv2 trap. The decoder takes any bytes: what is not a well-formed message
// of those kinds is refused with a reason, never read past its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::snmp {

enum class Version : std::int32_t { V1 = 0, V2c = 1 };

// A value as it travels: the syntax tag of the wire (which is also the WinSNMP syntax number)
// and its contents.
struct Value {
    std::uint32_t syntax = 0x05;          // 0x02 INTEGER, 0x04 OCTET STRING, 0x05 NULL, ...
    std::int64_t integer = 0;             // INTEGER (signed 32-bit range)
    std::uint64_t unsignedValue = 0;      // Counter32, Gauge32, TimeTicks, UInteger32, Counter64
    std::vector<std::uint8_t> bytes;      // OCTET STRING, IpAddress (4), Opaque, BITS, NSAP
    std::vector<std::uint32_t> oid;       // OBJECT IDENTIFIER
};

struct VarBind {
    std::vector<std::uint32_t> name;
    Value value;
};

struct Pdu {
    std::uint8_t type = 0xA0; // 0xA0 get .. 0xA3 set, 0xA4 SNMPv1 trap, 0xA7 SNMPv2 trap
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
};

struct Message {
    Version version = Version::V1;
    std::vector<std::uint8_t> community;
    Pdu pdu;
};

// Encodes a message. Fails (empty result) only for what cannot be encoded: an OID with fewer
// than two sub-identifiers or a first one above 2, a PDU type the version cannot carry.
std::vector<std::uint8_t> encode(const Message &message);

enum class DecodeError {
    None,
    Truncated,       // a length runs past the end of the data
    BadTag,          // an unexpected tag where a field must stand
    BadLength,       // impossible or over-long length encoding
    BadValue,        // a field whose contents are not valid for its type
    UnknownVersion,
    UnknownPduType,
    TrailingData,
};

struct DecodeResult {
    std::optional<Message> message;
    DecodeError error = DecodeError::None;
};

DecodeResult decode(const std::uint8_t *data, std::size_t size);

// Just the request id of a response, for routing without a full decode; nullopt when the
// bytes are not a well-formed message.
std::optional<std::int32_t> peekRequestId(const std::uint8_t *data, std::size_t size);

const char *decodeErrorName(DecodeError error);

} // namespace kv::snmp
