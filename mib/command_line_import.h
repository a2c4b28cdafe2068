// kv_wsnmp --import-mib FILE [--instance N] [--all]: the import without a window.
#pragma once

#include <optional>

namespace kv::mib {

inline constexpr char kImportOption[] = "--import-mib";

// The import's exit status when the command line asks for it (0: imported; 1: the module does
// not load or the database could not be written; 2: a wrong command line), else nullopt.
std::optional<int> importFromCommandLine(int argc, char **argv);

} // namespace kv::mib
