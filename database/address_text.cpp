#include "database/address_text.h"

#include <arpa/inet.h>
#include <net/if.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace kv::database {

namespace {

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

} // namespace kv::database
