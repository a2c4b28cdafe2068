// The value of an "Entities" entry: address[,port[,timeout[,retries[,version]]]]. address is a
// dotted IPv4 address or a host name that resolves to one; port 1 to 65535 (none given: 161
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
#include "platform/winsnmp/ber.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kv::database {

inline constexpr smiTIMETICKS kDefaultEntityTimeout = 500;

struct EntitySpec {
    std::string address;               // dotted IPv4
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

// The address field: the dotted IPv4 address it is or that its host name resolves to, or
// nullopt (an empty field included).
std::optional<std::string> entityAddress(const std::string &field);

// True for a strict dotted-decimal IPv4 address (four numbers 0 to 255).
bool isDottedAddress(const std::string &text);

} // namespace kv::database
