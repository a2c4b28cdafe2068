// The SNMPv3 message (version 3) with the User-based Security Model's parameters: header data
// (msgID, maximum size, flags, security model), the security parameters (authoritative engine
// ID, boots and time, user name, authentication and privacy parameters) carried in an OCTET
// STRING, and the scoped PDU (context engine ID, context name, PDU), in the clear or encrypted.
// The decoder takes any bytes, as decode() does; it checks the form, not the keys (usm.h).
#pragma once

#include "platform/winsnmp/ber.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kv::snmp::v3 {

using Octets = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kFlagAuth = 0x01;
inline constexpr std::uint8_t kFlagPriv = 0x02;
inline constexpr std::uint8_t kFlagReportable = 0x04;
inline constexpr std::int32_t kUserSecurityModel = 3;
inline constexpr std::int32_t kMaxMessageSize = 65507; // what one UDP datagram holds
inline constexpr std::int32_t kMinMessageSize = 484;
inline constexpr std::size_t kMaxEngineId = 32;
inline constexpr std::size_t kMaxUserName = 32;

struct SecurityParameters {
    Octets engineId; // the authoritative engine: the agent of a request, the sender of a trap
    std::int32_t boots = 0;
    std::int32_t time = 0;
    Octets userName;
    Octets authParameters; // the truncated HMAC, zeros while it is computed
    Octets privParameters; // the salt of the encryption

    bool operator==(const SecurityParameters &) const = default;
};

struct ScopedPdu {
    Octets contextEngineId;
    Octets contextName;
    Pdu pdu;

    bool operator==(const ScopedPdu &) const = default;
};

struct Message {
    std::int32_t msgId = 0;
    std::int32_t maxSize = kMaxMessageSize;
    std::uint8_t flags = 0;
    SecurityParameters security;
    // The scoped PDU in the clear, or (with kFlagPriv) its encryption.
    std::optional<ScopedPdu> scoped;
    Octets encrypted;

    bool operator==(const Message &) const = default;
};

// The scoped PDU alone, the plaintext that privacy encrypts.
Octets encodeScopedPdu(const ScopedPdu &scoped);
// Bytes after the scoped PDU are refused unless allowPadding (a block cipher pads them on).
DecodeError decodeScopedPdu(const std::uint8_t *data, std::size_t size, bool allowPadding, ScopedPdu &scoped);

// Empty when the message cannot be encoded: a PDU the encoder refuses, an engine ID or user name
// over 32 bytes, flags with privacy but no authentication, or neither a scoped PDU nor an
// encryption. `authOffset`, when given, receives where the authentication parameters' contents
// stand in the bytes (as decode() finds it).
Octets encode(const Message &message, std::size_t *authOffset = nullptr);

struct Decoded {
    std::optional<Message> message;
    DecodeError error = DecodeError::None;
    // Where the authentication parameters' contents stand in the decoded bytes, so that a
    // digest can be computed over the message with them zeroed.
    std::size_t authOffset = 0;
};
// Refuses another version or security model, flags with privacy but no authentication, a
// msgID or maximum size out of range, an engine ID or user name over 32 bytes, and an empty
// encryption.
Decoded decode(const std::uint8_t *data, std::size_t size);

// True when the bytes start as an SNMPv3 message (version 3), for telling the versions apart
// before a full decode.
bool isVersion3(const std::uint8_t *data, std::size_t size);
// The msgID of a well-formed header, for routing a reply whose PDU may be encrypted.
std::optional<std::int32_t> peekMsgId(const std::uint8_t *data, std::size_t size);

} // namespace kv::snmp::v3
