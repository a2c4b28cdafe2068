// One module loaded by the loader child (kv_mibload): started with the module's search path,
// given 10 seconds, and its answer read back. A child that crashes or keeps libsmi busy ends
// alone; the caller learns why.
#pragma once

#include "mib/module_contents.h"

#include <chrono>
#include <string>

namespace kv::mib {

struct LoadOutcome {
    enum class Status { Loaded, Crashed, TimedOut, LoaderFailed };
    Status status = Status::LoaderFailed;
    ModuleContents contents; // valid when Loaded (its module name may still be empty)
    std::string failure;     // what went wrong when not Loaded
};

inline constexpr std::chrono::seconds kLoadTimeLimit{10};

// The loader's executable: lib/kv-winsnmp/kv_mibload beside the program's bin/ folder.
std::string loaderPath();
LoadOutcome runLoader(const std::string &file, const std::string &searchPath,
                      std::chrono::milliseconds limit = kLoadTimeLimit);

} // namespace kv::mib
