// The value of a "Users" entry (SNMPv3): securityName,authProtocol,authPassphrase,privProtocol,
// privPassphrase, the last four optional from the right, and an optional sixth field
// engine=0x<hex> that ties the entry to one engine. The entry is named after a "Contexts"
// entry; without an authentication protocol the user is noAuthNoPriv, without a privacy
// protocol authNoPriv. Fields are split at every comma and trimmed of blanks; protocol names
// are compared without regard to case, in the spellings of agents' createUser lines too
// ("SHA256", "AES-128").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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
    std::vector<std::uint8_t> engineId; // empty: the entry is for any engine
};

// An engine ID as an entry writes it: "0x" and 5 to 32 bytes in hex digit pairs; nullopt for
// anything else. engineIdText writes one so (lower-case digits).
std::optional<std::vector<std::uint8_t>> parseEngineId(std::string_view text);
std::string engineIdText(const std::vector<std::uint8_t> &engineId);

// The user, or what is wrong with the value in words (which never quote a passphrase).
std::variant<UserEntry, std::string> parseUserEntry(std::string_view value);

// The value as a list of entries shows it: each passphrase given written as "********", every
// other field and comma as it stands.
std::string withPassphrasesHidden(std::string_view value);

// Protocol names as an entry spells them ("SHA-256", "AES", "SHA256", "AES128"); nullopt for an
// unknown name. The names given back are the first spellings ("SHA-256", "AES").
std::optional<AuthProtocol> authProtocolNamed(std::string_view name);
std::optional<PrivProtocol> privProtocolNamed(std::string_view name);
const char *authProtocolName(AuthProtocol protocol);
const char *privProtocolName(PrivProtocol protocol);

} // namespace kv::database
