// What a program of the kit takes on its command line, handled before any window exists:
// --help (or -h) and --version print and end the program with 0; any other argument ends it
// with one line on standard error and status 2. The programs have no options of their own.
#pragma once

#include <optional>

namespace kv::user {

// The exit status when the program must end now; nullopt when it goes on to open its windows.
std::optional<int> handleCommandLine(int argc, char **argv, const char *module);

} // namespace kv::user
