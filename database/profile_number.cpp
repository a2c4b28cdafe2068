// Reading a number setting whole.
#include "database/profile_number.h"

#include <charconv>

namespace kv::database {

std::optional<unsigned long long> profileNumber(std::string_view text, unsigned long long lowest,
                                                unsigned long long highest)
{
    unsigned long long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // An empty text or a number too large for the type sets error; the comparison of end refuses
    // trailing characters, blanks included. Both bounds are themselves accepted.
    if (error != std::errc() || end != text.data() + text.size() || number < lowest || number > highest)
        return std::nullopt;
    return number;
}

} // namespace kv::database
