// Fuzz entry point of the entity entry parser: any "Entities" value and any address text must
// parse or be refused without a fault, and what parses must read back as the same address and
// port. Parsing resolves no host name (that happens when a request is sent), so the fuzzer never
// looks a name up.
#include "platform/winsnmp/entity_address.h"

#include <cstdlib>
#include <string>

using namespace kv::winsnmp;

namespace {

void checkReadsBack(const EntitySpec &spec, kv::snmp::Version version)
{
    if (spec.hostName ? !isHostName(spec.address) : !isIpAddress(spec.address))
        std::abort();
    const auto again = parseAddressText(addressText(spec), version, true);
    if (!again || again->address != spec.address || again->hostName != spec.hostName || again->port != spec.port)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);

    for (const bool hostNames : {false, true}) {
        if (const auto spec = parseAddressText(text, kv::snmp::Version::V2c, hostNames)) {
            if (spec->version != kv::snmp::Version::V2c || (spec->hostName && !hostNames))
                std::abort();
            checkReadsBack(*spec, spec->version);
        }
    }

    if (const auto spec = parseEntityEntry(text)) {
        if (spec->port && *spec->port == 0)
            std::abort();
        checkReadsBack(*spec, spec->version);
    }
    return 0;
}
