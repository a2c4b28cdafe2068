// Where the hub of one user lives: a private directory holding the hub socket and the lock
// file that the serving helper holds.
#pragma once

#include <optional>
#include <string>

namespace kv::winsnmp {

// The user's private runtime folder (kv::kernel::runtimeDirectory); nullopt when there is none
// that only this user can reach.
std::optional<std::string> hubDirectory();

std::string hubSocketPath(const std::string &directory);
// Held (flock) by the serving helper for its life, and holding its process id.
std::string hubLockPath(const std::string &directory);
// Whether the helper named in the hub's lock file runs: it serves the hub, or is about to.
bool hubClaimed(const std::string &directory);

} // namespace kv::winsnmp
