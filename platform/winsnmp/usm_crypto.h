// The User-based Security Model's cryptography, all of it from OpenSSL's libcrypto: turning a
// passphrase into a key and localizing it to an engine (password-to-key of the USM, for every
// authentication protocol), the truncated HMAC of a message, and the privacy ciphers (DES-CBC,
// AES-CFB with 128, 192 and 256-bit keys). The algorithms are fetched from a library context of
// the kit's own with the default and legacy providers loaded, as DES lives in the legacy one.
#pragma once

#include "database/user_entry.h"

#include <openssl/types.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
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
// The longest authentication parameters (SHA-512's).
inline constexpr std::size_t kMaxMacLength = 48;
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

// The HMAC of messages under one localized authentication key, truncated to macLength(). The
// key is set once; each message's digest starts again from that keyed state, so a message costs
// no fetch, allocation or key schedule. Copies share the state: the library runs on one thread.
class Authenticator {
public:
    Authenticator() = default;
    // An empty authenticator (false) when the digest cannot be had or libcrypto fails.
    Authenticator(AuthProtocol protocol, Bytes key);
    explicit operator bool() const { return context_ != nullptr; }

    // The length of the authentication parameters: the HMAC truncated (12 for MD5 and SHA, 16,
    // 24, 32 and 48 for SHA-224 to SHA-512).
    std::size_t macLength() const { return macLength_; }
    // Writes the digest of the parts, one after the other, to `mac` (macLength() bytes); false
    // if libcrypto fails or `mac` has another length.
    bool digest(std::initializer_list<Bytes> parts, std::span<std::uint8_t> mac) const;

private:
    std::size_t macLength_ = 0;
    std::shared_ptr<EVP_MAC_CTX> context_;
};

// A number from libcrypto's random generator: where a sender's salt counter starts, so that no
// two runs encrypt under the same IV.
std::uint64_t randomSaltStart();

// The privacy cipher under one key (as cipherKey() gives it), keyed once for encrypting and once
// for decrypting; each message sets only its IV. Copies share the state, as the authenticator's.
class PrivacyCipher {
public:
    PrivacyCipher() = default;
    // An empty cipher (false) when the key does not fit or the cipher cannot be had.
    PrivacyCipher(PrivProtocol privacy, Bytes key);
    explicit operator bool() const { return encryptor_ && decryptor_; }

    // Encrypts a scoped PDU. `salt` is the caller's counter for this message (its low 32 bits for
    // DES); `privParameters` receives what the message must carry to decrypt it. nullopt if the
    // cipher fails.
    std::optional<Octets> encrypt(std::int32_t boots, std::int32_t time, std::uint64_t salt, Bytes plaintext,
                                  Octets &privParameters) const;
    // nullopt when the parameters or the length do not fit the cipher, or the cipher fails.
    std::optional<Octets> decrypt(std::int32_t boots, std::int32_t time, Bytes privParameters,
                                  Bytes ciphertext) const;

private:
    PrivProtocol privacy_ = PrivProtocol::None;
    std::array<std::uint8_t, 8> desPreIv_{}; // DES: the key's bytes 8 to 15
    std::shared_ptr<EVP_CIPHER_CTX> encryptor_;
    std::shared_ptr<EVP_CIPHER_CTX> decryptor_;
};

} // namespace kv::snmp::usm
