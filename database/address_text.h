// The texts an address field holds: an IPv4 address written dotted, an IPv6 address, or a
// host name. An IPv4 address keeps the text it was given (strict dotted decimal); an IPv6 one is
// written in the form of RFC 5952 (lower case, zeros shortened, the longest run of zero groups as
// "::"), a zone after "%" naming an interface of this machine. Nothing here resolves a name.
#pragma once

#include <optional>
#include <string>

namespace kv::database {

// True for a strict dotted-decimal IPv4 address (four numbers 0 to 255).
bool isDottedAddress(const std::string &text);

// The address text of an IPv4 or IPv6 literal (an IPv6 one without brackets, with an optional
// zone: an interface's name or nonzero index that this machine has); nullopt for any other text.
std::optional<std::string> ipAddressText(const std::string &text);
bool isIpAddress(const std::string &text);
bool isIpv6Address(const std::string &text);

// True for a name of host-name syntax: dot-separated labels of letters, digits and hyphens, no
// label empty, longer than 63 or starting or ending with a hyphen, at most 253 characters, not
// all digits and dots (that would be a malformed address).
bool isHostName(const std::string &text);

} // namespace kv::database
