#include "database/user_entry.h"

#include "database/value_fields.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace kv::database {

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    // The sizes must be compared first, as this form of std::equal reads as many characters from b
    // as a holds. The unsigned char parameters keep negative values from tolower, for which it is
    // undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

template <typename Protocol>
struct Named {
    const char *name;
    Protocol protocol;
};

// The kit's own spelling of each protocol first, then those of agents' createUser lines and
// the common tools' options.
constexpr std::array<Named<AuthProtocol>, 12> kAuthNames = {{
    {.name = "MD5", .protocol = AuthProtocol::Md5},
    {.name = "SHA", .protocol = AuthProtocol::Sha1},
    {.name = "SHA-224", .protocol = AuthProtocol::Sha224},
    {.name = "SHA-256", .protocol = AuthProtocol::Sha256},
    {.name = "SHA-384", .protocol = AuthProtocol::Sha384},
    {.name = "SHA-512", .protocol = AuthProtocol::Sha512},
    {.name = "SHA1", .protocol = AuthProtocol::Sha1},
    {.name = "SHA-1", .protocol = AuthProtocol::Sha1},
    {.name = "SHA224", .protocol = AuthProtocol::Sha224},
    {.name = "SHA256", .protocol = AuthProtocol::Sha256},
    {.name = "SHA384", .protocol = AuthProtocol::Sha384},
    {.name = "SHA512", .protocol = AuthProtocol::Sha512},
}};

constexpr std::array<Named<PrivProtocol>, 8> kPrivNames = {{
    {.name = "DES", .protocol = PrivProtocol::Des},
    {.name = "AES", .protocol = PrivProtocol::Aes128},
    {.name = "AES-192", .protocol = PrivProtocol::Aes192},
    {.name = "AES-256", .protocol = PrivProtocol::Aes256},
    {.name = "AES128", .protocol = PrivProtocol::Aes128},
    {.name = "AES-128", .protocol = PrivProtocol::Aes128},
    {.name = "AES192", .protocol = PrivProtocol::Aes192},
    {.name = "AES256", .protocol = PrivProtocol::Aes256},
}};

template <typename Protocol, std::size_t N>
std::optional<Protocol> lookUp(const std::array<Named<Protocol>, N> &names, std::string_view name)
{
    for (const auto &entry : names)
        if (sameName(entry.name, name))
            return entry.protocol;
    return std::nullopt;
}

template <typename Protocol, std::size_t N>
const char *nameOf(const std::array<Named<Protocol>, N> &names, Protocol protocol)
{
    for (const auto &entry : names)
        if (entry.protocol == protocol)
            return entry.name;
    // None stands in neither table and ends here. The word is for output only: lookUp does not
    // know it, so an entry that spells out "none" is refused as unknown.
    return "none";
}

// Field positions of the value.
enum Field { kName, kAuthProtocol, kAuthPassphrase, kPrivProtocol, kPrivPassphrase, kFieldCount };

constexpr std::string_view kEnginePrefix = "engine=";
constexpr std::size_t kMinEngineId = 5;
constexpr std::size_t kMaxEngineId = 32;

constexpr char kHiddenPassphrase[] = "********";

} // namespace

std::optional<std::vector<std::uint8_t>> parseEngineId(std::string_view text)
{
    if (text.size() < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X') || text.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 2; i < text.size(); i += 2) {
        const auto nibble = [](char c) -> int {
            const unsigned char u = static_cast<unsigned char>(c);
            return std::isxdigit(u) ? (std::isdigit(u) ? u - '0' : std::tolower(u) - 'a' + 10) : -1;
        };
        const int high = nibble(text[i]), low = nibble(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    if (bytes.size() < kMinEngineId || bytes.size() > kMaxEngineId)
        return std::nullopt;
    return bytes;
}

std::string engineIdText(const std::vector<std::uint8_t> &engineId)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "0x";
    for (const std::uint8_t byte : engineId) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

std::string withPassphrasesHidden(std::string_view value)
{
    std::string shown;
    std::size_t start = 0;
    for (int field = 0;; ++field) {
        const auto comma = value.find(',', start);
        const std::string_view text = value.substr(start, comma == std::string_view::npos ? comma : comma - start);
        const bool passphrase = field == kAuthPassphrase || field == kPrivPassphrase;
        shown += passphrase && !trimmedField(text).empty() ? std::string_view(kHiddenPassphrase) : text;
        if (comma == std::string_view::npos)
            return shown;
        shown += ',';
        start = comma + 1;
    }
}

std::optional<AuthProtocol> authProtocolNamed(std::string_view name) { return lookUp(kAuthNames, name); }
std::optional<PrivProtocol> privProtocolNamed(std::string_view name) { return lookUp(kPrivNames, name); }
const char *authProtocolName(AuthProtocol protocol) { return nameOf(kAuthNames, protocol); }
const char *privProtocolName(PrivProtocol protocol) { return nameOf(kPrivNames, protocol); }

std::variant<UserEntry, std::string> parseUserEntry(std::string_view value)
{
    std::vector<std::string> fields = splitAtEveryComma(value);
    std::vector<std::uint8_t> engineId;
    if (fields.size() == kFieldCount + 1 && fields.back().size() >= kEnginePrefix.size() &&
        sameName(std::string_view(fields.back()).substr(0, kEnginePrefix.size()), kEnginePrefix)) {
        const auto octets = parseEngineId(std::string_view(fields.back()).substr(kEnginePrefix.size()));
        if (!octets)
            return std::string("the engine ID is not 0x and 5 to 32 bytes in hex");
        engineId = *octets;
        fields.pop_back();
    }
    if (fields.size() > kFieldCount)
        return std::string("more than five fields (a passphrase may not hold a comma)");
    // Fields left out from the right and empty ones at the end are the same.
    while (fields.size() > 1 && fields.back().empty())
        fields.pop_back();
    fields.resize(kFieldCount);

    UserEntry user;
    user.engineId = std::move(engineId);
    user.securityName = fields[kName];
    if (user.securityName.empty())
        return std::string("no security name");
    if (user.securityName.size() > kMaxSecurityName)
        return std::string("the security name is longer than 32 characters");

    if (fields[kAuthProtocol].empty()) {
        if (!fields[kPrivProtocol].empty())
            return std::string("privacy without authentication");
        if (!fields[kAuthPassphrase].empty() || !fields[kPrivPassphrase].empty())
            return std::string("a passphrase without its protocol");
        return user;
    }
    const auto auth = authProtocolNamed(fields[kAuthProtocol]);
    if (!auth)
        return "unknown authentication protocol \"" + fields[kAuthProtocol] +
               "\" (MD5, SHA, SHA-224, SHA-256, SHA-384 or SHA-512, also written SHA1, SHA256 and so on)";
    if (fields[kAuthPassphrase].size() < kMinPassphrase)
        return std::string("the authentication passphrase is shorter than 8 characters");
    user.auth = *auth;
    user.authPassphrase = fields[kAuthPassphrase];

    if (fields[kPrivProtocol].empty()) {
        if (!fields[kPrivPassphrase].empty())
            return std::string("a privacy passphrase without its protocol");
        return user;
    }
    const auto priv = privProtocolNamed(fields[kPrivProtocol]);
    if (!priv)
        return "unknown privacy protocol \"" + fields[kPrivProtocol] + "\" (DES, AES, AES-192 or AES-256, also written AES128, AES-128, AES192, AES256)";
    if (fields[kPrivPassphrase].size() < kMinPassphrase)
        return std::string("the privacy passphrase is shorter than 8 characters");
    user.priv = *priv;
    user.privPassphrase = fields[kPrivPassphrase];
    return user;
}

} // namespace kv::database
