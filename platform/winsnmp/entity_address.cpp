/*
 * Parses the two text forms of an entity into an EntitySpec and prints the address form back. A
 * database entry is split at commas, its host resolved to a dotted address and its optional fields
 * checked one by one; an address text is split at the colon and does no name lookup. Both start
 * from a default spec and overwrite what the text gives, and one malformed field rejects the whole
 * text.
 */
#include "platform/winsnmp/entity_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace kv::winsnmp {

namespace {

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> splitFields(const std::string &value)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const auto comma = value.find(',', start);
        // Without a further comma the count is larger than what remains, and substr then stops at
        // the end of the text.
        fields.push_back(trimmed(value.substr(start, comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return fields;
}

// Signs, inner blanks and trailing text are refused. The range is tested on the wide number before
// the cast, so port 65536 is rejected instead of wrapping to 0.
template <typename T>
std::optional<T> parseNumber(const std::string &text, T low, T high)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    unsigned long long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number < low || number > high)
        return std::nullopt;
    return static_cast<T>(number);
}

// A dotted address is returned as written, without a lookup. For a name, the first IPv4 result is
// taken, and the AF_INET hint is what makes the cast to sockaddr_in valid. The lookup blocks the
// caller.
std::optional<std::string> resolveHost(const std::string &host)
{
    if (isDottedAddress(host))
        return host;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    char text[INET_ADDRSTRLEN] = {};
    const auto *address = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
    inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    return std::string(text);
}

} // namespace

bool isDottedAddress(const std::string &text)
{
    // Four parts of one to three digits, each at most 255. Checked by hand, as the hub checks
    // the address of every datagram it passes on.
    int parts = 0;
    std::size_t digits = 0;
    unsigned value = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '.') {
            if (digits == 0 || value > 255)
                return false;
            ++parts;
            digits = 0;
            value = 0;
            continue;
        }
        const char c = text[i];
        // Stopping at three digits also keeps the value at 999 or less, so it cannot overflow.
        if (c < '0' || c > '9' || ++digits > 3)
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return parts == 4;
}

std::optional<EntitySpec> parseEntityEntry(const std::string &value)
{
    const auto fields = splitFields(value);
    if (fields.size() > 5 || fields[0].empty())
        return std::nullopt;
    EntitySpec spec;
    const auto address = resolveHost(fields[0]);
    if (!address)
        return std::nullopt;
    spec.address = *address;
    if (fields.size() > 1 && !fields[1].empty()) {
        const auto port = parseNumber<std::uint16_t>(fields[1], 1, 65535);
        if (!port)
            return std::nullopt;
        spec.port = *port;
    }
    if (fields.size() > 2 && !fields[2].empty()) {
        const auto timeout = parseNumber<smiTIMETICKS>(fields[2], 0, 0xFFFFFFFFu);
        if (!timeout)
            return std::nullopt;
        spec.timeout = *timeout;
    }
    if (fields.size() > 3 && !fields[3].empty()) {
        const auto retries = parseNumber<smiUINT32>(fields[3], 0, 0xFFFFFFFFu);
        if (!retries)
            return std::nullopt;
        spec.retries = *retries;
    }
    if (fields.size() > 4 && !fields[4].empty()) {
        std::string version = fields[4];
        std::transform(version.begin(), version.end(), version.begin(), [](unsigned char c) { return std::tolower(c); });
        if (version == "v1")
            spec.version = snmp::Version::V1;
        else if (version == "v2c")
            spec.version = snmp::Version::V2c;
        else if (version == "v3")
            spec.version = snmp::Version::V3;
        else
            return std::nullopt;
    }
    return spec;
}

std::optional<EntitySpec> parseAddressText(const std::string &text, snmp::Version version)
{
    EntitySpec spec;
    spec.version = version;
    const auto colon = text.find(':');
    spec.address = text.substr(0, colon);
    if (!isDottedAddress(spec.address))
        return std::nullopt;
    if (colon != std::string::npos) {
        const auto port = parseNumber<std::uint16_t>(text.substr(colon + 1), 1, 65535);
        if (!port)
            return std::nullopt;
        spec.port = *port;
    }
    return spec;
}

// Time-out, retries and version are not part of the text, so parsing it again restores just the
// address and port.
std::string addressText(const EntitySpec &spec)
{
    if (spec.port)
        return spec.address + ":" + std::to_string(*spec.port);
    return spec.address;
}

} // namespace kv::winsnmp
