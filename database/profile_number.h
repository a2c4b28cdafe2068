// A number setting of a profile file: the whole value must be a decimal number within bounds,
// so that "25x" or "-1" is refused rather than read as far as it goes.
#pragma once

#include <optional>
#include <string_view>

namespace kv::database {

// The value as a whole number from `lowest` to `highest`; nullopt when it is no such number.
std::optional<unsigned long long> profileNumber(std::string_view text, unsigned long long lowest,
                                                unsigned long long highest);

} // namespace kv::database
