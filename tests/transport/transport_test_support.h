// What the transport tests share beside the message pump: a working directory of their own, the helper's module and the reading of KV_WSOCK.LOG.
#pragma once

#include "platform/windows.h"

#include "tests/client/kv_driver.h"
#include "tests/client/message_pump.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace transport_test {

using namespace std::chrono_literals;

using kvtest::ensureApplication;
using kvtest::pumpFor;
using kvtest::pumpUntil;

// The helper's resources registered as module KV_WSOCK.
HINSTANCE helperModule();

// Fresh test directories; the working directory and KV_WINDIR point into them while it lives.
class HelperDirectories {
public:
    HelperDirectories();
    ~HelperDirectories();
    HelperDirectories(const HelperDirectories &) = delete;
    HelperDirectories &operator=(const HelperDirectories &) = delete;

    const kvtest::TestDirs &dirs() const { return dirs_; }
    std::filesystem::path logPath() const { return dirs_.work() / "KV_WSOCK.LOG"; }
    bool logExists() const { return std::filesystem::exists(logPath()); }
    // The entries of KV_WSOCK.LOG without their date and time. Every line is checked to start
    // with "MM/DD/YY HH:MM:SS " and to end in CR LF (a failed expectation otherwise).
    std::vector<std::string> logEntries() const;

private:
    kvtest::TestDirs dirs_;
    std::filesystem::path previousDirectory_;
};

} // namespace transport_test
