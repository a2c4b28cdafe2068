/*
 * Gives each transport test its own surroundings and reads back what the helper logged there. The
 * constructor moves the process into fresh directories and the destructor moves it back, so two
 * such objects should not overlap. logEntries then checks the form of each line and returns only
 * the text after the timestamp.
 */
#include "tests/transport/transport_test_support.h"

#include "transport/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace transport_test {

HINSTANCE helperModule()
{
    return KvRegisterModule(kv::wsock::kModuleName, kv::wsock::helperResources());
}

HelperDirectories::HelperDirectories() : previousDirectory_(std::filesystem::current_path())
{
    std::filesystem::current_path(dirs_.work());
    setenv("KV_WINDIR", dirs_.windir().c_str(), 1);
}

HelperDirectories::~HelperDirectories()
{
    // This runs before dirs_ is destroyed, so the process has already left the test directories by
    // then.
    std::filesystem::current_path(previousDirectory_);
    unsetenv("KV_WINDIR");
}

std::vector<std::string> HelperDirectories::logEntries() const
{
    // Binary mode keeps CR LF as written. A file that does not exist reads as empty and gives no
    // entries.
    std::ifstream file(logPath(), std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    const std::string text = contents.str();

    static const std::regex stamped(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d (.*))");
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "log line without CR LF: " << text.substr(start);
            break;
        }
        const std::string line = text.substr(start, end - start);
        std::smatch match;
        if (std::regex_match(line, match, stamped))
            entries.push_back(match[1]);
        else
            ADD_FAILURE() << "log line without date and time: " << line;
        start = end + 2;
    }
    return entries;
}

} // namespace transport_test
