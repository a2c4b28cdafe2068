// One MIB module read with libsmi (loader child only).
#pragma once

#include "mib/module_contents.h"

#include <string>

namespace kv::mib {

// Loads file (a path, or a module name looked up on searchPath, ':'-separated) and what it
// imports. Every message of libsmi goes to onMessage as it is said; the module name stays empty
// when libsmi could not load the module.
ModuleContents readModule(const std::string &file, const std::string &searchPath,
                          void (*onMessage)(const LoadMessage &));

} // namespace kv::mib
