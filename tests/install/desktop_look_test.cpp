// The kit under a real X server and window manager (Xvfb and icewm, which draws a frame's
// buttons from the window's Motif hints; skipped when either is missing): the get dialog and an
// SNMP error box have a dialog's frame without minimise and maximise, the error box is wide
// enough for its whole caption in the title bar's font, and a dump of the screen shows what each
// dialog and box holds, with icewm and without a window manager.
#include "tests/install/install_test_support.h"

#include "tests/client/kv_driver.h"
#include "tests/client/screen_dump.h"
#include "tests/client/virtual_display.h"
#include "tests/client/window_manager.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>

#include <fstream>
#include <regex>
#include <thread>

// A rectangle in failure messages as the kit's settings hold it.
void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << " x " << r.height();
}

using namespace kvtest;
namespace fs = std::filesystem;

namespace {

constexpr int kMenuAddress = 112;
constexpr int kMenuLog = 104;
constexpr int kAgentCombo = 1006;
constexpr int kCommunityCombo = 1007;
constexpr int kFirstRowCombo = 1001;
// The title font the window manager is given, which the test measures captions in.
constexpr char kTitleFamily[] = "Liberation Sans";
constexpr int kTitlePoints = 10;

const std::map<std::string, std::string> kToolsEnvironment = {{"PATH", "/usr/bin:/bin"}};

class UnderAWindowManager : public testing::Test {
protected:
    void SetUp() override
    {
        if (findExecutable("Xvfb").empty() || findExecutable("icewm").empty() || findExecutable("xprop").empty() ||
            findExecutable("xwininfo").empty())
            GTEST_SKIP() << "Xvfb, icewm, xprop or xwininfo is not installed";
        const VirtualDisplay display = startVirtualDisplay(dirs_, kToolsEnvironment);
        xvfb_ = display.pid;
        display_ = display.name;
        ASSERT_FALSE(display_.empty()) << "Xvfb named no display";
        ASSERT_TRUE(waitUntil([&] { return run({"xprop", "-root", "-display", display_}).status == 0; }));
        if (!withWindowManager())
            return;
        // The window manager's title font and buttons: system menu on the left; minimise,
        // maximise and close on the right.
        windowManager_ = startWindowManager(dirs_, display_,
                                            std::string("TitleFontNameXft=\"") + kTitleFamily + ":size=" +
                                                std::to_string(kTitlePoints) + ":bold\"\nTitleButtonsLeft=\"s\"\n" +
                                                "TitleButtonsRight=\"xmi\"\nShowTaskBar=0\n");
        ASSERT_GT(windowManager_, 0) << "icewm did not manage the screen";
    }
    // Whether the test runs under icewm (else on the bare X server).
    virtual bool withWindowManager() const { return true; }

    void TearDown() override
    {
        tool_.reset();
        if (windowManager_ > 0)
            stopProcess(windowManager_);
        if (xvfb_ > 0)
            stopProcess(xvfb_);
    }

    CapturedRun run(const std::vector<std::string> &argv) { return runCaptured(argv, kToolsEnvironment); }

    // What a program started on the test's display is given beyond the test's directories.
    std::map<std::string, std::string> onTheDisplay() const
    {
        return {{"QT_QPA_PLATFORM", "xcb"}, {"QT_XCB_GL_INTEGRATION", "none"}, {"DISPLAY", display_}};
    }

    void startGet(int agentPort)
    {
        dirs_.writeWinFile("KV_WSNMP.INI", "[Entities]\nlab-agent=127.0.0.1," + std::to_string(agentPort) +
                                               ",500,0,v1\n[Contexts]\npublic=\n[MIB Variables]\n"
                                               "Missing=1.3.6.1.2.1.1.99.0\n[Transport]\nHostAddress=127.0.0.1\n"
                                               "TrapPort=" + std::to_string(freeUdpPort()) + "\n");
        tool_ = std::make_unique<Program>("kv_get", dirs_, onTheDisplay());
        auto main = tool_->waitWindow([](const json &w) { return w["class"] == "KV_GET" && w["visible"] == true; });
        ASSERT_TRUE(main);
        mainWindow_ = (*main)["hwnd"];
    }

    // What a window found by its title asks of the window manager: whether its frame has the
    // minimise and the maximise button (the decorations of its Motif hints, which window
    // managers draw the buttons from), and the width of its client area.
    struct FrameButtons {
        bool known = false;
        bool minimise = false;
        bool maximise = false;
    };
    FrameButtons frameButtons(const std::string &title)
    {
        const CapturedRun hints = run({"xprop", "-display", display_, "-name", title, "_MOTIF_WM_HINTS"});
        std::smatch m;
        if (!std::regex_search(hints.out, m, std::regex("= (0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+)")))
            return {};
        const unsigned long flags = std::stoul(m[1], nullptr, 16);
        const unsigned long decorations = std::stoul(m[3], nullptr, 16);
        // Decorations 1 (all) or no decoration hint: every button; else 0x20 minimise, 0x40 maximise.
        const bool all = !(flags & 0x2) || (decorations & 0x1);
        return {.known = true, .minimise = all || (decorations & 0x20), .maximise = all || (decorations & 0x40)};
    }
    QSize clientSize(const std::string &title)
    {
        const CapturedRun info = run({"xwininfo", "-display", display_, "-name", title});
        std::smatch width, height;
        if (!std::regex_search(info.out, width, std::regex("Width: ([0-9]+)")) ||
            !std::regex_search(info.out, height, std::regex("Height: ([0-9]+)")))
            return {};
        return QSize(std::stoi(width[1]), std::stoi(height[1]));
    }
    int titleBarHeight(const std::string &title)
    {
        const CapturedRun extents = run({"xprop", "-display", display_, "-name", title, "_NET_FRAME_EXTENTS"});
        std::smatch m;
        return std::regex_search(extents.out, m, std::regex("= ([0-9]+), ([0-9]+), ([0-9]+)")) ? std::stoi(m[3]) : 0;
    }
    // The frame rectangle the window manager shows for the window with the title: the client
    // window's place and size on the screen with the frame's extents around it; none before
    // the window manager has framed it.
    std::optional<QRect> frameOnScreen(const std::string &title)
    {
        const std::optional<kvtest::FramedPlace> placed = kvtest::framedPlaceOf(display_, title);
        if (!placed || placed->frame.top() == 0)
            return std::nullopt;
        return placed->client.marginsAdded(placed->frame);
    }
    // The X windows of the display that have a name and a class (the windows a program shows,
    // not its client leader), as (id, name) in the order of the tree.
    std::vector<std::pair<std::string, std::string>> namedWindows()
    {
        std::vector<std::pair<std::string, std::string>> found;
        const CapturedRun tree = run({"xwininfo", "-display", display_, "-root", "-tree"});
        static const std::regex line(R"re(^\s+(0x[0-9a-f]+) "(.*)": \(")re");
        for (const std::string &text : linesOf(tree.out))
            if (std::smatch m; std::regex_search(text, m, line))
                found.emplace_back(m[1], m[2]);
        return found;
    }
    std::vector<std::string> windowsNamed(const std::string &name)
    {
        std::vector<std::string> ids;
        for (const auto &[id, title] : namedWindows())
            if (title == name)
                ids.push_back(id);
        return ids;
    }
    // The window an X window is transient for (WM_TRANSIENT_FOR), 0 when it names none.
    unsigned long transientFor(const std::string &id)
    {
        const CapturedRun property = run({"xprop", "-display", display_, "-id", id, "WM_TRANSIENT_FOR"});
        std::smatch m;
        return std::regex_search(property.out, m, std::regex("window id # (0x[0-9a-f]+)")) ? std::stoul(m[1], nullptr, 16) : 0;
    }
    // The X window with the name that is transient for the owner's X window, if there is one.
    std::optional<std::string> transientNamed(const std::string &name, const std::string &ownerId)
    {
        for (const std::string &id : windowsNamed(name))
            if (transientFor(id) == std::stoul(ownerId, nullptr, 16))
                return id;
        return std::nullopt;
    }
    // The windows the window manager manages, from the bottom of the stack to its top.
    std::vector<unsigned long> stacking()
    {
        std::vector<unsigned long> ids;
        const CapturedRun list = run({"xprop", "-root", "-display", display_, "_NET_CLIENT_LIST_STACKING"});
        static const std::regex id("0x[0-9a-f]+");
        for (auto it = std::sregex_iterator(list.out.begin(), list.out.end(), id); it != std::sregex_iterator(); ++it)
            ids.push_back(std::stoul(it->str(), nullptr, 16));
        return ids;
    }
    // A PNG of the window with its frame as the window manager drew it, cut from a dump of the
    // screen by the window's place and frame extents, kept in the build tree's screenshots/
    // folder for a look by eye (and for the README's pictures).
    void screenshot(const std::string &title, const std::string &name)
    {
        if (findExecutable("xwd").empty())
            return;
        // The window manager places and frames a new window, and Qt paints it, in the moments
        // after it is mapped.
        std::this_thread::sleep_for(700ms);
        std::optional<QRect> frame;
        ASSERT_TRUE(waitUntil([&] { return (frame = frameOnScreen(title)).has_value(); })) << title;
        const QImage screen = dumpScreen(display_, dirs_.root() / (name + "-screen.xwd"));
        ASSERT_FALSE(screen.isNull()) << "xwd wrote no image of the screen";
        fs::create_directories(fs::path(KV_BUILD_DIR) / "screenshots");
        const fs::path png = fs::path(KV_BUILD_DIR) / "screenshots" / (name + ".png");
        EXPECT_TRUE(screen.copy(*frame).save(QString::fromStdString(png.string())));
    }
    // The client size of the get dialog of a kv_get with no window manager running, where no
    // frame can take any of it.
    QSize dialogSizeWithoutAWindowManager()
    {
        tool_.reset();
        stopProcess(windowManager_);
        windowManager_ = -1;
        startGet(freeUdpPort());
        tool_->act({{"op", "menucommand"}, {"hwnd", mainWindow_}, {"id", kMenuAddress}});
        if (!tool_->waitWindow([](const json &w) { return w["title"] == "Object Selection" && w["visible"] == true; }))
            return {};
        QSize size;
        waitUntil([&] { return !(size = clientSize("Object Selection")).isEmpty(); });
        return size;
    }
    void selectEntry(int dialog, int combo, const std::string &entry)
    {
        auto control = tool_->control(dialog, combo);
        ASSERT_TRUE(control);
        const auto &items = (*control)["items"];
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == entry)
                tool_->act({{"op", "select"}, {"hwnd", dialog}, {"id", combo}, {"index", i}});
    }

    TestDirs dirs_;
    std::string display_;
    int xvfb_ = -1;
    int windowManager_ = -1;
    std::unique_ptr<Program> tool_;
    int mainWindow_ = 0;
};

TEST_F(UnderAWindowManager, DialogAndErrorBoxHaveADialogsFrameAndTheWholeCaption)
{
    Agent agent(dirs_);
    startGet(agent.port());
    ASSERT_TRUE(waitUntil([&] { return frameButtons("KV_GET").known; }));
    EXPECT_TRUE(frameButtons("KV_GET").minimise) << "a main window keeps its minimise button";

    tool_->act({{"op", "menucommand"}, {"hwnd", mainWindow_}, {"id", kMenuAddress}});
    auto dialog = tool_->waitWindow([](const json &w) { return w["title"] == "Object Selection" && w["visible"] == true; });
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return frameButtons("Object Selection").known; }));
    EXPECT_FALSE(frameButtons("Object Selection").minimise);
    EXPECT_FALSE(frameButtons("Object Selection").maximise);
    // The frame comes around the template's client area: every control lies inside it, and
    // the area is as large as where no window manager frames it (checked at the end).
    const QSize dialogClient = clientSize("Object Selection");
    for (const json &control : tool_->controls((*dialog)["hwnd"])) {
        EXPECT_LE(control["x"].get<int>() + control["w"].get<int>(), dialogClient.width()) << control.dump();
        EXPECT_LE(control["y"].get<int>() + control["h"].get<int>(), dialogClient.height()) << control.dump();
    }
    screenshot("Object Selection", "get-dialog");

    const int hwnd = (*dialog)["hwnd"];
    selectEntry(hwnd, kAgentCombo, "lab-agent");
    selectEntry(hwnd, kCommunityCombo, "public");
    selectEntry(hwnd, kFirstRowCombo, "Missing");
    tool_->act({{"op", "click"}, {"hwnd", hwnd}, {"id", 1}});
    const std::string caption = "noSuchName in Variable #1";
    auto box = tool_->waitWindow([&](const json &w) { return w["kind"] == "msgbox" && w["title"] == caption; });
    ASSERT_TRUE(box);
    ASSERT_TRUE(waitUntil([&] { return frameButtons(caption).known && titleBarHeight(caption) > 0; }));
    EXPECT_FALSE(frameButtons(caption).minimise);
    EXPECT_FALSE(frameButtons(caption).maximise);
    screenshot(caption, "snmp-error-box");

    // The caption in the window manager's title font, beside its icon and Close button.
    char name[] = "desktop_look_test";
    char platformOption[] = "-platform";
    char offscreen[] = "offscreen";
    char *argv[] = {name, platformOption, offscreen, nullptr};
    int argc = 3;
    QGuiApplication measuring(argc, argv);
    QFont title(QString::fromLatin1(kTitleFamily));
    title.setPointSize(kTitlePoints);
    title.setBold(true);
    const int needed = QFontMetrics(title).horizontalAdvance(QString::fromStdString(caption)) + 2 * titleBarHeight(caption);
    EXPECT_GE(clientSize(caption).width(), needed);

    EXPECT_EQ(dialogClient, dialogSizeWithoutAWindowManager());
}

// Dialogs, file dialogs and message boxes are transient for the window that owns them, so the
// window manager keeps them above it: a click on the owner cannot bury them.
TEST_F(UnderAWindowManager, OwnedWindowsAreTransientForTheirOwner)
{
    Agent agent(dirs_);
    startGet(agent.port());
    std::vector<std::string> main;
    ASSERT_TRUE(waitUntil([&] { return (main = windowsNamed("KV_GET")).size() == 1; }));

    const int dialog = tool_->openDialog(mainWindow_, kMenuAddress, "Object Selection");
    EXPECT_TRUE(waitUntil([&] { return transientNamed("Object Selection", main[0]).has_value(); }))
        << "the main window is " << main[0] << "; the dialog is transient for " << std::hex
        << transientFor(windowsNamed("Object Selection").at(0));

    // The error box of a reply is owned by the main window.
    selectEntry(dialog, kAgentCombo, "lab-agent");
    selectEntry(dialog, kCommunityCombo, "public");
    selectEntry(dialog, kFirstRowCombo, "Missing");
    tool_->click(dialog, 1);
    auto box = tool_->waitMessageBoxTitled("noSuchName in Variable #1");
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["owner"], mainWindow_);
    EXPECT_TRUE(waitUntil([&] { return transientNamed("noSuchName in Variable #1", main[0]).has_value(); }));
    tool_->answer(*box);
    tool_->act({{"op", "key"}, {"hwnd", dialog}, {"key", "escape"}});
    ASSERT_TRUE(tool_->waitWindowGone(dialog));

    // The save dialog is owned by the main window, its overwrite prompt by the save dialog.
    const fs::path taken = dirs_.work() / "taken.log";
    std::ofstream(taken) << "an earlier log\n";
    tool_->act({{"op", "menucommand"}, {"hwnd", mainWindow_}, {"id", kMenuLog}});
    auto files = tool_->waitWindow([](const json &w) { return w["kind"] == "filedialog" && w["visible"] == true; });
    ASSERT_TRUE(files);
    const std::string fileTitle = (*files)["title"];
    std::optional<std::string> fileDialog;
    EXPECT_TRUE(waitUntil([&] { return (fileDialog = transientNamed(fileTitle, main[0])).has_value(); }));
    tool_->act({{"op", "savefile"}, {"hwnd", (*files)["hwnd"]}, {"path", taken.string()}});
    auto prompt = tool_->waitMessageBox();
    ASSERT_TRUE(prompt);
    EXPECT_EQ((*prompt)["owner"], (*files)["hwnd"]);
    if (fileDialog) {
        EXPECT_TRUE(waitUntil([&] { return transientNamed((*prompt)["title"], *fileDialog).has_value(); }));
    }
    tool_->answer(*prompt, "No");
    tool_->act({{"op", "cancelfile"}, {"hwnd", (*files)["hwnd"]}});
}

// Main windows at the default position take the places of one cascade that every program of
// the user shares: two programs started one after the other do not cover each other, and
// none opens in the screen's corner.
TEST_F(UnderAWindowManager, ProgramsStartedOneAfterTheOtherOpenAtDifferentPlaces)
{
    startGet(freeUdpPort());
    Program set("kv_set", dirs_, onTheDisplay());
    set.mainWindow("KV_SET");
    std::optional<QRect> get, second;
    ASSERT_TRUE(waitUntil([&] { return (get = frameOnScreen("KV_GET")) && (second = frameOnScreen("KV_SET")); }));
    EXPECT_NE(get->topLeft(), second->topLeft());
    for (const QRect &frame : {*get, *second})
        EXPECT_NE(frame.topLeft(), QPoint(0, 0));
}

// Help chosen in the save dialog opens above the dialog, where it can be read, with the kit's
// icon in its title bar and task bar entry.
TEST_F(UnderAWindowManager, TheSaveDialogsHelpOpensAboveIt)
{
    startGet(freeUdpPort());
    std::vector<std::string> main;
    ASSERT_TRUE(waitUntil([&] { return (main = windowsNamed("KV_GET")).size() == 1; }));
    tool_->act({{"op", "menucommand"}, {"hwnd", mainWindow_}, {"id", kMenuLog}});
    auto files = tool_->waitWindow([](const json &w) { return w["kind"] == "filedialog" && w["visible"] == true; });
    ASSERT_TRUE(files);
    std::optional<std::string> fileDialog;
    ASSERT_TRUE(waitUntil([&] { return (fileDialog = transientNamed((*files)["title"], main[0])).has_value(); }));
    screenshot((*files)["title"], "save-dialog");
    tool_->click((*files)["hwnd"], 1038);
    std::vector<std::string> help;
    ASSERT_TRUE(waitUntil([&] { return (help = windowsNamed("Kovrane WinSNMP Help")).size() == 1; }));
    EXPECT_NE(run({"xprop", "-display", display_, "-id", help[0], "_NET_WM_ICON"}).out.find("Icon ("), std::string::npos)
        << "the help viewer has no icon";
    EXPECT_TRUE(waitUntil([&] {
        const std::vector<unsigned long> order = stacking();
        const auto helpAt = std::find(order.begin(), order.end(), std::stoul(help[0], nullptr, 16));
        const auto dialogAt = std::find(order.begin(), order.end(), std::stoul(*fileDialog, nullptr, 16));
        return helpAt != order.end() && dialogAt != order.end() && helpAt > dialogAt;
    }));
    tool_->act({{"op", "cancelfile"}, {"hwnd", (*files)["hwnd"]}});
}

TEST_F(UnderAWindowManager, TheHelperWaitsMinimisedInsteadOfAsAnOpenWindowWithoutAWindowManager)
{
    stopProcess(windowManager_);
    windowManager_ = -1;
    dirs_.writeWinFile("KV_WSNMP.INI", "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" + std::to_string(freeUdpPort()) + "\n");
    tool_ = std::make_unique<Program>("kv_wsock", dirs_, onTheDisplay());
    auto helper = tool_->waitWindow([](const json &w) { return w["class"] == "KV_WSOCK"; });
    ASSERT_TRUE(helper);
    // Nothing can show it minimised: it is moved out of every screen.
    EXPECT_TRUE(waitUntil([&] {
        const json where = tool_->act({{"op", "geometry"}, {"hwnd", (*helper)["hwnd"]}});
        return where["x"].get<int>() + where["w"].get<int>() <= 0 && where["y"].get<int>() + where["h"].get<int>() <= 0;
    })) << tool_->act({{"op", "geometry"}, {"hwnd", (*helper)["hwnd"]}}).dump();
}

TEST_F(UnderAWindowManager, TheStatusCheckerReopensWhereAndAsLargeAsItWasLeft)
{
    const std::string title = "Kovrane WinSNMP DLL Status Checker";
    dirs_.writeWinFile("KV_WSNMP.INI", "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" + std::to_string(freeUdpPort()) + "\n");
    dirs_.writeWinFile("KV_STATE.INI", "[WinPos]\nSaveSettings=1\n");
    const QRect left(200, 150, 400, 300);
    auto saved = [&] {
        std::ifstream file(dirs_.windir() / "KV_STATE.INI");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto key = [&](const std::string &name) {
            std::smatch m;
            return std::regex_search(text, m, std::regex(name + "=(-?[0-9]+)")) ? std::stoi(m[1]) : -1;
        };
        return QRect(key("Left"), key("Top"), key("Width"), key("Length"));
    };
    // The frame the window manager shows, once it has settled, and what the program says of it.
    auto shownFrame = [&](int hwnd) {
        std::optional<QRect> frame;
        waitUntil([&] { return (frame = frameOnScreen(title)) && *frame == saved(); }, 5s);
        std::this_thread::sleep_for(700ms);
        frame = frameOnScreen(title);
        const json where = tool_->act({{"op", "geometry"}, {"hwnd", hwnd}});
        EXPECT_EQ(QRect(where["x"], where["y"], where["w"], where["h"]), frame.value_or(QRect()));
        return frame.value_or(QRect());
    };

    tool_ = std::make_unique<Program>("kv_state", dirs_, onTheDisplay());
    int window = tool_->mainWindow("KV_STATE");
    ASSERT_TRUE(waitUntil([&] { return frameOnScreen(title).has_value(); }));
    tool_->act({{"op", "move"}, {"hwnd", window}, {"x", left.x()}, {"y", left.y()}, {"w", left.width()}, {"h", left.height()}});
    EXPECT_TRUE(waitUntil([&] { return frameOnScreen(title) == left; }));
    ASSERT_EQ(tool_->exitThroughMenu(), 0);
    EXPECT_EQ(saved(), left);

    for (int opening = 1; opening <= 3; ++opening) {
        tool_ = std::make_unique<Program>("kv_state", dirs_, onTheDisplay());
        window = tool_->mainWindow("KV_STATE");
        const QRect shown = shownFrame(window);
        EXPECT_EQ(shown, left) << "opening " << opening;
        ASSERT_EQ(tool_->exitThroughMenu(), 0);
        EXPECT_EQ(saved(), left) << "opening " << opening;
    }
}

// A window of the kit to be seen on the screen: the program that shows it, the menu command of
// its main window that opens it, a button of the opened dialog to press next (0: none), and the
// kind the automation channel gives the window that comes.
struct ShownWindow {
    std::string what;
    std::string program;
    std::string mainClass;
    int command = 0;
    int thenClick = 0;
    std::string kind;
};

const ShownWindow kShownWindows[] = {
    {.what = "the get tool's Object Selection", .program = "kv_get", .mainClass = "KV_GET", .command = kMenuAddress,
     .kind = "dialog"},
    // Get pressed with no variable chosen.
    {.what = "the NOOP box", .program = "kv_get", .mainClass = "KV_GET", .command = kMenuAddress, .thenClick = 1,
     .kind = "msgbox"},
    {.what = "the get tool's About box", .program = "kv_get", .mainClass = "KV_GET", .command = 100, .kind = "dialog"},
    {.what = "MIB Walk Setup", .program = "kv_walk", .mainClass = "KV_WALK", .command = 110, .kind = "dialog"},
    {.what = "the walk tool's Save As dialog", .program = "kv_walk", .mainClass = "KV_WALK", .command = 102,
     .kind = "filedialog"},
    {.what = "the editor's entry dialog", .program = "kv_wsnmp", .mainClass = "KV_WSNMP", .command = 40003,
     .kind = "dialog"},
};

// With the window manager (true) and on a bare X server (false).
class OnTheScreen : public UnderAWindowManager, public testing::WithParamInterface<bool> {
protected:
    bool withWindowManager() const override { return GetParam(); }

    // The X window of a window of the program that the automation channel lists: of the X
    // windows with its title, the one transient for another when it has an owner (an About
    // box has its main window's title).
    std::optional<std::string> xWindowOf(const json &window)
    {
        std::optional<std::string> found;
        waitUntil([&] {
            for (const std::string &id : windowsNamed(window["title"]))
                if (window["owner"] == 0 || transientFor(id) != 0)
                    found = id;
            return found && windowOnScreen(display_, *found).isValid();
        });
        return found;
    }

    // How many pixels of the window's own content the screen shows otherwise at its place.
    int apartOnTheScreen(const std::string &id, const std::string &name)
    {
        const QImage own = dumpWindow(display_, id, dirs_.root() / (name + "-window.xwd"));
        const QImage screen = dumpScreen(display_, dirs_.root() / (name + "-screen.xwd"));
        const QRect place = windowOnScreen(display_, id);
        if (own.isNull() || screen.isNull() || !place.isValid())
            return -1;
        return pixelsApart(screen, place.topLeft(), own);
    }
};

// What the screen shows at a dialog, message box or file dialog is its content, a second after
// it comes and again once another window has been over it and gone. (A blinking caret may
// differ between the two dumps: a few pixels may.)
TEST_P(OnTheScreen, DialogsAndBoxesShowTheirContent)
{
    dirs_.writeWinFile("KV_WSNMP.INI", "[Entities]\nlab-agent=127.0.0.1,161,500,0,v1\n[Contexts]\npublic=\n"
                                       "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" +
                                           std::to_string(freeUdpPort()) + "\n");
    for (const ShownWindow &c : kShownWindows) {
        SCOPED_TRACE(c.what);
        tool_ = std::make_unique<Program>(c.program, dirs_, onTheDisplay());
        const int main = tool_->mainWindow(c.mainClass);
        tool_->act({{"op", "menucommand"}, {"hwnd", main}, {"id", c.command}});
        if (c.thenClick) {
            auto dialog = tool_->waitWindow([](const json &w) { return w["kind"] == "dialog" && w["visible"] == true; });
            ASSERT_TRUE(dialog);
            tool_->click((*dialog)["hwnd"], c.thenClick);
        }
        auto window = tool_->waitWindow([&](const json &w) { return w["kind"] == c.kind && w["visible"] == true; });
        ASSERT_TRUE(window);
        const std::optional<std::string> id = xWindowOf(*window);
        ASSERT_TRUE(id) << "no X window shows " << window->dump();
        const QRect place = windowOnScreen(display_, *id);
        const int few = std::max(40, place.width() * place.height() / 500);

        std::this_thread::sleep_for(1s);
        const QImage own = dumpWindow(display_, *id, dirs_.root() / "own.xwd");
        ASSERT_FALSE(own.isNull());
        QImage black(own.size(), QImage::Format_RGB32);
        black.fill(Qt::black);
        EXPECT_GT(pixelsApart(black, {}, own), own.width() * own.height() / 2) << "the window's own content is black";
        EXPECT_LE(apartOnTheScreen(*id, "first"), few);

        {
            const CoveringWindow cover(display_, place.adjusted(-20, -20, 20, 20));
            ASSERT_TRUE(cover.shown());
            EXPECT_TRUE(waitUntil([&] { return apartOnTheScreen(*id, "covered") > place.width() * place.height() / 2; }))
                << "the covering window never showed";
        }
        int apart = -1;
        EXPECT_TRUE(waitUntil([&] { return (apart = apartOnTheScreen(*id, "uncovered")) >= 0 && apart <= few; }, 5s))
            << apart << " pixels apart after the covering window went";
        tool_.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManager, OnTheScreen, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             return info.param ? "UnderIcewm" : "WithoutAWindowManager";
                         });

} // namespace
