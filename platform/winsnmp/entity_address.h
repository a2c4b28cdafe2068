// What an entity string names: an agent's address, port, policy time-out, retry count and
// SNMP version, parsed from the two forms the library takes.
//
// Database form (value of an "Entities" entry): read by database/entity_entry.h, the one
// reading of it that the database editor shares.
//
// Address form (untranslated modes, and a name the database does not list): a.b.c.d,
// a.b.c.d:port, a bare IPv6 address (no port: its colons leave none to tell), [v6] or [v6]:port;
// in untranslated modes also a host name or host:port.
//
// Address text (database/address_text.h): an IPv4 address is written dotted exactly as given, an
// IPv6 one in the form of RFC 5952, its zone after "%". A host name is kept as it was given and
// resolved to either family only when a request is sent (see resolveHostName).
#pragma once

#include "common/winsnmp.h"
#include "database/entity_entry.h"
#include "platform/winsnmp/ber.h"

#include <array>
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
using kv::database::ipAddressText;
using kv::database::isDottedAddress;
using kv::database::isHostName;
using kv::database::isIpAddress;
using kv::database::isIpv6Address;

// The address of a literal, or of an IPv4-mapped IPv6 address (::ffff:a.b.c.d) its IPv4
// address: the address a peer is compared by, whichever socket family it came through.
std::string unmappedAddress(const std::string &address);

// An address in the binary form the hub's frames carry: family 4 (the first 4 bytes used) or 6,
// and an IPv6 zone as its interface index (0: none).
struct IpBytes {
    std::uint8_t family = 0;
    std::array<std::uint8_t, 16> bytes{};
    std::uint32_t scope = 0;
};
std::optional<IpBytes> ipBytes(const std::string &address); // nullopt unless address text
std::optional<std::string> ipBytesText(const IpBytes &address); // nullopt for an unknown family

// The address as a reply from it is named: what the hub's frames give back for it (IPv4 parts
// without leading zeros, an IPv4-mapped IPv6 address as its IPv4 address).
std::string wireAddress(const std::string &address);

// How a log line or a status text names a peer: a.b.c.d:port, or [v6]:port.
std::string peerText(const std::string &address, std::uint16_t port);

// The first address the system's address selection gives for a host name, of either family (or
// IPv4 only), as address text; nullopt when it resolves to none.
std::optional<std::string> resolveHostName(const std::string &name, bool ipv4Only = false);

// nullopt when a field is malformed (a host name is not resolved here).
std::optional<EntitySpec> parseEntityEntry(const std::string &value);

// nullopt unless the text is one of the address forms above (host names only when allowed).
std::optional<EntitySpec> parseAddressText(const std::string &text, snmp::Version version, bool hostNames = false);

// An EntitySpec's address as text: "a.b.c.d", "v6", "name", or with the port when one was given
// "a.b.c.d:port", "[v6]:port", "name:port".
std::string addressText(const EntitySpec &spec);

} // namespace kv::winsnmp
