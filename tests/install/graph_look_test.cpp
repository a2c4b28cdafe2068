// The poll tool's graph as the screen shows it, under Xvfb and icewm (skipped when either is
// missing): kv_poll polling snmpd every second for a gauge (hrSystemProcesses), a counter
// (ifInOctets), sysUpTime and a text (sysDescr). The plots the graph answers share their left
// and right edges, and a dump of the screen holds each plot's frame where the answer puts it
// and each line's colour inside it. The window as the screen shows it, frame included, is kept
// in the build tree's screenshots/ folder (the README's picture, docs/kv_poll-graph.png).
#include "tests/install/install_test_support.h"

#include "tests/client/kv_driver.h"
#include "tests/client/object_selection.h"
#include "tests/client/screen_dump.h"
#include "tests/client/virtual_display.h"
#include "tests/client/window_manager.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <regex>
#include <thread>

using namespace kvtest;
using namespace kvtest::object_selection;
namespace fs = std::filesystem;

namespace {

constexpr int kFrequency = 1016;
constexpr int kReplies = 1020;
constexpr int kGraph = 200;
const std::map<std::string, std::string> kToolsEnvironment = {{"PATH", "/usr/bin:/bin"}};

class GraphOnTheScreen : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "icewm", "xwd", "xwininfo", "xprop"})
            if (findExecutable(tool).empty())
                GTEST_SKIP() << tool << " is not installed";
        const VirtualDisplay display = startVirtualDisplay(dirs_, kToolsEnvironment);
        xvfb_ = display.pid;
        display_ = display.name;
        ASSERT_FALSE(display_.empty()) << "Xvfb named no display";
        windowManager_ = startWindowManager(dirs_, display_, "ShowTaskBar=0\n");
        ASSERT_GT(windowManager_, 0) << "icewm did not manage the screen";
    }
    void TearDown() override
    {
        tool_.reset();
        if (windowManager_ > 0)
            stopProcess(windowManager_);
        if (xvfb_ > 0)
            stopProcess(xvfb_);
    }

    CapturedRun run(const std::vector<std::string> &argv) { return runCaptured(argv, kToolsEnvironment); }


    TestDirs dirs_;
    std::string display_;
    int xvfb_ = -1;
    int windowManager_ = -1;
    std::unique_ptr<Program> tool_;
};

// The share of a rectangle's border drawn in the frame's grey, and the pixels of a colour
// inside it, on the screen.
double greyBorder(const QImage &screen, const QRect &r)
{
    int grey = 0, all = 0;
    auto look = [&](int x, int y) {
        ++all;
        grey += screen.pixel(x, y) == QColor(Qt::gray).rgb();
    };
    for (int x = r.left(); x <= r.right(); ++x)
        look(x, r.top()), look(x, r.bottom());
    for (int y = r.top() + 1; y < r.bottom(); ++y)
        look(r.left(), y), look(r.right(), y);
    return static_cast<double>(grey) / all;
}

int pixelsOf(const QImage &screen, const QRect &r, const std::function<bool(const QColor &)> &colour)
{
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += colour(screen.pixelColor(x, y));
    return count;
}

TEST_F(GraphOnTheScreen, ThreePlotsLineUpAndEachLineIsInItsPlot)
{
    Agent agent(dirs_);
    dirs_.writeWinFile("KV_WSNMP.INI", "[Entities]\nlab-agent=127.0.0.1," + std::to_string(agent.port()) +
                                           ",500,0,v1\n[Contexts]\npublic=\n[MIB Variables]\n"
                                           "sysDescr=1.3.6.1.2.1.1.1.0,ds,ro\nsysUpTime=1.3.6.1.2.1.1.3.0,tt,ro\n"
                                           "ifInOctets=1.3.6.1.2.1.2.2.1.10.1,c32,ro\n"
                                           "hrSystemProcesses=1.3.6.1.2.1.25.1.6.0,int,ro\n[Transport]\n"
                                           "HostAddress=127.0.0.1\nTrapPort=" + std::to_string(freeUdpPort()) + "\n");
    tool_ = std::make_unique<Program>("kv_poll", dirs_,
                                      std::map<std::string, std::string>{{"QT_QPA_PLATFORM", "xcb"},
                                                                         {"QT_XCB_GL_INTEGRATION", "none"},
                                                                         {"DISPLAY", display_}});
    const int main = tool_->mainWindow("KV_POLL");
    tool_->act({{"op", "move"}, {"hwnd", main}, {"x", 20}, {"y", 20}, {"w", 640}, {"h", 480}});
    const int dialog = tool_->openDialog(main, kMenuAddress, "Object Selection");
    // The dialog goes beside the main window, so that the graph shows whole.
    tool_->act({{"op", "move"}, {"hwnd", dialog}, {"x", 700}, {"y", 20}, {"w", 540}, {"h", 360}});
    tool_->choose(dialog, kAgentCombo, "lab-agent");
    tool_->choose(dialog, kCommunityCombo, "public");
    const char *const rows[] = {"hrSystemProcesses", "ifInOctets", "sysUpTime", "sysDescr"};
    for (std::size_t i = 0; i < std::size(rows); ++i)
        tool_->choose(dialog, kRowCombo[i], rows[i]);
    tool_->type(dialog, kFrequency, "1");
    // Something for the counter to count while the graph fills.
    std::thread traffic([&] {
        for (int i = 0; i < 40; ++i) {
            agent.read("1.3.6.1.2.1.1.1.0");
            std::this_thread::sleep_for(200ms * (1 + i % 4));
        }
    });
    tool_->click(dialog, 1);
    const bool polled =
        tool_->waitControl(dialog, kReplies, [](const json &c) { return std::stoi(c["text"].get<std::string>()) >= 20; }, 40s);
    traffic.join();
    ASSERT_TRUE(polled);
    tool_->click(dialog, 1); // Stop: the graph holds still for the dump

    const json panels = tool_->act({{"op", "graph"}, {"hwnd", main}, {"id", kGraph}})["panels"];
    ASSERT_EQ(panels.size(), 4u) << panels.dump();
    EXPECT_EQ(panels[0]["kind"], "value");
    EXPECT_EQ(panels[1]["kind"], "rate");
    EXPECT_EQ(panels[2]["kind"], "time");
    EXPECT_EQ(panels[3]["kind"], "text");
    std::this_thread::sleep_for(700ms); // the last paint reaches the screen
    const std::optional<kvtest::FramedPlace> placed = kvtest::framedPlaceOf(display_, "KV_POLL");
    ASSERT_TRUE(placed);
    // The graph fills the client area, which is the X window's below its menu bar.
    const json control = *tool_->control(main, kGraph);
    const QPoint origin(placed->client.left() + control["x"].get<int>(),
                        placed->client.bottom() + 1 - control["h"].get<int>());
    const QImage screen = dumpScreen(display_, dirs_.root() / "screen.xwd");
    ASSERT_FALSE(screen.isNull());

    // Line colours of the first three panels: dark blue, dark red, dark green.
    const std::function<bool(const QColor &)> colours[] = {
        [](const QColor &c) { return c.blue() > 150 && c.red() < 80 && c.green() < 80; },
        [](const QColor &c) { return c.red() > 150 && c.blue() < 80 && c.green() < 80; },
        [](const QColor &c) { return c.green() > 100 && c.red() < 60 && c.blue() < 60; },
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(panels[i]["name"].get<std::string>());
        ASSERT_TRUE(panels[i].contains("plot")) << panels[i].dump();
        const json &plot = panels[i]["plot"];
        EXPECT_EQ(plot["x"], panels[0]["plot"]["x"]);
        EXPECT_EQ(plot["w"], panels[0]["plot"]["w"]);
        const QRect onScreen(origin + QPoint(plot["x"], plot["y"]), QSize(plot["w"], plot["h"]));
        ASSERT_TRUE(screen.rect().contains(onScreen));
        // The frame lies where the answer puts the plot (the line may cross it here and there).
        EXPECT_GT(greyBorder(screen, onScreen), 0.8);
        EXPECT_GT(pixelsOf(screen, onScreen.adjusted(1, 1, -1, -1), colours[i]), 15);
        // No panel's line strays into another's plot.
        for (int j = 0; j < 3; ++j) {
            if (j != i) {
                EXPECT_EQ(pixelsOf(screen, onScreen, colours[j]), 0) << "colour of panel " << j;
            }
        }
    }

    const QRect frame = placed->client.marginsAdded(placed->frame);
    fs::create_directories(fs::path(KV_BUILD_DIR) / "screenshots");
    EXPECT_TRUE(screen.copy(frame).save(QString::fromStdString((fs::path(KV_BUILD_DIR) / "screenshots" / "kv_poll-graph.png").string())));
}

} // namespace
