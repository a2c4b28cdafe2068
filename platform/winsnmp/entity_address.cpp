#include "platform/winsnmp/entity_address.h"

#include "database/profile_number.h"

namespace kv::winsnmp {

std::optional<EntitySpec> parseEntityEntry(const std::string &value)
{
    auto read = kv::database::readEntityEntry(value);
    if (auto *spec = std::get_if<EntitySpec>(&read))
        return std::move(*spec);
    return std::nullopt;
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
        const auto port = kv::database::profileNumber(text.substr(colon + 1), 1, 65535);
        if (!port)
            return std::nullopt;
        spec.port = static_cast<std::uint16_t>(*port);
    }
    return spec;
}

std::string addressText(const EntitySpec &spec)
{
    if (spec.port)
        return spec.address + ":" + std::to_string(*spec.port);
    return spec.address;
}

} // namespace kv::winsnmp
