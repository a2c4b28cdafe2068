// The User-based Security Model's cryptography, all of it from OpenSSL's libcrypto: turning a
// passphrase into a key and localizing it to an engine (password-to-key of the USM, for every
// authentication protocol), the truncated HMAC of a message, and the privacy ciphers (DES-CBC,
// AES-CFB with 128, 192 and 256-bit keys). The algorithms are fetched from a library context of
// the kit's own with the default and legacy providers loaded, as DES lives in the legacy one.
#pragma once

#include "database/user_entry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::snmp::usm {

using database::AuthProtocol;
using database::PrivProtocol;
using Octets = std::vector<std::uint8_t>;
using Bytes = std::span<const std::uint8_t>;

// The digest's full length, which is the localized key's length.
std::size_t digestLength(AuthProtocol protocol);
// The length of the authentication parameters: the HMAC truncated (12 for MD5 and SHA, 16, 24,
// 32 and 48 for SHA-224 to SHA-512).
std::size_t macLength(AuthProtocol protocol);
// Whether the algorithm can be had from libcrypto here (DES needs the legacy provider).
bool available(AuthProtocol protocol);
bool available(PrivProtocol protocol);

// Ku: the digest of the passphrase repeated over one megabyte. Empty if libcrypto fails.
Octets passwordToKey(AuthProtocol protocol, std::string_view passphrase);
// Kul: the digest of Ku, the engine ID and Ku again.
Octets localizeKey(AuthProtocol protocol, Bytes masterKey, Bytes engineId);
// What the cipher takes from a localized privacy key: DES its first 16 bytes (key and pre-IV),
// AES its first 16, 24 or 32 bytes, a key shorter than that extended by appending the digest of
// everything so far until it is long enough. Empty when the key cannot be had.
Octets cipherKey(AuthProtocol protocol, PrivProtocol privacy, Bytes localizedKey);

// A SHA-256 digest of a text that holds secrets (a "Users" value), so that a cache can be keyed
// by it without keeping the text.
Octets fingerprint(std::string_view text);

// The HMAC of the whole message under the localized authentication key, truncated to
// macLength(); empty if libcrypto fails.
Octets authenticate(AuthProtocol protocol, Bytes key, Bytes message);

// A number from libcrypto's random generator: where a sender's salt counter starts, so that no
// two runs encrypt under the same IV.
std::uint64_t randomSaltStart();

// Encrypts a scoped PDU. `salt` is the caller's counter for this message (its low 32 bits for
// DES); `privParameters` receives what the message must carry to decrypt it. nullopt if the
// cipher cannot be had.
std::optional<Octets> encrypt(PrivProtocol privacy, Bytes key, std::int32_t boots, std::int32_t time,
                              std::uint64_t salt, Bytes plaintext, Octets &privParameters);
// nullopt when the parameters or the length do not fit the cipher, or the cipher fails.
std::optional<Octets> decrypt(PrivProtocol privacy, Bytes key, std::int32_t boots, std::int32_t time,
                              Bytes privParameters, Bytes ciphertext);

} // namespace kv::snmp::usm
