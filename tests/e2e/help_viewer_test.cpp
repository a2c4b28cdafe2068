// The help viewer's history row: Back and Forward follow the pages shown, and the title line
// names the page.
#include "tests/client/kv_driver.h"
#include "tests/programs/kv_probe_ids.h"

#include <gtest/gtest.h>

using namespace kvtest;
using namespace kv_probe;

namespace {

// Starts the probe program, sends it help commands and compares the help window's two buttons and
// title with what the page history should give. SetUp must find the probe's main window first,
// because choose() sends each command to that handle. viewer() then yields the help window's
// handle, which row() and waitRow() read.
constexpr int kBack = 1;
constexpr int kForward = 2;
constexpr int kTitle = 3;

struct HistoryRow {
    bool back;
    bool forward;
    std::string title;
    bool operator==(const HistoryRow &) const = default;
};

class HelpViewer : public testing::Test {
protected:
    void SetUp() override
    {
        probe_ = std::make_unique<Program>("kv_probe", dirs_);
        auto main = probe_->waitWindow([](const json &w) { return w["class"] == "KV_PROBE"; });
        ASSERT_TRUE(main);
        mainWindow_ = (*main)["hwnd"];
    }
    void choose(int id) { probe_->act({{"op", "menucommand"}, {"hwnd", mainWindow_}, {"id", id}}); }
    // Gives 0 when no visible help window turns up in time, so a test asserts on the handle before
    // using it.
    int viewer()
    {
        auto w = probe_->waitWindow([](const json &w) { return w["class"] == "KV_HELP" && w["visible"] == true; });
        return w ? (*w)["hwnd"].get<int>() : 0;
    }
    // A control that is not found leaves its member at false or empty, so a missing button reads
    // like a disabled one.
    HistoryRow row(int hwnd)
    {
        HistoryRow shown{};
        for (const json &c : probe_->controls(hwnd)) {
            if (c["id"] == kBack)
                shown.back = c["enabled"];
            else if (c["id"] == kForward)
                shown.forward = c["enabled"];
            else if (c["id"] == kTitle)
                shown.title = c["text"];
        }
        return shown;
    }
    // Polls until one reading matches in all three members, which lets a page change arrive in
    // steps.
    bool waitRow(int hwnd, const HistoryRow &expected)
    {
        return waitUntil([&] { return row(hwnd) == expected; });
    }

    TestDirs dirs_;
    std::unique_ptr<Program> probe_;
    int mainWindow_ = 0;
};

TEST_F(HelpViewer, BackAndForwardFollowThePagesShown)
{
    choose(IDM_HELP_CONTENTS);
    const int hwnd = viewer();
    ASSERT_NE(hwnd, 0);
    const HistoryRow contents{.back = false, .forward = false, .title = "Kovrane WinSNMP Kit: Contents"};
    EXPECT_TRUE(waitRow(hwnd, contents));

    choose(IDM_HELP_KEY);
    const HistoryRow get{.back = true, .forward = false, .title = "KV_GET: reading variables of an agent"};
    EXPECT_TRUE(waitRow(hwnd, get));

    probe_->act({{"op", "click"}, {"hwnd", hwnd}, {"id", kBack}});
    // Going back must enable Forward and, on the first page, disable Back.
    EXPECT_TRUE(waitRow(hwnd, {.back = false, .forward = true, .title = contents.title}));

    probe_->act({{"op", "click"}, {"hwnd", hwnd}, {"id", kForward}});
    EXPECT_TRUE(waitRow(hwnd, get));
}

TEST_F(HelpViewer, AMissingTopicIsNamedInTheTitleLine)
{
    choose(IDM_HELP_MISSING);
    const int hwnd = viewer();
    ASSERT_NE(hwnd, 0);
    EXPECT_TRUE(waitUntil([&] { return row(hwnd).title == "Topic not found"; })) << row(hwnd).title;
}

} // namespace
