// The display text of a value as KVWSNMPVALUETOSTR gives it: INTEGER signed decimal;
// Counter32, Gauge32, UInteger32, TimeTicks (the raw count) and Counter64 unsigned decimal;
// IpAddress and OBJECT IDENTIFIER dotted; OCTET STRING as its characters when every byte is
// printable ASCII, tab, CR or LF, else as upper-case hex byte pairs separated by one blank;
// Opaque, BITS and NSAP as hex; NULL as "NULL"; the SNMPv2 exceptions by their names.
#pragma once

#include "common/winsnmp.h"

#include <optional>
#include <string>

namespace kv::winsnmp {

// nullopt for a syntax the library does not know, or a descriptor with a null pointer and a
// nonzero length.
std::optional<std::string> valueText(const smiVALUE &value);

} // namespace kv::winsnmp
