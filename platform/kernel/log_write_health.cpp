/*
 * Reduces the outcomes of single log writes to messages at the turning points. The caller reports
 * each outcome through failed() or succeeded(), which share one flag per file name and speak only
 * when they flip it. The name is compared as given, so "a.log" and "./a.log" are tracked apart.
 */
#include "platform/kernel/log_write_health.h"

#include <syslog.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kv::kernel {

namespace {

// The file as an operator finds it: relative names are relative to the current directory.
std::string locate(const std::string &file)
{
    std::error_code error;
    const auto absolute = std::filesystem::absolute(file, error);
    return error ? file : absolute.string();
}

void say(int priority, const std::string &text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    // The text goes through "%s" because a file name may hold a percent sign.
    syslog(LOG_USER | priority, "%s", text.c_str());
}

} // namespace

void LogWriteHealth::failed(const std::string &file, int error)
{
    // A name not seen before is inserted as false, so its first failure is reported.
    bool &failing = failing_[file];
    if (failing)
        return;
    failing = true;
    say(LOG_ERR, program_ + ": cannot write " + locate(file) + " (" + std::strerror(error) +
                     "); its entries are lost until it can be written again");
}

void LogWriteHealth::succeeded(const std::string &file)
{
    // Looked up without inserting, so files that never failed take no entry.
    const auto found = failing_.find(file);
    if (found == failing_.end() || !found->second)
        return;
    found->second = false;
    say(LOG_NOTICE, program_ + ": " + locate(file) + " is written again");
}

bool LogWriteHealth::failing(const std::string &file) const
{
    const auto found = failing_.find(file);
    return found != failing_.end() && found->second;
}

} // namespace kv::kernel
