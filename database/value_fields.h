// The fields of a database value that holds several: split at every comma, each without the
// blanks and tabs around it. "Entities" and "Users" values are read so.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::database {

std::string trimmedField(std::string_view text);
std::vector<std::string> splitAtEveryComma(std::string_view value);

} // namespace kv::database
