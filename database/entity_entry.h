// The value of an "Entities" entry: address[,port[,timeout[,retries[,version]]]]. address is a
// dotted IPv4 address, an IPv6 address (bare or in brackets, a zone after "%" for a link-local
// one) or a host name, kept to be resolved to either family when a request is sent (the texts
// of address_text.h); port 1 to 65535 (none given: 161
// for requests, 162 for traps); timeout the policy time-out in hundredths of a second (default
// 500); retries the retransmissions at that interval (default 0); version "v1" (default),
// "v2c" or "v3", in any case. Fields are split at every comma and trimmed of blanks and tabs;
// an empty field takes its default.
//
// The one reading of the value: the WinSNMP library resolves entities with it, and the
// database editor checks a value with it before writing, so the editor warns of exactly what
// the tools will refuse.
#pragma once

#include "common/winsnmp.h"
#include "database/address_text.h"
#include "platform/winsnmp/ber.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kv::database {

inline constexpr smiTIMETICKS kDefaultEntityTimeout = 500;

struct EntitySpec {
    std::string address;               // address text, or the host name when hostName is set
    bool hostName = false;             // a name to resolve when a request is sent
    std::optional<std::uint16_t> port; // only when given
    smiTIMETICKS timeout = kDefaultEntityTimeout;
    smiUINT32 retries = 0;
    snmp::Version version = snmp::Version::V1;
};

// What makes a value unusable: the field ("address", "port", "timeout", "retries", "version",
// or "value" for the whole) and why, in words that quote the field's text.
struct EntityEntryProblem {
    std::string field;
    std::string reason;
};

std::variant<EntitySpec, EntityEntryProblem> readEntityEntry(std::string_view value);

// The address field: an address of either family (an IPv6 one also in brackets) as its address
// text, or a host name as given, in the EntitySpec's address or hostName; nullopt (an empty field
// included).
std::optional<EntitySpec> entityAddress(const std::string &field);

} // namespace kv::database
