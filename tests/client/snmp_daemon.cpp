#include "tests/client/snmp_daemon.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kvtest {

std::filesystem::path daemonDirectory(const TestDirs &dirs, const std::string &name)
{
    const auto directory = dirs.root() / name;
    std::filesystem::create_directories(directory / "persist");
    return directory;
}

std::map<std::string, std::string> daemonEnvironment(const std::filesystem::path &directory)
{
    std::map<std::string, std::string> env = {
        {"SNMP_PERSISTENT_DIR", (directory / "persist").string()},
        {"SNMPCONFPATH", directory.string()},
        {"MIBS", ""},
        {"MIBDIRS", (directory / "no-mibs").string()},
    };
    if (const char *path = std::getenv("PATH"))
        env["PATH"] = path;
    env["HOME"] = directory.string(); // whatever a peer keeps in a home folder stays with the test
    return env;
}

std::string requireDaemon(const std::string &name, const std::string &package)
{
    const std::string path = findExecutable(name);
    if (path.empty())
        throw std::runtime_error(name + " not found: install Debian's " + package + " package");
    return path;
}

void writeTextFile(const std::filesystem::path &path, const std::string &contents)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << contents;
    // Flushing here brings out a failed open or a full disk, which the destructor would swallow.
    if (!file.flush())
        throw std::runtime_error("cannot write " + path.string());
}

// A file that can't be opened reads as empty, so a log can be polled before its daemon has created
// it.
std::string readTextFile(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

} // namespace kvtest
