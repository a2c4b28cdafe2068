// The directories of one test and the environment its programs get.
#include "tests/client/kv_driver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace kvtest {

TestDirs::TestDirs()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kvtest-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
    root_ = pattern;
    std::filesystem::create_directory(windir());
    std::filesystem::create_directory(work());
    std::filesystem::create_directory(runtime());
    std::filesystem::create_directory(home());
    std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}

TestDirs::~TestDirs()
{
    // The error code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void TestDirs::writeWinFile(const std::string &name, const std::string &contents) const
{
    const auto path = windir() / name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << contents;
    if (!file.flush())
        throw std::runtime_error("cannot write " + path.string());
    // Replaces the mode the umask gave, so the file is 0600 on every host.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
}

// A missing file gives an empty string, the same as an empty file.
std::string TestDirs::readWorkFile(const std::string &name) const
{
    std::ifstream file(work() / name, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string programPath(const std::string &name)
{
    return std::string(KV_BIN_DIR) + "/" + name;
}

std::vector<std::string> withStandardErrorTo(const std::string &name, const std::filesystem::path &file)
{
    // The paths go in as $0 and $1, so spaces or quotes in them need no escaping. exec puts the
    // program in the shell's place, so the process id stays that of the program, and >> keeps what
    // earlier runs wrote.
    return {"/bin/sh", "-c", "exec \"$0\" 2>>\"$1\"", programPath(name), file.string()};
}

std::map<std::string, std::string> baseEnvironment(const TestDirs &dirs)
{
    std::map<std::string, std::string> env = {
        {"QT_QPA_PLATFORM", "offscreen"},
        {"KV_WINDIR", dirs.windir().string()},
        {"XDG_RUNTIME_DIR", dirs.runtime().string()},
        {"HOME", dirs.home().string()},
    };
    static constexpr const char *passedThrough[] = {
        "PATH", "LANG", "LC_ALL", "TZ", "KV_SHARE_DIR", "LD_LIBRARY_PATH",
        "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS",
    };
    for (const char *name : passedThrough) {
        if (const char *value = std::getenv(name))
            env[name] = value;
    }
    return env;
}

} // namespace kvtest
