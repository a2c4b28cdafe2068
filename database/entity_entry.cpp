// Reading an "Entities" value field by field, each refusal with its field and reason.
#include "database/entity_entry.h"

#include "database/profile_number.h"
#include "database/value_fields.h"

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

std::optional<EntitySpec> entityAddress(const std::string &field)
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

std::variant<EntitySpec, EntityEntryProblem> readEntityEntry(std::string_view value)
{
    auto fields = splitAtEveryComma(value);
    if (fields.size() > kFieldCount)
        return EntityEntryProblem{.field = "value",
                                  .reason = "more than five fields (address, port, timeout, retries, version)"};
    fields.resize(kFieldCount);
    const std::string &address = fields[0], &port = fields[1], &timeout = fields[2], &retries = fields[3],
                      &version = fields[4];

    if (address.empty())
        return EntityEntryProblem{.field = "address", .reason = "none is given"};
    auto parsed = entityAddress(address);
    if (!parsed)
        return EntityEntryProblem{.field = "address",
                                  .reason = "\"" + address + "\" is no IPv4 or IPv6 address and no host name"};
    EntitySpec spec = std::move(*parsed);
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
