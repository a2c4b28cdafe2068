#include "platform/winsnmp/entity_address.h"

#include "database/profile_number.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kv::winsnmp {

namespace {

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

std::optional<EntitySpec> parseEntityEntry(const std::string &value)
{
    auto read = kv::database::readEntityEntry(value);
    if (auto *spec = std::get_if<EntitySpec>(&read))
        return std::move(*spec);
    return std::nullopt;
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
        spec = kv::database::entityAddress(text.substr(0, close + 1));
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
        const auto port = kv::database::profileNumber(portText, 1, 65535);
        if (!port)
            return std::nullopt;
        spec->port = static_cast<std::uint16_t>(*port);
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
