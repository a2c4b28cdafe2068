// Processing of SNMPv3 messages under the User-based Security Model: a user's keys localized to
// one engine, an outgoing message protected at the user's level (digest, encryption), an
// incoming one checked and opened with the keys of the user it names, and what a Report PDU
// says went wrong. Keys live in memory only; nothing here logs or keeps a passphrase.
#pragma once

#include "database/user_entry.h"
#include "platform/winsnmp/usm_crypto.h"
#include "platform/winsnmp/v3_message.h"

#include <optional>
#include <string>

namespace kv::snmp::usm {

// A user with its keys localized to one engine, set in the digest and the cipher once.
struct LocalizedUser {
    Octets userName;
    AuthProtocol auth = AuthProtocol::None;
    PrivProtocol priv = PrivProtocol::None;
    Authenticator authenticator;
    PrivacyCipher cipher;

    // The flags of its security level (without reportable).
    std::uint8_t levelFlags() const
    {
        return static_cast<std::uint8_t>((auth != AuthProtocol::None ? v3::kFlagAuth : 0) |
                                         (priv != PrivProtocol::None ? v3::kFlagPriv : 0));
    }
};

// A user with its master keys (Ku, the costly part: one megabyte digested per passphrase), made
// once per entry; the passphrases are not kept. nullopt, with the reason in words, when an
// algorithm cannot be had from libcrypto.
struct UserKeys {
    Octets userName;
    AuthProtocol auth = AuthProtocol::None;
    PrivProtocol priv = PrivProtocol::None;
    Octets authMaster;
    Octets privMaster;
};
std::optional<UserKeys> userKeys(const database::UserEntry &user, std::string &reason);
// The user's keys localized to the engine (one digest each).
std::optional<LocalizedUser> localize(const UserKeys &user, Bytes engineId, std::string &reason);

// What goes out: the message with its scoped PDU; it is encrypted and digested here at the
// user's level (null user: noAuthNoPriv, as for discovery). `salt` is the sender's counter.
// Empty when the message cannot be encoded or a cipher fails.
Octets protect(v3::Message message, const v3::ScopedPdu &scoped, const LocalizedUser *user, std::uint64_t salt);

enum class Check {
    Ok,
    WrongUser,       // the message names another user than the one whose keys were given
    NoKeys,          // authenticated or encrypted, but the user has no such keys
    WrongDigest,
    DecryptionError,
};

// Checks the digest and decrypts as the message's flags say, with the user's keys (null: no
// keys, fine only for a message without authentication). `data` is the whole message that
// `decoded` came from. On Ok the scoped PDU is filled.
Check unprotect(const v3::Decoded &decoded, const std::uint8_t *data, std::size_t size, const LocalizedUser *user,
                v3::ScopedPdu &scoped);

// What a Report PDU names as the cause, by the counter in its first binding.
enum class ReportCause {
    UnsupportedSecurityLevel,
    NotInTimeWindow,
    UnknownUserName,
    UnknownEngineId,
    WrongDigest,
    DecryptionError,
    UnknownContext,
    Other,
};
ReportCause reportCause(const Pdu &report);

} // namespace kv::snmp::usm
