// Reading an "Entities" value field by field, each refusal with its field and reason.
#include "database/entity_entry.h"

#include "database/profile_number.h"
#include "database/value_fields.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace kv::database {

namespace {

constexpr std::size_t kFieldCount = 5;

EntityEntryProblem notANumber(const char *field, const std::string &text, unsigned long long low,
                              unsigned long long high)
{
    return {.field = field,
            .reason = "\"" + text + "\" is no number from " + std::to_string(low) + " to " + std::to_string(high)};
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

std::optional<std::string> entityAddress(const std::string &field)
{
    if (field.empty())
        return std::nullopt;
    if (isDottedAddress(field))
        return field;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(field.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    char text[INET_ADDRSTRLEN] = {};
    const auto *address = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
    inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    return std::string(text);
}

std::variant<EntitySpec, EntityEntryProblem> readEntityEntry(std::string_view value)
{
    auto fields = splitAtEveryComma(value);
    if (fields.size() > kFieldCount)
        return EntityEntryProblem{.field = "value",
                                  .reason = "more than five fields (address, port, timeout, retries, version)"};
    fields.resize(kFieldCount);
    const std::string &address = fields[0], &port = fields[1], &timeout = fields[2], &retries = fields[3],
                      &version = fields[4];

    EntitySpec spec;
    if (address.empty())
        return EntityEntryProblem{.field = "address", .reason = "none is given"};
    const auto resolved = entityAddress(address);
    if (!resolved)
        return EntityEntryProblem{.field = "address",
                                  .reason = "\"" + address + "\" is no IPv4 address and no host name that resolves to one"};
    spec.address = *resolved;
    if (!port.empty()) {
        const auto number = profileNumber(port, 1, 65535);
        if (!number)
            return notANumber("port", port, 1, 65535);
        spec.port = static_cast<std::uint16_t>(*number);
    }
    if (!timeout.empty()) {
        const auto number = profileNumber(timeout, 0, 0xFFFFFFFFu);
        if (!number)
            return notANumber("timeout", timeout, 0, 0xFFFFFFFFu);
        spec.timeout = static_cast<smiTIMETICKS>(*number);
    }
    if (!retries.empty()) {
        const auto number = profileNumber(retries, 0, 0xFFFFFFFFu);
        if (!number)
            return notANumber("retries", retries, 0, 0xFFFFFFFFu);
        spec.retries = static_cast<smiUINT32>(*number);
    }
    if (!version.empty()) {
        std::string name = version;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (name == "v1")
            spec.version = snmp::Version::V1;
        else if (name == "v2c")
            spec.version = snmp::Version::V2c;
        else if (name == "v3")
            spec.version = snmp::Version::V3;
        else
            return EntityEntryProblem{.field = "version", .reason = "\"" + version + "\" is none of v1, v2c and v3"};
    }
    return spec;
}

} // namespace kv::database
