// The tool frame's start-up order: what a tool prepares before its main window shows, and
// whether WinSNMP starts before or after it shows, as each tool's table asks.
#include "common/tool_frame.h"

#include "tests/user/user_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The log and the two switches are globals because prepare and start are plain functions named in
// a table and take no arguments: a case can set them up and read their trace only this way.
std::vector<std::string> gSteps;
bool gPrepareSucceeds = true;
bool gStartSucceeds = true;

std::string seen(const char *step)
{
    // Visibility is read at the moment the step runs, so the same step gives "start shown" or
    // "start hidden" depending on the order the table asks for.
    return std::string(step) + (IsWindowVisible(gFrame.mainWindow) ? " shown" : " hidden");
}

bool prepare()
{
    gSteps.push_back(seen("prepare"));
    return gPrepareSucceeds;
}

bool start()
{
    gSteps.push_back(seen("start"));
    return gStartSucceeds;
}

ToolFrame frame(bool showAfterWinSnmp)
{
    return {.toolName = "KV_FRAMETEST", .prepareWindow = prepare, .startWinSnmp = start, .showAfterWinSnmp = showAfterWinSnmp};
}

TEST(ToolFrameStartTest, PreparesBeforeShowingAndStartsWinSnmpBeforeOrAfterAsTheTableSays)
{
    // Static tables outlive the test body, so a frame that keeps referring to one stays valid.
    static const ToolFrame shownFirst = frame(false);
    static const ToolFrame shownLast = frame(true);
    const struct {
        const char *name;
        const ToolFrame *tool;
        bool prepareSucceeds;
        bool startSucceeds;
        std::vector<std::string> steps;
        bool started;
    } cases[] = {
        {"shown before WinSNMP", &shownFirst, true, true, {"prepare hidden", "start shown"}, true},
        {"shown after WinSNMP", &shownLast, true, true, {"prepare hidden", "start hidden"}, true},
        {"failed preparation", &shownFirst, false, true, {"prepare hidden"}, false},
        {"failed start", &shownLast, true, false, {"prepare hidden", "start hidden"}, false},
    };
    // A local database in a Windows directory of the test's own, so that no first-run box
    // stops the start.
    std::string windir = (std::filesystem::temp_directory_path() / "kv_frame_XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside windir itself, so the paths below must be built after it.
    ASSERT_NE(::mkdtemp(windir.data()), nullptr);
    std::ofstream(std::filesystem::path(windir) / "KV_WSNMP.INI") << "[Entities]\n";
    ::setenv("KV_WINDIR", windir.c_str(), 1);
    UseToolFrame(shownFirst);
    // Static, so the window classes are registered once in a process even when the test is
    // repeated.
    static const bool registered = InitApplication(user_test::instance());
    ASSERT_TRUE(registered);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UseToolFrame(*c.tool);
        // The steps add up across calls, so each case starts from an empty log.
        gSteps.clear();
        gPrepareSucceeds = c.prepareSucceeds;
        gStartSucceeds = c.startSucceeds;
        EXPECT_EQ(InitInstance(user_test::instance(), SW_SHOWNORMAL) != FALSE, c.started);
        EXPECT_EQ(gSteps, c.steps);
        if (c.started) {
            EXPECT_TRUE(IsWindowVisible(gFrame.mainWindow));
            DestroyWindow(gFrame.mainWindow);
        } else {
            // A failed preparation also has to skip start, which is why that case expects a single
            // step.
            EXPECT_EQ(gFrame.mainWindow, 0) << "a tool that cannot start ends without its window";
        }
        user_test::resetWindows();
    }
    ::unsetenv("KV_WINDIR");
    std::filesystem::remove_all(windir);
}

} // namespace
