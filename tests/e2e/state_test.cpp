// End-to-end tests of kv_state: the real program offscreen, its painted lines read through the
// automation channel, beside other programs of the kit on one hub; its settings file.
#include "tests/client/dialog_checks.h"
#include "tests/client/kv_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace kvtest;

namespace {

// These ids are sent as menucommand and serve as keys into checkMarks(), so they must equal the
// ids in the program's own menu.
constexpr int kMenuAbout = 40001;
constexpr int kMenuKeepOnTop = 40003;
constexpr int kMenuSaveSettings = 40004;
constexpr int kMenuHelp = 40006;
constexpr int kMenuExit = 40007;
constexpr char kTitle[] = "Kovrane WinSNMP DLL Status Checker";

// The two numbers of one painted row, in the order they stand on the line.
struct Usage {
    unsigned used = 0, allocated = 0;
    bool operator==(const Usage &) const = default;
};

class StateTool : public ::testing::Test {
protected:
    // Runs before a test starts its first program, so every program of that test finds this
    // transport section. The trap port is picked free at set-up rather than fixed, which keeps the
    // test off a port already in use.
    void SetUp() override
    {
        dirs.writeWinFile("KV_WSNMP.INI", "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" +
                                              std::to_string(freeUdpPort()) + "\n");
    }

    // Leaves its result in mainWindow, because ASSERT_TRUE can only stand in a function that
    // returns void. It may be called again after exitTool(), which is how the tests check what
    // survives a restart.
    void start()
    {
        tool = std::make_unique<Program>("kv_state", dirs);
        auto main = tool->waitWindow([](const json &w) { return w["class"] == "KV_STATE" && w["kind"] == "window"; });
        ASSERT_TRUE(main);
        EXPECT_EQ((*main)["title"], kTitle);
        mainWindow = (*main)["hwnd"];
    }

    // Leaves through the menu and waits for the process to end, so that whatever the program saves
    // on exit is on disk before a test reads the settings file. Resetting the pointer makes room
    // for the next start().
    void exitTool()
    {
        tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuExit}});
        EXPECT_EQ(tool->waitExit(10s), 0);
        tool.reset();
    }

    // Asks for the menu afresh on each call, so a mark is as current as the call. The tests look
    // ids up with at(), which throws if the menu lacks the item.
    std::map<int, bool> checkMarks()
    {
        std::map<int, bool> marks;
        const json menu = tool->act({{"op", "menu"}, {"hwnd", mainWindow}});
        for (const json &item : menu["items"])
            marks[item["id"].get<int>()] = item["checked"].get<bool>();
        return marks;
    }

    json painted() { return tool->act({{"op", "painted"}, {"hwnd", mainWindow}})["lines"]; }

    // The counts of the painted line that starts with the table's label ("Tasks:").
    std::optional<Usage> usage(const std::string &label)
    {
        for (const json &line : painted()) {
            const std::string text = line["text"];
            Usage u;
            // Scanning begins just past the label and %u skips the padding, so "Tasks:" followed
            // by blanks, 1, blanks and 64 gives used 1 and allocated 64. Both numbers must parse,
            // otherwise the search goes on to the next line.
            if (text.rfind(label, 0) == 0 && std::sscanf(text.c_str() + label.size(), "%u %u", &u.used, &u.allocated) == 2)
                return u;
        }
        return std::nullopt;
    }

    bool waitUsed(const std::string &label, unsigned used, std::chrono::milliseconds timeout)
    {
        // A row that is not painted yet counts as not reached, so this can be called right after
        // start().
        return waitUntil([&] { auto u = usage(label); return u && u->used == used; }, timeout);
    }

    std::filesystem::path settingsFile() const { return dirs.windir() / "KV_STATE.INI"; }

    TestDirs dirs;
    // Declared after dirs and therefore destroyed before it: a program still running when a test
    // ends goes before the directories it works in.
    std::unique_ptr<Program> tool;
    int mainWindow = 0;
};

// Nine lines at x = 0, one line height apart from y = 0, the counts in their columns; the
// screenshot is written for a reader to see.
TEST_F(StateTool, PaintsNineAlignedLinesAndAScreenshotShowsThem)
{
    start();
    // Once Tasks shows 1 the program has counted itself, so the layout is read from a filled
    // table.
    ASSERT_TRUE(waitUsed("Tasks:", 1, 5s)) << painted().dump();
    const json lines = painted();
    ASSERT_EQ(lines.size(), 9u);
    const char *labels[] = {"TableName", "Tasks:", "Sessions:", "Entities:", "Contexts:",
                            "VBLs:", "PDUs:", "SendRecv:", "Traps:"};
    // The line height depends on the font, so it is measured from the first two rows. With a step
    // of 16, row 3 must lie at y = 48.
    const int step = lines[1]["y"].get<int>() - lines[0]["y"].get<int>();
    // Without a lower bound, a step of 0 would let nine rows painted on top of each other pass the
    // check in the loop.
    EXPECT_GT(step, 5);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string text = lines[i]["text"];
        SCOPED_TRACE(text);
        EXPECT_EQ(text.rfind(labels[i], 0), 0u);
        EXPECT_EQ(lines[i]["x"], 0);
        EXPECT_EQ(lines[i]["y"], static_cast<int>(i) * step);
        // The heading row has no counts, so only the eight table rows are held to the columns. The
        // indexes are zero-based, and a length of 23 means that nothing follows the allocated
        // count.
        if (i > 0) {
            EXPECT_EQ(text.size(), 23u);
            EXPECT_NE(text[15], ' ') << "used count ends in column 16";
            EXPECT_NE(text[22], ' ') << "allocated count ends in column 23";
        }
    }

    // A set place and size keep the picture independent of the default window size.
    tool->act({{"op", "move"}, {"hwnd", mainWindow}, {"x", 0}, {"y", 0}, {"w", 300}, {"h", 220}});
    expectScreenshot(*tool, mainWindow, "kv_state-main.png");
}

// Tasks counts every program the hub serves, kv_state included; Sessions those they opened;
// both go down within a second when a program ends.
TEST_F(StateTool, CountsTheProgramsBesideItAndTheirSessions)
{
    start();
    ASSERT_TRUE(waitUsed("Tasks:", 1, 5s));
    // The status program may hold sessions of its own, so the later checks compare with this
    // baseline: two more with both programs running, one more after the first has ended.
    const Usage sessionsAlone = *usage("Sessions:");
    // Held by pointer so that it can be ended in mid-test, while the second program lives to the
    // end of the scope.
    auto get = std::make_unique<Program>("kv_get", dirs);
    Program second("kv_get", dirs);
    ASSERT_TRUE(waitUsed("Tasks:", 3, 10s)) << painted().dump();
    ASSERT_TRUE(waitUsed("Sessions:", sessionsAlone.used + 2, 5s)) << painted().dump();

    get.reset(); // killed: its connection ends with it
    // Taken after the reset, so the time spent ending the process is not counted.
    const auto ended = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitUsed("Tasks:", 2, 1s)) << painted().dump();
    EXPECT_TRUE(waitUsed("Sessions:", sessionsAlone.used + 1, 1s)) << painted().dump();
    // Each wait above has its own limit of 1 s, which could add up to 2 s. This bound makes both
    // counts fall within about one second of the same moment.
    EXPECT_LT(std::chrono::steady_clock::now() - ended, 1200ms);
}

TEST_F(StateTool, FirstStartOpensAtTheCornerAndWritesNoSettings)
{
    start();
    const json place = tool->act({{"op", "geometry"}, {"hwnd", mainWindow}});
    EXPECT_EQ(place["x"], 0);
    EXPECT_EQ(place["y"], 0);
    EXPECT_GT(place["w"].get<int>(), 100) << "the default size";
    EXPECT_FALSE(place["topmost"].get<bool>());
    const auto marks = checkMarks();
    EXPECT_FALSE(marks.at(kMenuKeepOnTop));
    EXPECT_FALSE(marks.at(kMenuSaveSettings));
    exitTool();
    // Checked after the exit, since that is when a position would be saved.
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

// Save settings is written when toggled; the other keys only at exit while it is on.
TEST_F(StateTool, SaveSettingsWritesTheSixKeysAndOffLeavesThemAsTheyWere)
{
    start();
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuSaveSettings}});
    // Comparing the whole file shows that the toggle writes this one key and no position yet.
    ASSERT_TRUE(waitUntil([&] { return readFile(settingsFile()) == "[WinPos]\nSaveSettings=1\n"; }))
        << readFile(settingsFile());
    EXPECT_TRUE(checkMarks().at(kMenuSaveSettings));
    tool->act({{"op", "move"}, {"hwnd", mainWindow}, {"x", 40}, {"y", 30}, {"w", 320}, {"h", 240}});
    // The exit saves the current frame, so the move must have taken effect before the program is
    // told to leave.
    ASSERT_TRUE(waitUntil([&] { return tool->act({{"op", "geometry"}, {"hwnd", mainWindow}})["x"] == 40; }));
    exitTool();
    const std::string saved = readFile(settingsFile());
    // Width and Length are checked for presence only; the saved rectangle test compares their
    // values.
    for (const char *key : {"SaveSettings=1\n", "Left=40\n", "Top=30\n", "Width=", "Length=", "OnTop=0\n"})
        EXPECT_NE(saved.find(key), std::string::npos) << key << " in " << saved;

    start();
    EXPECT_TRUE(checkMarks().at(kMenuSaveSettings));
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuSaveSettings}});
    // The expected file is the saved one with a single digit changed. Both strings are 14
    // characters long, so every other byte stays in place.
    std::string off = saved;
    off.replace(off.find("SaveSettings=1"), 14, "SaveSettings=0");
    ASSERT_TRUE(waitUntil([&] { return readFile(settingsFile()) == off; })) << readFile(settingsFile());
    // Moves the window away from the saved 40, 30, so that a position wrongly written at exit
    // would show up in the comparison below.
    tool->act({{"op", "move"}, {"hwnd", mainWindow}, {"x", 90}, {"y", 80}, {"w", 300}, {"h", 200}});
    exitTool();
    EXPECT_EQ(readFile(settingsFile()), off);
}

// The saved rectangle is the frame the window opens with and the one saved again at exit,
// wherever it lies, partly off the screen included.
TEST_F(StateTool, ASavedRectangleIsTheOneShownAndSavedAgain)
{
    struct Case {
        int left, top, width, length;
    };
    // The second case has negative coordinates, which must come back unchanged and not be pulled
    // to the screen's edge.
    for (const Case c : {Case{.left = 200, .top = 150, .width = 400, .length = 300},
                         Case{.left = -10, .top = -20, .width = 320, .length = 240}}) {
        const std::string settings = "[WinPos]\nSaveSettings=1\nLeft=" + std::to_string(c.left) + "\nTop=" +
                                     std::to_string(c.top) + "\nWidth=" + std::to_string(c.width) + "\nLength=" +
                                     std::to_string(c.length) + "\nOnTop=0\n";
        dirs.writeWinFile("KV_STATE.INI", settings);
        start();
        const json shown = tool->act({{"op", "geometry"}, {"hwnd", mainWindow}});
        EXPECT_EQ(shown["x"], c.left);
        EXPECT_EQ(shown["y"], c.top);
        EXPECT_EQ(shown["w"], c.width);
        EXPECT_EQ(shown["h"], c.length);
        exitTool();
        // The file is compared byte for byte, so the order and the form of the keys must survive
        // the round trip as well as the numbers.
        EXPECT_EQ(readFile(settingsFile()), settings);
    }
}

TEST_F(StateTool, AWindowMovedWhileOnTopReopensInPlaceAndOnTop)
{
    start();
    // Keep on top comes first, so the move below acts on a window that is already topmost. Save
    // settings must be on by the exit, or nothing of this would be there for the second start.
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuKeepOnTop}});
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuSaveSettings}});
    tool->act({{"op", "move"}, {"hwnd", mainWindow}, {"x", 123}, {"y", 77}, {"w", 340}, {"h", 260}});
    json before;
    ASSERT_TRUE(waitUntil([&] {
        // Each poll overwrites before, so once the wait succeeds it holds the settled geometry
        // that the reopened window is compared with.
        before = tool->act({{"op", "geometry"}, {"hwnd", mainWindow}});
        return before["x"] == 123 && before["topmost"] == true;
    })) << before.dump();
    exitTool();

    start();
    const json after = tool->act({{"op", "geometry"}, {"hwnd", mainWindow}});
    for (const char *field : {"x", "y", "w", "h", "topmost"})
        EXPECT_EQ(after[field], before[field]) << field;
    const auto marks = checkMarks();
    EXPECT_TRUE(marks.at(kMenuKeepOnTop));
    EXPECT_TRUE(marks.at(kMenuSaveSettings));

    // Keep on top off again: the window goes back among the others, in place.
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuKeepOnTop}});
    ASSERT_TRUE(waitUntil([&] { return tool->act({{"op", "geometry"}, {"hwnd", mainWindow}})["topmost"] == false; }));
    EXPECT_EQ(tool->act({{"op", "geometry"}, {"hwnd", mainWindow}})["x"], 123);
    EXPECT_FALSE(checkMarks().at(kMenuKeepOnTop));
}

TEST_F(StateTool, AboutShowsTheKitsBoxAndHelpOpensTheHelp)
{
    start();
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuAbout}});
    auto about = tool->waitWindow([](const json &w) { return w["kind"] == "dialog" && w["title"] == "KV_STATE"; });
    ASSERT_TRUE(about);
    EXPECT_EQ((*about)["owner"], mainWindow);
    // Control 1 is the OK button by the Windows convention (IDOK). The box is dismissed before its
    // owner gets the Help command.
    tool->act({{"op", "click"}, {"hwnd", (*about)["hwnd"]}, {"id", 1}});
    tool->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuHelp}});
    EXPECT_TRUE(tool->waitWindow([](const json &w) { return w["class"] == "KV_HELP" && w["visible"] == true; }));
}

// WinSNMP that cannot start is said in the "SnmpStartup" box; the window keeps running and
// shows what the library reports of this task alone.
TEST_F(StateTool, AStartThatFailsIsSaidAndTheWindowStaysOpen)
{
    // A plain file stands where the runtime directory should be. Nothing can be created beneath
    // it, even by root, whom a directory without write permission would not stop.
    std::filesystem::path notADirectory = dirs.root() / "not-a-directory";
    std::ofstream(notADirectory) << "";
    // Started here and not through start(), because the environment has to be changed and the
    // message box must be answered before the main window is looked for.
    tool = std::make_unique<Program>("kv_state", dirs, std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", notADirectory.string()}});
    auto box = tool->waitMessageBox(15s);
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["title"], "SnmpStartup");
    // Only the beginning is compared, as the version numbers follow it. A result of 0 is WinSNMP's
    // SNMPAPI_FAILURE.
    EXPECT_EQ((*box)["text"].get<std::string>().rfind("Ret= 0,Maj= ", 0), 0u) << (*box)["text"];
    tool->act({{"op", "answer"}, {"hwnd", (*box)["hwnd"]}, {"button", "OK"}});
    auto main = tool->waitWindow([](const json &w) { return w["class"] == "KV_STATE" && w["kind"] == "window"; });
    ASSERT_TRUE(main);
    mainWindow = (*main)["hwnd"];
    // The table keeps its nine rows even without a working start, and exitTool() then expects the
    // usual exit status of 0.
    EXPECT_TRUE(waitUntil([&] { return painted().size() == 9; }));
    exitTool();
}

} // namespace
