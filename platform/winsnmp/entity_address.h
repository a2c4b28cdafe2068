// What an entity string names: an agent's address, port, policy time-out, retry count and
// SNMP version, parsed from the two forms the library takes.
//
// Database form (value of an "Entities" entry): address[,port[,timeout[,retries[,version]]]]
// with address a dotted IPv4 address or a host name, port 1 to 65535 (default 161 for
// requests, 162 for traps), timeout in hundredths of a second (default 500), retries the
// retransmissions at that interval (default 0), version "v1" (default), "v2c" or "v3". Fields are
// trimmed of blanks; an empty field takes its default.
//
// Address form (untranslated modes, and a name the database does not list): a.b.c.d or
// a.b.c.d:port.
#pragma once

#include "common/winsnmp.h"
#include "platform/winsnmp/ber.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kv::winsnmp {

constexpr std::uint16_t kRequestPort = 161;
constexpr std::uint16_t kTrapPort = 162;
constexpr smiTIMETICKS kDefaultTimeout = 500;
// Retransmissions beyond this many only add traffic toward an agent that does not answer.
constexpr smiUINT32 kMaxRetries = 10;

struct EntitySpec {
    std::string address;                // dotted IPv4
    std::optional<std::uint16_t> port;  // only when given
    smiTIMETICKS timeout = kDefaultTimeout;
    smiUINT32 retries = 0;
    snmp::Version version = snmp::Version::V1;
};

// True for a strict dotted-decimal IPv4 address (four numbers 0 to 255).
bool isDottedAddress(const std::string &text);

// nullopt when a field is malformed or the host name does not resolve to an IPv4 address.
std::optional<EntitySpec> parseEntityEntry(const std::string &value);

// nullopt unless the text is a.b.c.d or a.b.c.d:port.
std::optional<EntitySpec> parseAddressText(const std::string &text, snmp::Version version);

// "a.b.c.d", or "a.b.c.d:port" when a port was given.
std::string addressText(const EntitySpec &spec);

} // namespace kv::winsnmp
