// The kit's programs as cmake/KitPrograms.cmake describes them (the build writes the table),
// and the kit's version: what --help and --version print.
#pragma once

#include <cstddef>

namespace kv::user {

struct KitProgram {
    const char *executable;  // "kv_get"
    const char *module;      // "KV_GET"
    const char *name;        // the name in the desktop's menu, "KV Get"
    const char *summary;     // one line: what the program is for
    bool operatorStarts;     // false for the helper, which the programs start themselves
    const char *files;       // what it uses beyond the local database, "what: where" lines
    const char *usage;       // options beyond --help and --version: "[--import-mib FILE]", or ""
    const char *options;     // what each of those does, one line each, or ""
};

extern const char kKitVersion[];
extern const KitProgram kKitPrograms[];
extern const std::size_t kKitProgramCount;

// The program of a module name ("KV_GET"), or null for a program the table does not describe.
const KitProgram *findKitProgram(const char *module);

} // namespace kv::user
