/*
 * Secures and checks SNMPv3 messages under the User-based Security Model. Keys are made in two
 * stages: userKeys turns passphrases into master keys that belong to no engine, and localize binds
 * them to one engine ID. The resulting LocalizedUser then serves protect, which encrypts before it
 * computes the digest, and unprotect, which verifies the digest before it decrypts. reportCause
 * stands apart and reads why a peer refused a message from the counter its report names. Failures
 * come back as empty results or as a Check value.
 */
#include "platform/winsnmp/usm.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>

namespace kv::snmp::usm {

namespace {

// A counter's instance: its arm under usmStats (1.3.6.1.6.3.15.1.1) or under the target MIB's
// objects (1.3.6.1.6.3.12.1), then 0.
struct CounterCause {
    bool usmStats;
    std::uint32_t arm;
    ReportCause cause;
};

constexpr std::array<CounterCause, 8> kCounters = {{
    {.usmStats = true, .arm = 1, .cause = ReportCause::UnsupportedSecurityLevel},
    {.usmStats = true, .arm = 2, .cause = ReportCause::NotInTimeWindow},
    {.usmStats = true, .arm = 3, .cause = ReportCause::UnknownUserName},
    {.usmStats = true, .arm = 4, .cause = ReportCause::UnknownEngineId},
    {.usmStats = true, .arm = 5, .cause = ReportCause::WrongDigest},
    {.usmStats = true, .arm = 6, .cause = ReportCause::DecryptionError},
    {.usmStats = false, .arm = 4, .cause = ReportCause::UnknownContext}, // snmpUnavailableContexts
    {.usmStats = false, .arm = 5, .cause = ReportCause::UnknownContext}, // snmpUnknownContexts
}};

// The whole name has to match. Arm 2 under usmStats gives 1.3.6.1.6.3.15.1.1.2.0; arm 5 under the
// target objects gives 1.3.6.1.6.3.12.1.5.0.
bool matches(const std::vector<std::uint32_t> &name, const CounterCause &counter)
{
    std::vector<std::uint32_t> expected = counter.usmStats ? std::vector<std::uint32_t>{1, 3, 6, 1, 6, 3, 15, 1, 1}
                                                           : std::vector<std::uint32_t>{1, 3, 6, 1, 6, 3, 12, 1};
    expected.push_back(counter.arm);
    expected.push_back(0);
    return name == expected;
}

} // namespace

std::optional<UserKeys> userKeys(const database::UserEntry &user, std::string &reason)
{
    UserKeys keys;
    keys.userName.assign(user.securityName.begin(), user.securityName.end());
    keys.auth = user.auth;
    keys.priv = user.priv;
    // Without authentication there are no keys to make: the privacy key too is derived with the
    // authentication digest.
    if (user.auth == AuthProtocol::None)
        return keys;
    if (!available(user.auth)) {
        reason = std::string("the digest ") + database::authProtocolName(user.auth) + " cannot be had from libcrypto";
        return std::nullopt;
    }
    if (user.priv != PrivProtocol::None && !available(user.priv)) {
        reason = std::string("the cipher ") + database::privProtocolName(user.priv) +
                 " cannot be had from libcrypto" +
                 (user.priv == PrivProtocol::Des ? " (DES needs OpenSSL's legacy provider, which is missing)" : "");
        return std::nullopt;
    }
    keys.authMaster = passwordToKey(user.auth, user.authPassphrase);
    if (user.priv != PrivProtocol::None)
        keys.privMaster = passwordToKey(user.auth, user.privPassphrase);
    if (keys.authMaster.empty() || (user.priv != PrivProtocol::None && keys.privMaster.empty())) {
        reason = "libcrypto failed to make the keys";
        return std::nullopt;
    }
    return keys;
}

// The master keys stay as they are, so one UserKeys can be localized for many engines; keys made
// for one engine ID do not fit another.
std::optional<LocalizedUser> localize(const UserKeys &user, Bytes engineId, std::string &reason)
{
    LocalizedUser localized;
    localized.userName = user.userName;
    localized.auth = user.auth;
    localized.priv = user.priv;
    if (user.auth == AuthProtocol::None)
        return localized;
    localized.authenticator = Authenticator(user.auth, localizeKey(user.auth, user.authMaster, engineId));
    if (user.priv != PrivProtocol::None)
        localized.cipher =
            PrivacyCipher(user.priv, cipherKey(user.auth, user.priv, localizeKey(user.auth, user.privMaster, engineId)));
    if (!localized.authenticator || (user.priv != PrivProtocol::None && !localized.cipher)) {
        reason = "libcrypto failed to localize the keys";
        return std::nullopt;
    }
    return localized;
}

// message is a copy, so the caller's stays unchanged. A null user gives level 0, a message in the
// clear without a digest; an empty result means failure.
Octets protect(v3::Message message, const v3::ScopedPdu &scoped, const LocalizedUser *user, std::uint64_t salt)
{
    const std::uint8_t level = user ? user->levelFlags() : 0;
    message.flags = static_cast<std::uint8_t>((message.flags & ~(v3::kFlagAuth | v3::kFlagPriv)) | level);
    message.security.userName = user ? user->userName : Octets{};
    message.security.authParameters.clear();
    message.security.privParameters.clear();
    if (level & v3::kFlagPriv) {
        const Octets plaintext = v3::encodeScopedPdu(scoped);
        if (plaintext.empty())
            return {};
        // encrypt also fills privParameters, which the receiver needs to decrypt, so it has to run
        // before the message is encoded.
        auto encrypted = user->cipher.encrypt(message.security.boots, message.security.time, salt, plaintext,
                                              message.security.privParameters);
        if (!encrypted)
            return {};
        message.encrypted = std::move(*encrypted);
        message.scoped.reset();
    } else {
        message.scoped = scoped;
        message.encrypted.clear();
    }
    if (!(level & v3::kFlagAuth))
        return v3::encode(message);

    // The digest covers the whole message with its authentication parameters zeroed, then
    // takes their place.
    const std::size_t macSize = user->authenticator.macLength();
    // The zeros reserve the digest's exact length, so writing it in place later moves nothing and
    // changes no encoded length.
    message.security.authParameters.assign(macSize, 0);
    std::size_t authOffset = 0;
    Octets bytes = v3::encode(message, &authOffset);
    if (bytes.empty() || !user->authenticator.digest({bytes}, std::span(bytes).subspan(authOffset, macSize)))
        return {};
    return bytes;
}

// data must be the bytes that decoded came from, as authOffset points into them. Ok for an
// unauthenticated message means only that its PDU was copied out; no key was consulted.
Check unprotect(const v3::Decoded &decoded, const std::uint8_t *data, std::size_t size, const LocalizedUser *user,
                v3::ScopedPdu &scoped)
{
    const v3::Message &message = *decoded.message;
    if ((message.flags & v3::kFlagAuth) == 0) {
        scoped = *message.scoped;
        return Check::Ok;
    }
    if (!user)
        return Check::NoKeys;
    if (user->userName != message.security.userName)
        return Check::WrongUser;
    if (user->auth == AuthProtocol::None || ((message.flags & v3::kFlagPriv) && user->priv == PrivProtocol::None))
        return Check::NoKeys;

    // The digest is of the message with its authentication parameters zeroed.
    const Octets &received = message.security.authParameters;
    const std::size_t macSize = user->authenticator.macLength();
    // The length test comes first: the comparison below reads macSize octets of received, and the
    // slices must end within size.
    if (received.size() != macSize || decoded.authOffset + macSize > size)
        return Check::WrongDigest;
    const Bytes whole(data, size);
    const std::array<std::uint8_t, kMaxMacLength> zeros{};
    std::array<std::uint8_t, kMaxMacLength> mac{};
    // The zeros stand in for the received digest without copying the message: with 200 octets,
    // authOffset 60 and a 12-octet digest, the pieces are octets 0 to 59, 12 zeros and octets 72
    // to 199. CRYPTO_memcmp takes the same time wherever the first difference lies.
    if (!user->authenticator.digest({whole.first(decoded.authOffset), Bytes(zeros).first(macSize),
                                     whole.subspan(decoded.authOffset + macSize)},
                                    std::span(mac).first(macSize)) ||
        CRYPTO_memcmp(mac.data(), received.data(), macSize) != 0)
        return Check::WrongDigest;

    if ((message.flags & v3::kFlagPriv) == 0) {
        scoped = *message.scoped;
        return Check::Ok;
    }
    const auto plaintext = user->cipher.decrypt(message.security.boots, message.security.time,
                                                message.security.privParameters, message.encrypted);
    // DES in CBC mode pads the plaintext to 8-octet blocks, so octets may follow the PDU; the
    // decoder is told when that applies.
    if (!plaintext || v3::decodeScopedPdu(plaintext->data(), plaintext->size(), user->priv == PrivProtocol::Des,
                                          scoped) != DecodeError::None)
        return Check::DecryptionError;
    return Check::Ok;
}

ReportCause reportCause(const Pdu &report)
{
    // Only the first binding is looked at, and its value plays no part: the name alone tells the
    // cause.
    if (report.bindings.empty())
        return ReportCause::Other;
    for (const CounterCause &counter : kCounters)
        if (matches(report.bindings.front().name, counter))
            return counter.cause;
    return ReportCause::Other;
}

} // namespace kv::snmp::usm
