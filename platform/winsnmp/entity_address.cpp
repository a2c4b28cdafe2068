#include "platform/winsnmp/entity_address.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
        fields.push_back(trimmed(value.substr(start, comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return fields;
}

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

// The address text of the field's host: an address literal (an IPv6 one also in brackets), or a
// host name kept for resolution.
std::optional<EntitySpec> addressField(const std::string &field)
{
    EntitySpec spec;
    if (field.size() > 2 && field.front() == '[' && field.back() == ']') {
        const auto literal = ipAddressText(field.substr(1, field.size() - 2));
        if (!literal || !isIpv6Address(*literal))
            return std::nullopt;
        spec.address = *literal;
        return spec;
    }
    if (const auto literal = ipAddressText(field)) {
        spec.address = *literal;
        return spec;
    }
    if (!isHostName(field))
        return std::nullopt;
    spec.address = field;
    spec.hostName = true;
    return spec;
}

bool isZone(const std::string &zone)
{
    if (zone.empty() || zone.size() >= IF_NAMESIZE)
        return false;
    // A number names an interface by its index, which this machine must have.
    if (std::all_of(zone.begin(), zone.end(), [](unsigned char c) { return std::isdigit(c); })) {
        char name[IF_NAMESIZE] = {};
        const unsigned long index = std::strtoul(zone.c_str(), nullptr, 10);
        return index != 0 && index <= UINT32_MAX && if_indextoname(static_cast<unsigned>(index), name) != nullptr;
    }
    return std::all_of(zone.begin(), zone.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '_' || c == '-'; }) &&
           if_nametoindex(zone.c_str()) != 0;
}

std::string ipv6Text(const in6_addr &address, std::uint32_t scope)
{
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &address, text, sizeof text);
    std::string result = text;
    if (scope != 0) {
        char name[IF_NAMESIZE] = {};
        result += '%';
        result += if_indextoname(scope, name) ? std::string(name) : std::to_string(scope);
    }
    return result;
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
    auto parsed = addressField(fields[0]);
    if (!parsed)
        return std::nullopt;
    EntitySpec spec = std::move(*parsed);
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

std::optional<std::string> ipAddressText(const std::string &text)
{
    if (isDottedAddress(text))
        return text;
    if (text.find(':') == std::string::npos)
        return std::nullopt;
    const auto percent = text.find('%');
    const std::string address = text.substr(0, percent);
    in6_addr parsed{};
    if (inet_pton(AF_INET6, address.c_str(), &parsed) != 1)
        return std::nullopt;
    char canonical[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &parsed, canonical, sizeof canonical);
    if (percent == std::string::npos)
        return std::string(canonical);
    const std::string zone = text.substr(percent + 1);
    if (!isZone(zone))
        return std::nullopt;
    return std::string(canonical) + "%" + zone;
}

bool isIpAddress(const std::string &text)
{
    return ipAddressText(text).has_value();
}

bool isIpv6Address(const std::string &text)
{
    return text.find(':') != std::string::npos && isIpAddress(text);
}

bool isHostName(const std::string &text)
{
    if (text.empty() || text.size() > 253)
        return false;
    std::size_t label = 0;
    bool letter = false;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '.') {
            if (label == 0 || label > 63 || text[i - 1] == '-')
                return false;
            label = 0;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (label == 0 && c == '-')
            return false;
        if (!std::isalnum(c) && c != '-')
            return false;
        letter = letter || !std::isdigit(c);
        ++label;
    }
    return letter;
}

std::string unmappedAddress(const std::string &address)
{
    static const std::string mapped = "::ffff:";
    if (address.compare(0, mapped.size(), mapped) == 0 && isDottedAddress(address.substr(mapped.size())))
        return address.substr(mapped.size());
    return address;
}

std::optional<IpBytes> ipBytes(const std::string &address)
{
    IpBytes result;
    if (isDottedAddress(address)) {
        // Each part decimal, a leading zero included, as isDottedAddress reads it.
        unsigned parts[4] = {};
        if (std::sscanf(address.c_str(), "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]) != 4)
            return std::nullopt;
        result.family = 4;
        for (int i = 0; i < 4; ++i)
            result.bytes[i] = static_cast<std::uint8_t>(parts[i]);
        return result;
    }
    if (!isIpv6Address(address))
        return std::nullopt;
    const auto percent = address.find('%');
    in6_addr in6{};
    if (inet_pton(AF_INET6, address.substr(0, percent).c_str(), &in6) != 1)
        return std::nullopt;
    result.family = 6;
    std::memcpy(result.bytes.data(), &in6, 16);
    if (percent != std::string::npos) {
        const std::string zone = address.substr(percent + 1);
        const bool numeric = std::all_of(zone.begin(), zone.end(), [](unsigned char c) { return std::isdigit(c); });
        result.scope = numeric ? static_cast<std::uint32_t>(std::strtoul(zone.c_str(), nullptr, 10))
                               : if_nametoindex(zone.c_str());
        if (result.scope == 0)
            return std::nullopt;
    }
    return result;
}

std::optional<std::string> ipBytesText(const IpBytes &address)
{
    if (address.family == 4) {
        std::string text;
        for (int i = 0; i < 4; ++i)
            text += (i ? "." : "") + std::to_string(address.bytes[i]);
        return text;
    }
    if (address.family != 6)
        return std::nullopt;
    in6_addr in6{};
    std::memcpy(&in6, address.bytes.data(), 16);
    return ipv6Text(in6, address.scope);
}

std::string wireAddress(const std::string &address)
{
    const auto bytes = ipBytes(address);
    const auto text = bytes ? ipBytesText(*bytes) : std::nullopt;
    return text ? unmappedAddress(*text) : address;
}

std::string peerText(const std::string &address, std::uint16_t port)
{
    if (address.find(':') != std::string::npos)
        return "[" + address + "]:" + std::to_string(port);
    return address + ":" + std::to_string(port);
}

std::optional<std::string> resolveHostName(const std::string &name, bool ipv4Only)
{
    addrinfo hints{};
    hints.ai_family = ipv4Only ? AF_INET : AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    std::optional<std::string> text;
    // The first answer is the one the system's address selection (RFC 6724) put first.
    for (const addrinfo *entry = found; entry && !text; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET6 && entry->ai_addrlen >= sizeof(sockaddr_in6)) {
            const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(entry->ai_addr);
            text = ipv6Text(in6->sin6_addr, in6->sin6_scope_id);
        } else if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            char dotted[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(entry->ai_addr)->sin_addr, dotted, sizeof dotted);
            text = dotted;
        }
    }
    freeaddrinfo(found);
    return text;
}

std::optional<EntitySpec> parseAddressText(const std::string &text, snmp::Version version, bool hostNames)
{
    std::optional<EntitySpec> spec;
    std::string portText;
    bool portGiven = false;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        spec = addressField(text.substr(0, close + 1));
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':')
                return std::nullopt;
            portText = text.substr(close + 2);
            portGiven = true;
        }
    } else if (std::count(text.begin(), text.end(), ':') >= 2) {
        // A bare IPv6 address: every colon is its own.
        if (const auto literal = ipAddressText(text); literal && isIpv6Address(*literal)) {
            spec.emplace();
            spec->address = *literal;
        }
    } else {
        const auto colon = text.find(':');
        const std::string host = text.substr(0, colon);
        if (isDottedAddress(host)) {
            spec.emplace();
            spec->address = host;
        } else if (hostNames && isHostName(host)) {
            spec.emplace();
            spec->address = host;
            spec->hostName = true;
        }
        if (colon != std::string::npos) {
            portText = text.substr(colon + 1);
            portGiven = true;
        }
    }
    if (!spec)
        return std::nullopt;
    spec->version = version;
    if (portGiven) {
        const auto port = parseNumber<std::uint16_t>(portText, 1, 65535);
        if (!port)
            return std::nullopt;
        spec->port = *port;
    }
    return spec;
}

std::string addressText(const EntitySpec &spec)
{
    if (!spec.port)
        return spec.address;
    if (!spec.hostName && spec.address.find(':') != std::string::npos)
        return "[" + spec.address + "]:" + std::to_string(*spec.port);
    return spec.address + ":" + std::to_string(*spec.port);
}

} // namespace kv::winsnmp
