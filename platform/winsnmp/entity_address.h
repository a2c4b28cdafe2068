// What an entity string names: an agent's address, port, policy time-out, retry count and
// SNMP version, parsed from the two forms the library takes.
//
// Database form (value of an "Entities" entry): read by database/entity_entry.h, the one
// reading of it that the database editor shares.
//
// Address form (untranslated modes, and a name the database does not list): a.b.c.d or
// a.b.c.d:port.
#pragma once

#include "common/winsnmp.h"
#include "database/entity_entry.h"
#include "platform/winsnmp/ber.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kv::winsnmp {

constexpr std::uint16_t kRequestPort = 161;
constexpr std::uint16_t kTrapPort = 162;
constexpr smiTIMETICKS kDefaultTimeout = kv::database::kDefaultEntityTimeout;
// Retransmissions beyond this many only add traffic toward an agent that does not answer.
constexpr smiUINT32 kMaxRetries = 10;

using kv::database::EntitySpec;
using kv::database::isDottedAddress;

// nullopt when a field is malformed or the host name does not resolve to an IPv4 address.
std::optional<EntitySpec> parseEntityEntry(const std::string &value);

// nullopt unless the text is a.b.c.d or a.b.c.d:port.
std::optional<EntitySpec> parseAddressText(const std::string &text, snmp::Version version);

// "a.b.c.d", or "a.b.c.d:port" when a port was given.
std::string addressText(const EntitySpec &spec);

} // namespace kv::winsnmp
