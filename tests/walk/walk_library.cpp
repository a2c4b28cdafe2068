#include "tests/walk/walk_library.h"

#include "tests/client/message_pump.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <fstream>

namespace walk_test {

StartedLibrary::StartedLibrary(const std::string &database)
{
    kvtest::ensureApplication();
    dirs_.writeWinFile("KV_WSNMP.INI", "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" +
                                           std::to_string(kvtest::freeUdpPort()) + "\n" + database);
    setenv("KV_WINDIR", dirs_.windir().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dirs_.runtime().c_str(), 1);
    started_ = SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr) == SNMPAPI_SUCCESS;
    EXPECT_TRUE(started_) << "last error " << SnmpGetLastError(0);
}

StartedLibrary::~StartedLibrary()
{
    if (started_)
        SnmpCleanup();
    // The helper would go by itself after its grace period; the test's directories go now.
    std::ifstream lock(dirs_.runtime() / "kv_wsnmp" / "hub.lock");
    int helper = -1;
    if (lock >> helper && helper > 0)
        kill(helper, SIGTERM);
    unsetenv("KV_WINDIR");
    unsetenv("XDG_RUNTIME_DIR");
}

std::string oidTextOfLength(std::size_t length)
{
    // Long sub-identifiers keep a long text within the library's 128 sub-identifiers.
    std::string text = "1.3";
    while (text.size() + 11 <= length)
        text += ".4000000000";
    while (text.size() + 2 <= length)
        text += ".1";
    if (text.size() < length)
        text += "1";
    return text;
}

} // namespace walk_test
