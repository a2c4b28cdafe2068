// The names files: one "oid MODULE::descriptor" a line, sorted by identifier. The import writes
// KV_MIBNAMES.TXT in the Windows directory; the build writes the kit's base modules' names in the
// same form into its MIB folder. The tools read names from these two files only, never libsmi.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kv::mib {

inline constexpr char kNamesFileName[] = "KV_MIBNAMES.TXT";

using Oid = std::vector<std::uint32_t>;
// Identifier -> MODULE::descriptor, in identifier order.
using NameTable = std::map<Oid, std::string>;

// Dotted numbers as an identifier; nullopt for anything else.
std::optional<Oid> parseOid(const std::string &text);
std::string dottedOid(const Oid &oid);

// The lines of a names file; lines that are not "oid name" are passed over. A missing file
// reads as empty.
NameTable readNamesFile(const std::string &path);
// Replaces the file atomically. False when it could not be written.
bool writeNamesFile(const std::string &path, const NameTable &names);

// The names file of the Windows directory and the one of the kit's base modules.
std::string importedNamesPath();
std::string baseNamesPath();

} // namespace kv::mib
