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
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

template <typename Protocol>
struct Named {
    const char *name;
    Protocol protocol;
};

constexpr std::array<Named<AuthProtocol>, 6> kAuthNames = {{
    {.name = "MD5", .protocol = AuthProtocol::Md5},
    {.name = "SHA", .protocol = AuthProtocol::Sha1},
    {.name = "SHA-224", .protocol = AuthProtocol::Sha224},
    {.name = "SHA-256", .protocol = AuthProtocol::Sha256},
    {.name = "SHA-384", .protocol = AuthProtocol::Sha384},
    {.name = "SHA-512", .protocol = AuthProtocol::Sha512},
}};

constexpr std::array<Named<PrivProtocol>, 4> kPrivNames = {{
    {.name = "DES", .protocol = PrivProtocol::Des},
    {.name = "AES", .protocol = PrivProtocol::Aes128},
    {.name = "AES-192", .protocol = PrivProtocol::Aes192},
    {.name = "AES-256", .protocol = PrivProtocol::Aes256},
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
    return "none";
}

// Field positions of the value.
enum Field { kName, kAuthProtocol, kAuthPassphrase, kPrivProtocol, kPrivPassphrase, kFieldCount };

constexpr char kHiddenPassphrase[] = "********";

} // namespace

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
    if (fields.size() > kFieldCount)
        return std::string("more than five fields (a passphrase may not hold a comma)");
    // Fields left out from the right and empty ones at the end are the same.
    while (fields.size() > 1 && fields.back().empty())
        fields.pop_back();
    fields.resize(kFieldCount);

    UserEntry user;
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
               "\" (MD5, SHA, SHA-224, SHA-256, SHA-384 or SHA-512)";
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
        return "unknown privacy protocol \"" + fields[kPrivProtocol] + "\" (DES, AES, AES-192 or AES-256)";
    if (fields[kPrivPassphrase].size() < kMinPassphrase)
        return std::string("the privacy passphrase is shorter than 8 characters");
    user.priv = *priv;
    user.privPassphrase = fields[kPrivPassphrase];
    return user;
}

} // namespace kv::database
