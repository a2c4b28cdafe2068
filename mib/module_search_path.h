// Where the import looks for a module by name, in order: the folder of the file being opened,
// the folders of [MIB Modules] Path= (':'-separated), ~/.snmp/mibs, /usr/share/snmp/mibs and
// /usr/share/mibs with their subfolders, then the kit's own MIB folder.
#pragma once

#include <string>
#include <vector>

namespace kv::mib {

inline constexpr char kMibModulesSection[] = "MIB Modules";
inline constexpr char kPathKey[] = "Path";

// The folders, existing or not, for a load of file (its folder first when it names one).
std::vector<std::string> moduleSearchFolders(const std::string &file);
// The same joined with ':' as libsmi takes them.
std::string moduleSearchPath(const std::string &file);

} // namespace kv::mib
