// What the two SNMP peers of a test (snmpd, snmptrapd) share: their own directory, an
// environment that keeps every file of theirs inside it, and finding the daemon.
#pragma once

#include "tests/client/kv_driver.h"

namespace kvtest {

// Creates <root>/<name> (with a "persist" folder for the daemon's persistent state).
std::filesystem::path daemonDirectory(const TestDirs &dirs, const std::string &name);
// PATH and HOME, the persistent directory inside the daemon's own, and no MIB files loaded
// (numeric object identifiers, and no warnings about MIBs the host lacks).
std::map<std::string, std::string> daemonEnvironment(const std::filesystem::path &directory);
// The daemon's full path; throws naming the Debian package when it is missing.
std::string requireDaemon(const std::string &name, const std::string &package);
void writeTextFile(const std::filesystem::path &path, const std::string &contents);
std::string readTextFile(const std::filesystem::path &path);

} // namespace kvtest
