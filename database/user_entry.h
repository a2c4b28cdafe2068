// The value of a "Users" entry (SNMPv3): securityName,authProtocol,authPassphrase,privProtocol,
// privPassphrase, the last four optional from the right. The entry is named after a "Contexts"
// entry; without an authentication protocol the user is noAuthNoPriv, without a privacy
// protocol authNoPriv. Fields are split at every comma and trimmed of blanks; protocol names
// are compared without regard to case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kv::database {

enum class AuthProtocol { None, Md5, Sha1, Sha224, Sha256, Sha384, Sha512 };
// Aes128 is AES-128 in CFB mode; Aes192 and Aes256 extend a short localized key by hashing it
// again (the extension the common agents use for these names).
enum class PrivProtocol { None, Des, Aes128, Aes192, Aes256 };

inline constexpr std::size_t kMaxSecurityName = 32;
inline constexpr std::size_t kMinPassphrase = 8;

struct UserEntry {
    std::string securityName;
    AuthProtocol auth = AuthProtocol::None;
    std::string authPassphrase;
    PrivProtocol priv = PrivProtocol::None;
    std::string privPassphrase;
};

// The user, or what is wrong with the value in words (which never quote a passphrase).
std::variant<UserEntry, std::string> parseUserEntry(std::string_view value);

// The value as a list of entries shows it: each passphrase given written as "********", every
// other field and comma as it stands.
std::string withPassphrasesHidden(std::string_view value);

// Protocol names as an entry spells them ("SHA-256", "AES"); nullopt for an unknown name.
std::optional<AuthProtocol> authProtocolNamed(std::string_view name);
std::optional<PrivProtocol> privProtocolNamed(std::string_view name);
const char *authProtocolName(AuthProtocol protocol);
const char *privProtocolName(PrivProtocol protocol);

} // namespace kv::database
