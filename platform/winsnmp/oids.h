// Object identifiers as dotted decimal text, and their order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::winsnmp {

constexpr std::size_t kMaxOidLength = 128;

// "1.3.6.1.2.1.1.1.0" (one leading dot allowed); nullopt for anything else: empty parts,
// signs, blanks, a sub-identifier above 2^32-1, more than kMaxOidLength sub-identifiers.
std::optional<std::vector<std::uint32_t>> parseOid(const std::string &text);

std::string formatOid(const std::uint32_t *ids, std::size_t count);

// Negative, zero or positive as x sorts before, with or after y, comparing at most limit
// sub-identifiers (0: all); a shorter identifier that is a prefix of the other sorts first.
int compareOids(const std::uint32_t *x, std::size_t xCount, const std::uint32_t *y, std::size_t yCount,
                std::size_t limit);

} // namespace kv::winsnmp
