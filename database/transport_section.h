// Section "Transport" of the local database as more than the helper reads it: the trap port,
// which the helper binds at its start and the trap receiver compares with the helper's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kv::database {

constexpr std::uint16_t kStandardTrapPort = 162;

// A TrapPort value as a port: the standard one for an empty value, nullopt for a value that is
// no port number from 1 to 65535.
std::optional<std::uint16_t> trapPortSetting(std::string_view value);
// The TrapPort the local database names now (the standard one when its value cannot be used).
std::uint16_t configuredTrapPort();

} // namespace kv::database
