// One MIB module read with libsmi (loader child only).
#pragma once

#include "mib/module_contents.h"

#include <string>

namespace kv::mib {

// Loads file (a path, or a module name looked up on searchPath, ':'-separated) and what it
// imports. The module name stays empty when libsmi could not load it.
ModuleContents readModule(const std::string &file, const std::string &searchPath);

} // namespace kv::mib
