// Fuzz entry point of the entity entry parser: any "Entities" value and any address text must
// parse or be refused without a fault, and what parses must read back as the same address and
// port. Only numeric hosts reach the database-form parser, so the fuzzer never looks a name up.
#include "platform/winsnmp/entity_address.h"

#include <cstdlib>
#include <string>

using namespace kv::winsnmp;

namespace {

std::string firstFieldTrimmed(const std::string &value)
{
    std::string field = value.substr(0, value.find(','));
    const auto first = field.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return field.substr(first, field.find_last_not_of(" \t") - first + 1);
}

void checkReadsBack(const EntitySpec &spec, kv::snmp::Version version)
{
    if (!isDottedAddress(spec.address))
        std::abort();
    const auto again = parseAddressText(addressText(spec), version);
    if (!again || again->address != spec.address || again->port != spec.port)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);

    if (const auto spec = parseAddressText(text, kv::snmp::Version::V2c)) {
        if (spec->version != kv::snmp::Version::V2c)
            std::abort();
        checkReadsBack(*spec, spec->version);
    }

    const std::string host = firstFieldTrimmed(text);
    if (!host.empty() && !isDottedAddress(host))
        return 0; // a host name: resolving it is no part of parsing
    if (const auto spec = parseEntityEntry(text)) {
        if (spec->port && *spec->port == 0)
            std::abort();
        checkReadsBack(*spec, spec->version);
    }
    return 0;
}
