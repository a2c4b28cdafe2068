// The graph control: panels and points as a program gives them, the last ten minutes kept,
// refused arguments, and a paint of every kind of panel.
#include "user_test_support.h"

#include "platform/user/inspection.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace user_test;
namespace inspect = kv::inspect;

namespace {

class GraphControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main_ = createMainWindow();
        graph_ = CreateWindow(kGraphClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, main_,
                              static_cast<HMENU>(7), instance(), nullptr);
        ASSERT_NE(graph_, 0);
    }
    void TearDown() override { resetWindows(); }

    LRESULT point(WPARAM panel, DWORD time, double value)
    {
        const GRAPHPOINT p = {.time = time, .value = value};
        return SendMessage(graph_, GRM_ADDPOINT, panel, reinterpret_cast<LPARAM>(&p));
    }
    std::vector<DWORD> times(std::size_t panel)
    {
        std::vector<DWORD> result;
        const std::vector<inspect::GraphPanel> panels = inspect::graphPanels(graph_);
        for (const inspect::GraphEntry &e : panels.at(panel).entries)
            result.push_back(e.time);
        return result;
    }

    HWND main_ = 0;
    HWND graph_ = 0;
};

TEST_F(GraphControlTest, HoldsPanelsAndPointsAndRefusesWhatIsNotThere)
{
    EXPECT_EQ(SendMessage(graph_, GRM_ADDPANEL, GRP_VALUE, reinterpret_cast<LPARAM>("sysUpTime")), 0);
    EXPECT_EQ(SendMessage(graph_, GRM_ADDPANEL, GRP_RATE, reinterpret_cast<LPARAM>("ifInOctets")), 1);
    EXPECT_EQ(SendMessage(graph_, GRM_ADDPANEL, 9, reinterpret_cast<LPARAM>("bad kind")), -1);
    EXPECT_EQ(SendMessage(graph_, GRM_GETPANELCOUNT, 0, 0), 2);
    EXPECT_TRUE(SendMessage(graph_, GRM_SETPANELKIND, 0, GRP_TEXT));
    EXPECT_FALSE(SendMessage(graph_, GRM_SETPANELKIND, 2, GRP_TEXT)); // no such panel
    EXPECT_FALSE(SendMessage(graph_, GRM_SETPANELKIND, 0, 9));
    EXPECT_TRUE(point(1, 1000, 12.5));
    EXPECT_TRUE(SendMessage(graph_, GRM_ADDGAP, 1, 2000));
    EXPECT_TRUE(point(1, 3000, -4));
    EXPECT_FALSE(point(2, 3000, 1));                   // no such panel
    EXPECT_FALSE(point(1, 3000, std::nan("")));        // no number
    EXPECT_FALSE(SendMessage(graph_, GRM_ADDPOINT, 1, 0)); // no point

    const std::vector<inspect::GraphPanel> panels = inspect::graphPanels(graph_);
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[0].name, "sysUpTime");
    EXPECT_EQ(panels[0].kind, "text");
    EXPECT_EQ(panels[1].kind, "rate");
    ASSERT_EQ(panels[1].entries.size(), 3u);
    EXPECT_EQ(panels[1].entries[0].value, 12.5);
    EXPECT_TRUE(panels[1].entries[1].gap);
    EXPECT_EQ(panels[1].entries[2].value, -4);

    EXPECT_TRUE(SendMessage(graph_, GRM_RESETCONTENT, 0, 0));
    EXPECT_TRUE(inspect::graphPanels(graph_).empty());
    EXPECT_TRUE(inspect::graphPanels(main_).empty()); // no graph at all
}

TEST_F(GraphControlTest, KeepsTheLastTenMinutesOfEveryPanelAcrossTheTickCountsWrap)
{
    SendMessage(graph_, GRM_ADDPANEL, GRP_VALUE, reinterpret_cast<LPARAM>("a"));
    SendMessage(graph_, GRM_ADDPANEL, GRP_VALUE, reinterpret_cast<LPARAM>("b"));
    const DWORD start = 0xFFFFFFFFu - 100000; // the tick count wraps in the middle
    point(0, start, 1);
    point(1, start + 50000, 2);
    point(0, start + kGraphSpanMs, 3); // exactly ten minutes after the first: both kept
    EXPECT_EQ(times(0), (std::vector<DWORD>{start, start + kGraphSpanMs}));
    point(0, start + kGraphSpanMs + 1, 4); // a newer point in one panel ages the others too
    EXPECT_EQ(times(0), (std::vector<DWORD>{start + kGraphSpanMs, start + kGraphSpanMs + 1}));
    EXPECT_EQ(times(1), (std::vector<DWORD>{start + 50000}));
    // An entry older than the newest does not move the right edge back.
    point(1, start + 60000, 5);
    EXPECT_EQ(times(1), (std::vector<DWORD>{start + 50000, start + 60000}));
}

TEST_F(GraphControlTest, PaintsLinesForNumbersAndOnlyTheNameForText)
{
    SendMessage(graph_, GRM_ADDPANEL, GRP_VALUE, reinterpret_cast<LPARAM>("flat"));
    SendMessage(graph_, GRM_ADDPANEL, GRP_RATE, reinterpret_cast<LPARAM>("rising"));
    SendMessage(graph_, GRM_ADDPANEL, GRP_TEXT, reinterpret_cast<LPARAM>("sysDescr"));
    // Values closer together than a step of the scale can be added to them.
    SendMessage(graph_, GRM_ADDPANEL, GRP_RATE, reinterpret_cast<LPARAM>("huge"));
    for (DWORD t = 0; t < 60; ++t) {
        point(0, t * 1000, 7);
        point(1, t * 1000, t * 1e6);
        point(3, t * 1000, 1e17 + 16 * (t % 2));
    }
    SendMessage(graph_, GRM_ADDGAP, 1, 61000);
    QTemporaryDir dir;
    const std::string png = (dir.path() + "/graph.png").toStdString();
    ASSERT_TRUE(runUntil([&] { return inspect::screenshot(main_, png); }));
    const QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    // The first panel's line is dark blue, the second's dark red.
    int blue = 0, red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            blue += c.blue() > 150 && c.red() < 80 && c.green() < 80;
            red += c.red() > 150 && c.blue() < 80 && c.green() < 80;
        }
    EXPECT_GT(blue, 50);
    EXPECT_GT(red, 50);
}

} // namespace
