// What the transport tests share: the Qt application, a message pump, a working directory of
// their own, the helper's module and the reading of KV_WSOCK.LOG.
#pragma once

#include "platform/windows.h"

#include "tests/client/kv_driver.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace transport_test {

using namespace std::chrono_literals;

// The one QApplication of the test program (offscreen), made on first use.
void ensureApplication();

// Runs the message loop (Qt events, then every queued message) until the condition holds or
// the time is up; whether it held.
bool pumpUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = 5s);
// Runs the message loop for a while, for checks that something does not happen.
void pumpFor(std::chrono::milliseconds duration);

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
