// What the install and command-line tests share: running a command with both of its outputs
// captured, and the programs of the kit's table that this build made.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kvtest {

struct CapturedRun {
    int status; // exit code, 128 + signal, -1 when killed on timeout
    std::string out;
    std::string err;
};

// Runs argv[0] (a path, or a name looked up on PATH) with exactly this environment, standard
// input empty, both outputs captured.
CapturedRun runCaptured(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
                        std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The executables of the kit's table that exist in the build's bin/ folder.
std::vector<std::string> builtKitPrograms();

// Installs the build into prefix with cmake --install; the command's output when it fails.
std::optional<std::string> installInto(const std::filesystem::path &prefix);

// The lines of a text.
std::vector<std::string> linesOf(const std::string &text);

} // namespace kvtest
