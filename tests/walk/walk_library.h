// The walk's rules need a started WinSNMP library (identifier text and comparison): a library
// started in the test's own directories, with the helper it starts stopped at the end.
#pragma once

#include "common/winsnmp.h"

#include "tests/client/kv_driver.h"

#include <string>

namespace walk_test {

class StartedLibrary {
public:
    // Writes the local database (with loopback transport), points KV_WINDIR and
    // XDG_RUNTIME_DIR at the test's directories and starts the library.
    explicit StartedLibrary(const std::string &database = "");
    ~StartedLibrary();
    StartedLibrary(const StartedLibrary &) = delete;
    StartedLibrary &operator=(const StartedLibrary &) = delete;

private:
    kvtest::TestDirs dirs_;
    bool started_ = false;
};

// A dotted identifier of exactly `length` characters (at least 3).
std::string oidTextOfLength(std::size_t length);

} // namespace walk_test
