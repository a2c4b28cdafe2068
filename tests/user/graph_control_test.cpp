// The graph control: panels and points as a program gives them, the last ten minutes kept,
// refused arguments, a paint of every kind of panel, plots that line up with no text over
// another, and a screen that a poll changes only where its point goes.
#include "user_test_support.h"

#include "platform/user/inspection.h"
#include "platform/user/window_table.h"

#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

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
    EXPECT_EQ(SendMessage(graph_, GRM_ADDPANEL, GRP_TIME, reinterpret_cast<LPARAM>("uptime")), 2);
    EXPECT_TRUE(point(1, 1000, 12.5));
    EXPECT_TRUE(SendMessage(graph_, GRM_ADDGAP, 1, 2000));
    EXPECT_TRUE(point(1, 3000, -4));
    EXPECT_FALSE(point(3, 3000, 1));                   // no such panel
    EXPECT_FALSE(point(1, 3000, std::nan("")));        // no number
    EXPECT_FALSE(SendMessage(graph_, GRM_ADDPOINT, 1, 0)); // no point

    const std::vector<inspect::GraphPanel> panels = inspect::graphPanels(graph_);
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_EQ(panels[0].name, "sysUpTime");
    EXPECT_EQ(panels[0].kind, "text");
    EXPECT_FALSE(panels[0].plot); // a panel without a number has no plot
    EXPECT_EQ(panels[1].kind, "rate");
    EXPECT_EQ(panels[2].kind, "time");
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

// A gauge, a counter's rate and sysUpTime polled every two seconds for the given time.
struct ThreePanels {
    double gauge;
    double rate;
    double uptimeSeconds;
};

class GraphOfThreePanels : public GraphControlTest {
protected:
    void SetUp() override
    {
        GraphControlTest::SetUp();
        SendMessage(graph_, GRM_ADDPANEL, GRP_VALUE, reinterpret_cast<LPARAM>("hrProcessorLoad"));
        SendMessage(graph_, GRM_ADDPANEL, GRP_RATE, reinterpret_cast<LPARAM>("ifInOctets"));
        SendMessage(graph_, GRM_ADDPANEL, GRP_TIME, reinterpret_cast<LPARAM>("sysUpTime"));
    }
    void poll(DWORD time, const ThreePanels &v)
    {
        point(0, time, v.gauge);
        point(1, time, v.rate);
        point(2, time, v.uptimeSeconds);
    }
    void resize(int w, int h) { MoveWindow(graph_, 0, 0, w, h, TRUE); }
    QWidget *widget() { return kv::user::findWindow(graph_)->widget; }
};

bool overlap(const inspect::GraphRect &a, const inspect::GraphRect &b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST_F(GraphOfThreePanels, PlotsShareTheirEdgesAndNoTextCoversAnother)
{
    static const std::regex duration(R"(^\d+ (d|h|min|s)( \d+ (h|min|s))*$)");
    const struct {
        const char *what;
        int w, h;
        double gauge, rate, uptime; // at the start; they grow over ten minutes
        double gaugeGrowth, rateGrowth;
        const char *rateMark; // a text the rate axis must hold
    } cases[] = {
        {"small numbers in a large window", 640, 480, 3, 12, 95, 0.01, 0.5, "100 /s"},
        {"large numbers take SI prefixes", 400, 300, 350000, 1.2e6, 3 * 86400 + 4 * 3600, 500, 1000, "M/s"},
        {"a window just large enough", 260, 230, -40, 0, 45, 0.2, 50, "k/s"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SendMessage(graph_, GRM_RESETCONTENT, 0, 0);
        SendMessage(graph_, GRM_ADDPANEL, GRP_VALUE, reinterpret_cast<LPARAM>("hrProcessorLoad"));
        SendMessage(graph_, GRM_ADDPANEL, GRP_RATE, reinterpret_cast<LPARAM>("ifInOctets"));
        SendMessage(graph_, GRM_ADDPANEL, GRP_TIME, reinterpret_cast<LPARAM>("sysUpTime"));
        SendMessage(graph_, GRM_ADDPANEL, GRP_TEXT, reinterpret_cast<LPARAM>("sysDescr"));
        resize(c.w, c.h);
        for (DWORD s = 0; s <= 600; s += 5)
            poll(s * 1000, {c.gauge + c.gaugeGrowth * s, c.rate + c.rateGrowth * s, c.uptime + s});

        const std::vector<inspect::GraphPanel> panels = inspect::graphPanels(graph_);
        ASSERT_EQ(panels.size(), 4u);
        ASSERT_TRUE(panels[0].plot && panels[1].plot && panels[2].plot);
        EXPECT_FALSE(panels[3].plot);
        EXPECT_EQ(panels[2].kind, "time");
        for (int i : {1, 2}) {
            EXPECT_EQ(panels[i].plot->x, panels[0].plot->x) << "panel " << i;
            EXPECT_EQ(panels[i].plot->w, panels[0].plot->w) << "panel " << i;
            EXPECT_GE(panels[i].plot->y, panels[i - 1].plot->y + panels[i - 1].plot->h) << "panel " << i;
        }

        const std::vector<inspect::GraphText> texts = inspect::graphTexts(graph_);
        bool rateMark = false, uptimeMarks = false;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const inspect::GraphRect &r = texts[i].rect;
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= c.w && r.y + r.h <= c.h) << texts[i].text;
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(overlap(r, texts[j].rect)) << "\"" << texts[i].text << "\" over \"" << texts[j].text << "\"";
            for (int p : {0, 1, 2})
                EXPECT_FALSE(overlap(r, *panels[p].plot)) << texts[i].text << " over plot " << p;
            // Marks left of the sysUpTime plot read as durations.
            const inspect::GraphRect &uptimePlot = *panels[2].plot;
            if (r.x + r.w <= uptimePlot.x && r.y + r.h > uptimePlot.y && r.y < uptimePlot.y + uptimePlot.h) {
                EXPECT_TRUE(std::regex_match(texts[i].text, duration)) << texts[i].text;
                uptimeMarks = true;
            }
            const inspect::GraphRect &ratePlot = *panels[1].plot;
            if (r.x + r.w <= ratePlot.x && r.y + r.h > ratePlot.y && r.y < ratePlot.y + ratePlot.h) {
                EXPECT_TRUE(texts[i].text.ends_with("/s")) << texts[i].text;
                rateMark = rateMark || texts[i].text.find(c.rateMark) != std::string::npos;
            }
        }
        EXPECT_TRUE(uptimeMarks);
        EXPECT_TRUE(rateMark) << "no rate mark with " << c.rateMark;
    }
}

// The part of the screen a paint event of the graph asks for, in the graph's pixels.
class PaintWatch : public QObject {
public:
    std::vector<QRegion> regions;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

TEST_F(GraphOfThreePanels, APollPaintsOnlyItsPointsAndTheScreenMatchesAFreshDrawing)
{
    resize(480, 360);
    PaintWatch watch;
    widget()->installEventFilter(&watch);
    const DWORD start = 0xFFFFFFFFu - 200000; // the tick count wraps on the way
    // Values that repeat every minute: the scales settle once ten minutes are held.
    auto values = [](DWORD s) {
        return ThreePanels{.gauge = 40.0 + (s % 60) / 3.0, .rate = 1000.0 * (1 + (s % 30)),
                           .uptimeSeconds = 3600.0 + (s % 60)};
    };
    std::vector<QRect> axisLabels;
    for (DWORD s = 0; s <= 13 * 60; s += 2) {
        const std::size_t paints = watch.regions.size();
        poll(start + s * 1000, values(s));
        ASSERT_TRUE(runUntil([&] { return watch.regions.size() > paints; })) << "no paint at " << s << " s";
        if (s < 11 * 60)
            continue; // the span grows to ten minutes, the scales settle
        if (axisLabels.empty()) {
            for (const inspect::GraphText &text : inspect::graphTexts(graph_))
                if (text.axis)
                    axisLabels.emplace_back(text.rect.x, text.rect.y, text.rect.w, text.rect.h);
            ASSERT_FALSE(axisLabels.empty());
            continue;
        }
        for (std::size_t i = paints; i < watch.regions.size(); ++i) {
            const QRegion &painted = watch.regions[i];
            const QRect box = painted.boundingRect();
            for (const QRect &label : axisLabels)
                EXPECT_FALSE(painted.intersects(label)) << "at " << s << " s a poll painted over an axis label";
            int area = 0;
            for (const QRect &r : painted)
                area += r.width() * r.height();
            EXPECT_LT(area, 480 * 360 * 3 / 4) << "at " << s << " s a poll painted " << box.width() << " x " << box.height();
        }
    }

    // What the screen shows after some four hundred polls is what one drawing of the whole shows.
    QWidget *top = widget()->window();
    const QPoint at = widget()->mapTo(top, QPoint(0, 0));
    auto screen = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(top->winId()).toImage().copy(QRect(at, widget()->size()))
            .convertToFormat(QImage::Format_RGB32);
    };
    const QImage polled = screen();
    ASSERT_FALSE(polled.isNull());
    resize(480, 361); // another layout: everything is drawn again
    resize(480, 360);
    const std::size_t paints = watch.regions.size();
    ASSERT_TRUE(runUntil([&] { return watch.regions.size() > paints; }));
    runUntil([] { return false; }, 100);
    const QImage fresh = screen();
    ASSERT_EQ(polled.size(), fresh.size());
    int differing = 0;
    for (int y = 0; y < fresh.height(); ++y)
        for (int x = 0; x < fresh.width(); ++x)
            differing += polled.pixel(x, y) != fresh.pixel(x, y);
    EXPECT_EQ(differing, 0);
    widget()->removeEventFilter(&watch);
}

} // namespace
