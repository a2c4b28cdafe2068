// The automation channel itself, driven against kv_probe: what the state requests show, what
// the acting requests do, their errors, serving inside modal loops, and the socket's life.
#include "tests/client/kv_driver.h"
#include "tests/programs/kv_probe_ids.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using kvtest::json;
using kvtest::Program;
using kvtest::TestDirs;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

using namespace kv_probe;
// The dialog's push buttons, ids 1 and 2 as on every dialog.
constexpr int kOkButton = 1;
constexpr int kCancelButton = 2;

// Each test gets its own kv_probe process and folders, because gtest builds a fresh fixture object
// per test. A test normally sends a request, then polls the echo field or the main window's
// painting for the text the probe shows in reply, so no test relies on fixed sleeps.
class AutomationChannel : public ::testing::Test {
protected:
    // The empty map adds no variables to the probe's environment. A derived fixture that needs
    // some overrides SetUp and calls start() itself, so that a single program is started.
    void SetUp() override { start({}); }

    // This must return void because ASSERT_TRUE leaves the function with a bare return. If the
    // main window never shows up, mainWindow_ stays 0, and gtest skips the test body after a fatal
    // failure in SetUp.
    void start(const std::map<std::string, std::string> &extraEnv)
    {
        // The program is built here and not as a plain member, since its environment is known only
        // once start() is called.
        probe_.emplace("kv_probe", dirs_, extraEnv);
        const auto main = probe_->waitWindowTitled("KV_PROBE");
        ASSERT_TRUE(main) << probe_->windows().dump();
        mainWindow_ = (*main)["hwnd"].get<int>();
    }

    // Valid only after start() has filled the optional; dereferencing it earlier is undefined
    // behaviour.
    Program &probe() { return *probe_; }

    // Goes by command id, not by menu position or text, so reordering the probe's menu does not
    // disturb the callers.
    void choose(int id) { probe().act({{"op", "menucommand"}, {"hwnd", mainWindow_}, {"id", id}}); }

    // Keeps the text of each painted line and drops its coordinates; the order of the answer is
    // preserved.
    std::vector<std::string> paintedTexts()
    {
        std::vector<std::string> texts;
        const json answer = probe().act({{"op", "painted"}, {"hwnd", mainWindow_}});
        for (const json &line : answer["lines"])
            texts.push_back(line["text"]);
        return texts;
    }

    // Polls the main window's painting until a line reads exactly the text.
    ::testing::AssertionResult waitPainted(const std::string &text)
    {
        // Declared outside the lambda so that the lines of the last poll survive a timeout and can
        // be printed in the failure message.
        std::vector<std::string> texts;
        if (kvtest::waitUntil([&] {
                texts = paintedTexts();
                return std::find(texts.begin(), texts.end(), text) != texts.end();
            }))
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << "\"" << text << "\" never painted; last paint:";
        for (const std::string &line : texts)
            failure << " [" << line << "]";
        return failure;
    }

    // Chooses the menu item, waits for the dialog and returns its handle. It returns a value, so a
    // fatal ASSERT cannot be used here: a dialog that never opens is thrown as an exception, while
    // a wrong title or owner is recorded and the test goes on.
    int openDialog()
    {
        choose(IDM_DIALOG);
        // Waiting for visible as well as for the kind keeps a dialog that is listed but not yet
        // shown from being handed to the caller.
        const auto dialog = probe().waitWindow([](const json &w) { return w["kind"] == "dialog" && w["visible"] == true; });
        if (!dialog)
            throw std::runtime_error("the probe dialog did not open");
        EXPECT_EQ((*dialog)["title"], "Probe Dialog");
        EXPECT_EQ((*dialog)["owner"], mainWindow_);
        return (*dialog)["hwnd"].get<int>();
    }

    // The probe writes what it last handled into the echo field, so waiting for the exact text
    // also waits until a request has taken effect in the dialog.
    bool waitEcho(int dialog, const std::string &text)
    {
        return probe().waitControls(dialog, [&](const json &controls) {
            for (const json &c : controls) {
                // The first control with this id decides the round. Without one the lambda returns
                // false and polling goes on until the wait gives up.
                if (c["id"] == IDC_ECHO)
                    return c["text"] == text;
            }
            return false;
        });
    }

    // Succeeds in the first round in which no listed window has the handle, so a handle that is
    // already gone returns true at once.
    bool waitGone(int hwnd)
    {
        return kvtest::waitUntil([&] {
            for (const json &w : probe().windows()) {
                if (w["hwnd"] == hwnd)
                    return false;
            }
            return true;
        });
    }

    // Declared before probe_ on purpose to keep: members are destroyed in reverse order, so the
    // Program goes first and the folders it was started with outlive it.
    TestDirs dirs_;
    std::optional<Program> probe_;
    int mainWindow_ = 0;
};

TEST_F(AutomationChannel, WindowsListsTheMainWindowWithItsFields)
{
    const auto windows = probe().windows();
    ASSERT_EQ(windows.size(), 1u) << windows.dump();
    // Comparing the whole object also fails on a missing or an additional field, so a new field in
    // the windows answer has to be added here.
    EXPECT_EQ(windows[0], json({{"hwnd", mainWindow_}, {"class", "KV_PROBE"}, {"title", "KV_PROBE"}, {"kind", "window"},
                                {"visible", true}, {"enabled", true}, {"owner", 0}}));
}

TEST_F(AutomationChannel, MenuOpensAsAUserWouldAndShowsWhatInitMenuSet)
{
    // The painted count has to be 0 first; only then does the later 1 show that the menu request
    // itself opened the menu.
    ASSERT_TRUE(waitPainted("init menu 0"));
    auto items = probe().act({{"op", "menu"}, {"hwnd", mainWindow_}})["items"];
    ASSERT_TRUE(waitPainted("init menu 1"));
    ASSERT_GE(items.size(), 9u) << items.dump();
    EXPECT_EQ(items[0], json({{"popup", "&File"}, {"text", "&Dialog..."}, {"id", IDM_DIALOG}, {"checked", false},
                              {"enabled", true}}));
    // Returns a copy of the item, or a null value when the id is absent. Indexing that null gives
    // null again, which equals none of the expected values, so a missing item fails the check
    // instead of stopping the test.
    auto find = [](const json &list, int id) {
        for (const json &item : list) {
            if (item["id"] == id)
                return item;
        }
        return json();
    };
    EXPECT_EQ(find(items, IDM_FLAG)["popup"], "&Options");
    EXPECT_EQ(find(items, IDM_FLAG)["checked"], false);
    EXPECT_EQ(find(items, IDM_GRAYED)["enabled"], false);

    // Choosing an item opens the menu first (a second WM_INITMENU), then commands.
    choose(IDM_FLAG);
    ASSERT_TRUE(waitPainted("init menu 2"));
    // Reads the menu afresh, since the items fetched earlier are a snapshot from before the flag
    // was toggled.
    items = probe().act({{"op", "menu"}, {"hwnd", mainWindow_}})["items"];
    EXPECT_EQ(find(items, IDM_FLAG)["checked"], true);
}

TEST_F(AutomationChannel, ControlsListTheDialogsChildrenWithTheFieldsThatApply)
{
    const int dialog = openDialog();
    const json controls = probe().controls(dialog);
    ASSERT_EQ(controls.size(), 11u) << controls.dump();
    // Keyed by id, so of two controls with the same id only the later one is kept and checked
    // below. The size check above uses the full list for that reason.
    std::map<int, json> byId;
    for (const json &c : controls)
        byId[c["id"].get<int>()] = c;

    // The label has id -1. It stands for the controls without state of their own: fields that
    // belong to lists, buttons and edit fields must be absent, not merely false or empty.
    const json &label = byId[-1];
    EXPECT_EQ(label["class"], "Static");
    EXPECT_EQ(label["text"], "&Name:");
    for (const char *absent : {"items", "sel", "checked", "pushed", "readonly"})
        EXPECT_FALSE(label.contains(absent)) << absent;

    EXPECT_EQ(byId[IDC_COMBO]["class"], "ComboBox");
    EXPECT_EQ(byId[IDC_COMBO]["items"], json({"alpha", "beta", "gamma"}));
    // -1 means that nothing is selected yet; the indexes of real items start at 0.
    EXPECT_EQ(byId[IDC_COMBO]["sel"], -1);
    EXPECT_EQ(byId[IDC_LIST]["class"], "ListBox");
    EXPECT_EQ(byId[IDC_LIST]["items"], json({"one", "two", "three"}));
    EXPECT_EQ(byId[IDC_EDIT]["readonly"], false);
    EXPECT_EQ(byId[IDC_ECHO]["readonly"], true);
    // A check box reports checked and no pushed, and the push button below the reverse, so a
    // client can tell the two kinds of button apart by their fields.
    EXPECT_EQ(byId[IDC_LOG]["checked"], false);
    EXPECT_FALSE(byId[IDC_LOG].contains("pushed"));
    EXPECT_EQ(byId[kOkButton]["pushed"], false);
    EXPECT_FALSE(byId[kOkButton].contains("checked"));
    EXPECT_EQ(byId[IDC_DISABLED]["enabled"], false);
    for (const auto &[id, c] : byId) {
        EXPECT_EQ(c["visible"], true) << id;
        EXPECT_GT(c["w"].get<int>(), 0) << id;
        EXPECT_GT(c["h"].get<int>(), 0) << id;
    }
    // The combo box lies left of the edit field on the same row, in dialog-relative pixels.
    EXPECT_LT(byId[IDC_COMBO]["x"].get<int>(), byId[IDC_EDIT]["x"].get<int>());
    EXPECT_EQ(byId[IDC_COMBO]["y"], byId[IDC_EDIT]["y"]);

    // The echo field's colour comes from WM_CTLCOLOR, once it has been painted.
    EXPECT_TRUE(probe().waitControls(dialog, [](const json &cs) {
        for (const json &c : cs) {
            // The default "" covers the rounds before the first paint, when the field may not be
            // there yet; the comparison is then false and polling continues.
            if (c["id"] == IDC_ECHO)
                return c.value("textcolor", "") == "#ff0000";
        }
        return false;
    }));
}

// The steps build on one another. The final status line, "dialog ok edit=hello combo=beta log=1",
// is put together from the earlier type, select and click, so changing one of those steps changes
// the expected text at the end.
TEST_F(AutomationChannel, ActingRequestsReachTheDialogAsUserInput)
{
    const int dialog = openDialog();

    // The index counts from 0: of alpha, beta and gamma, index 1 picks beta, and the echo shows
    // both the number and the text.
    probe().act({{"op", "select"}, {"hwnd", dialog}, {"id", IDC_COMBO}, {"index", 1}});
    EXPECT_TRUE(waitEcho(dialog, "combo sel 1 beta"));
    EXPECT_EQ(probe().control(dialog, IDC_COMBO)->at("sel"), 1);

    probe().act({{"op", "type"}, {"hwnd", dialog}, {"id", IDC_EDIT}, {"text", "hello"}});
    EXPECT_TRUE(waitEcho(dialog, "edit hello"));

    probe().act({{"op", "click"}, {"hwnd", dialog}, {"id", IDC_LOG}});
    EXPECT_TRUE(waitEcho(dialog, "log 1"));
    EXPECT_EQ(probe().control(dialog, IDC_LOG)->at("checked"), true);

    // With double set, the item is not just selected but double-clicked, which the probe echoes as
    // "list double" and the index.
    probe().act({{"op", "select"}, {"hwnd", dialog}, {"id", IDC_LIST}, {"index", 2}, {"double", true}});
    EXPECT_TRUE(waitEcho(dialog, "list double 2"));

    // Moves the focus explicitly before the key request, which names only the dialog and no
    // control.
    probe().act({{"op", "focus"}, {"hwnd", dialog}, {"id", IDC_EDIT}});
    EXPECT_TRUE(probe().waitControls(dialog, [](const json &cs) {
        for (const json &c : cs) {
            // The first control that has the focus settles the round: true if it is the edit
            // field, otherwise another poll.
            if (c["focus"] == true)
                return c["id"] == IDC_EDIT;
        }
        return false;
    }));

    // Enter ends the dialog as OK would, although the focus is in the edit field and not on the
    // button.
    probe().act({{"op", "key"}, {"hwnd", dialog}, {"key", "enter"}});
    EXPECT_TRUE(waitPainted("dialog ok edit=hello combo=beta log=1"));
    EXPECT_TRUE(waitGone(dialog));
}

TEST_F(AutomationChannel, EscapeAndCloseCancelTheDialog)
{
    // These requests lack the hwnd, because each round opens a new dialog and its handle is known
    // only then.
    for (const json &cancel : {json({{"op", "key"}, {"key", "escape"}}), json({{"op", "close"}})}) {
        // OK first, so that the status line shows what the next cancel does.
        int dialog = openDialog();
        probe().act({{"op", "click"}, {"hwnd", dialog}, {"id", kOkButton}});
        ASSERT_TRUE(waitPainted("dialog ok edit= combo= log=0"));
        // The old dialog must be gone before the next openDialog(), whose search accepts any
        // visible dialog and could otherwise return the one that is closing.
        ASSERT_TRUE(waitGone(dialog));

        dialog = openDialog();
        // A copy, since the loop variable is const and the handle still has to be added.
        json request = cancel;
        request["hwnd"] = dialog;
        probe().act(request);
        EXPECT_TRUE(waitPainted("dialog cancel")) << cancel.dump();
        EXPECT_TRUE(waitGone(dialog));
    }
}

TEST_F(AutomationChannel, RequestsAreServedWhileADialogAndAMessageBoxAreOpen)
{
    const int dialog = openDialog();
    // This click opens a modal box, yet the request has to be answered while the box is still up.
    // If the answer came only after the box closed, the test could never get to the lines that
    // close it.
    probe().act({{"op", "click"}, {"hwnd", dialog}, {"id", IDC_ASK}});
    const auto box = probe().waitMessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["title"], "Probe Question");
    EXPECT_EQ((*box)["text"], "Proceed?");
    EXPECT_EQ((*box)["buttons"], json({"Yes", "No"}));
    EXPECT_EQ((*box)["icon"], "question");
    EXPECT_EQ((*box)["owner"], dialog);

    // The message box's loop runs inside the dialog's: both windows, and the dialog's
    // controls, can still be read.
    EXPECT_EQ(probe().windows().size(), 3u);
    EXPECT_EQ(probe().control(dialog, IDC_COMBO)->at("items").size(), 3u);

    // The button is named by its label. The echo then proves that the dialog's code received the
    // result, and not just that the box vanished.
    probe().act({{"op", "answer"}, {"hwnd", (*box)["hwnd"]}, {"button", "No"}});
    EXPECT_TRUE(waitEcho(dialog, "answer No"));
    EXPECT_TRUE(waitGone((*box)["hwnd"].get<int>()));
}

TEST_F(AutomationChannel, MessageBoxFromTheMenuShowsItsIconAndButtons)
{
    choose(IDM_MESSAGE);
    const auto box = probe().waitMessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["icon"], "exclamation");
    EXPECT_EQ((*box)["buttons"], json({"OK", "Cancel"}));
    // Opened from the menu, the box belongs to the main window; the one opened from the dialog has
    // the dialog as its owner.
    EXPECT_EQ((*box)["owner"], mainWindow_);
    probe().act({{"op", "answer"}, {"hwnd", (*box)["hwnd"]}, {"button", "Cancel"}});
    EXPECT_TRUE(waitPainted("message Cancel"));
}

TEST_F(AutomationChannel, BeepsCountMessageBeepCalls)
{
    EXPECT_EQ(probe().act({{"op", "beeps"}})["count"], 0);
    const int dialog = openDialog();
    probe().act({{"op", "click"}, {"hwnd", dialog}, {"id", IDC_BEEP}});
    // The echo is awaited before the count is read, so the click has been handled by then. The
    // count of 0 taken at the start makes the 1 below attributable to this click.
    EXPECT_TRUE(waitEcho(dialog, "beeped"));
    EXPECT_EQ(probe().act({{"op", "beeps"}})["count"], 1);
}

TEST_F(AutomationChannel, PaintedShowsTheLastPaintsTextOutLines)
{
    const auto lines = probe().act({{"op", "painted"}, {"hwnd", mainWindow_}})["lines"];
    ASSERT_EQ(lines.size(), 4u) << lines.dump();
    EXPECT_EQ(lines[0], json({{"x", 10}, {"y", 10}, {"text", "KV_PROBE"}}));
    // The third line is the status text, which waitPainted() looks for in other tests; it reads
    // "idle" until something has happened.
    EXPECT_EQ(lines[2], json({{"x", 10}, {"y", 50}, {"text", "idle"}}));
}

TEST_F(AutomationChannel, MoveSetsTheGeometryInScreenPixels)
{
    probe().act({{"op", "move"}, {"hwnd", mainWindow_}, {"x", 40}, {"y", 50}, {"w", 420}, {"h", 310}});
    // Filled by each poll and kept outside the lambda, so that a timeout can print the last
    // geometry seen.
    json geometry;
    EXPECT_TRUE(kvtest::waitUntil([&] {
        geometry = probe().act({{"op", "geometry"}, {"hwnd", mainWindow_}});
        return geometry["x"] == 40 && geometry["y"] == 50 && geometry["w"] == 420 && geometry["h"] == 310;
    })) << geometry.dump();
    EXPECT_EQ(geometry["topmost"], false);
}

TEST_F(AutomationChannel, ScreenshotWritesAPng)
{
    const fs::path shot = dirs_.work() / "main.png";
    probe().act({{"op", "screenshot"}, {"hwnd", mainWindow_}, {"path", shot.string()}});
    std::ifstream file(shot, std::ios::binary);
    // Zero-filled, so a missing or short file leaves zeros in the array and fails the comparison
    // instead of comparing undefined bytes.
    char signature[8] = {};
    file.read(signature, sizeof signature);
    EXPECT_EQ(std::string(signature, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    // The folder "missing" is not created, so the file cannot be written. Tests that expect a
    // refusal use request() and look at ok themselves, whereas act() is used where the request
    // should succeed.
    const json failed = probe().request(
        {{"op", "screenshot"}, {"hwnd", mainWindow_}, {"path", (dirs_.work() / "missing" / "x.png").string()}});
    EXPECT_EQ(failed["ok"], false);
}

TEST_F(AutomationChannel, SaveDialogShowsItsFilterAndTakesANameAsAUserWould)
{
    choose(IDM_SAVE);
    auto dialog = probe().waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
    ASSERT_TRUE(dialog);
    EXPECT_EQ((*dialog)["filter"], json({"Probe Log", "*.log", "All Files", "*.*"}));
    EXPECT_EQ((*dialog)["defext"], "log");
    EXPECT_EQ((*dialog)["overwriteprompt"], true);
    // The name has no extension, so the default one is added: "first" is saved as "first.log".
    probe().act({{"op", "savefile"}, {"hwnd", (*dialog)["hwnd"]}, {"path", (dirs_.work() / "first").string()}});
    EXPECT_TRUE(waitPainted("saved " + (dirs_.work() / "first.log").string()));

    // An existing file brings the overwrite prompt, owned by the file dialog.
    std::ofstream(dirs_.work() / "taken.log") << "old\n";
    choose(IDM_SAVE);
    dialog = probe().waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
    ASSERT_TRUE(dialog);
    // This name already ends in .log and is kept as it is, so it meets the existing file. The
    // request is answered while the prompt is open, which lets the test answer the prompt next.
    probe().act({{"op", "savefile"}, {"hwnd", (*dialog)["hwnd"]}, {"path", (dirs_.work() / "taken.log").string()}});
    const auto prompt = probe().waitMessageBox();
    ASSERT_TRUE(prompt);
    EXPECT_EQ((*prompt)["owner"], (*dialog)["hwnd"]);
    probe().act({{"op", "answer"}, {"hwnd", (*prompt)["hwnd"]}, {"button", "Yes"}});
    EXPECT_TRUE(waitPainted("saved " + (dirs_.work() / "taken.log").string()));

    choose(IDM_SAVE);
    dialog = probe().waitWindow([](const json &w) { return w["kind"] == "filedialog"; });
    ASSERT_TRUE(dialog);
    probe().act({{"op", "cancelfile"}, {"hwnd", (*dialog)["hwnd"]}});
    EXPECT_TRUE(waitPainted("save cancelled"));
}

TEST_F(AutomationChannel, HelpOpensTheViewerOnTheAskedPageAndQuitClosesIt)
{
    choose(IDM_HELP_CONTENTS);
    const auto viewer = probe().waitWindow([](const json &w) { return w["class"] == "KV_HELP"; });
    ASSERT_TRUE(viewer);
    EXPECT_EQ((*viewer)["title"], "Kovrane WinSNMP Help");
    EXPECT_EQ((*viewer)["kind"], "window");
    EXPECT_EQ((*viewer)["visible"], true);
    EXPECT_TRUE(waitPainted("help contents.html"));

    choose(IDM_HELP_KEY); // "GET"
    EXPECT_TRUE(waitPainted("help get.html"));
    choose(IDM_HELP_MISSING); // "../contents" is no page name
    EXPECT_TRUE(waitPainted("help not found"));
    // Three help commands have been chosen by now, so a count of 1 shows that the open viewer was
    // reused, even for the topic that was not found.
    int viewers = 0;
    for (const json &w : probe().windows())
        viewers += w["class"] == "KV_HELP";
    EXPECT_EQ(viewers, 1);

    choose(IDM_HELP_QUIT);
    EXPECT_TRUE(waitGone((*viewer)["hwnd"].get<int>()));
    EXPECT_TRUE(waitPainted("help none"));
}

// The help folder comes from KV_SHARE_DIR when it is set: an empty share folder has no pages.
class AutomationChannelWithEmptyShare : public AutomationChannel {
protected:
    // Replaces the base version without calling it, because the folder must exist and the variable
    // must be set before the program starts. dirs_ is usable here, as members are constructed
    // before SetUp runs.
    void SetUp() override
    {
        fs::create_directory(dirs_.root() / "share");
        start({{"KV_SHARE_DIR", (dirs_.root() / "share").string()}});
    }
};

TEST_F(AutomationChannelWithEmptyShare, HelpSaysTheTopicIsMissing)
{
    choose(IDM_HELP_CONTENTS);
    // The viewer window opens even without a page to show; the missing topic is reported only in
    // the painted status.
    EXPECT_TRUE(probe().waitWindow([](const json &w) { return w["class"] == "KV_HELP"; }));
    EXPECT_TRUE(waitPainted("help not found"));
}

// One row of the error table. The request is a function because the window handles exist only at
// run time; what labels the row in failure messages.
struct FailingRequest {
    const char *what;
    std::function<json(int mainWindow, int dialog)> request;
};

TEST_F(AutomationChannel, RequestsThatCannotBeServedAnswerAnError)
{
    const int dialog = openDialog();
    // Most rows are a valid request with one thing wrong, so the refusal can be traced to it. For
    // example, the combo box has three items with indexes 0 to 2, so index 3 is the first one past
    // the end. A new error case needs only a new row.
    const FailingRequest cases[] = {
        {"unknown op", [](int, int) { return json({{"op", "fly"}}); }},
        {"no op", [](int, int) { return json({{"hwnd", 1}}); }},
        {"op not a text", [](int, int) { return json({{"op", 5}}); }},
        {"not an object", [](int, int) { return json::array({1, 2}); }},
        {"missing hwnd", [](int, int) { return json({{"op", "controls"}}); }},
        {"hwnd not a number", [](int, int) { return json({{"op", "controls"}, {"hwnd", "x"}}); }},
        {"no window 0", [](int, int) { return json({{"op", "geometry"}, {"hwnd", 0}}); }},
        {"unknown window", [](int, int) { return json({{"op", "painted"}, {"hwnd", 65000}}); }},
        {"unknown control", [](int, int d) { return json({{"op", "click"}, {"hwnd", d}, {"id", 999}}); }},
        {"click an edit field", [](int, int d) { return json({{"op", "click"}, {"hwnd", d}, {"id", IDC_EDIT}}); }},
        {"click a disabled button",
         [](int, int d) { return json({{"op", "click"}, {"hwnd", d}, {"id", IDC_DISABLED}}); }},
        {"select past the end",
         [](int, int d) { return json({{"op", "select"}, {"hwnd", d}, {"id", IDC_COMBO}, {"index", 3}}); }},
        {"select a button", [](int, int d) { return json({{"op", "select"}, {"hwnd", d}, {"id", kOkButton}, {"index", 0}}); }},
        {"type into a read-only field",
         [](int, int d) { return json({{"op", "type"}, {"hwnd", d}, {"id", IDC_ECHO}, {"text", "x"}}); }},
        {"type without text", [](int, int d) { return json({{"op", "type"}, {"hwnd", d}, {"id", IDC_EDIT}}); }},
        {"unknown key", [](int, int d) { return json({{"op", "key"}, {"hwnd", d}, {"key", "tab"}}); }},
        {"key to a window", [](int m, int) { return json({{"op", "key"}, {"hwnd", m}, {"key", "enter"}}); }},
        {"answer a dialog", [](int, int d) { return json({{"op", "answer"}, {"hwnd", d}, {"button", "OK"}}); }},
        {"savefile to a dialog", [](int, int d) { return json({{"op", "savefile"}, {"hwnd", d}, {"path", "/tmp/x"}}); }},
        {"cancelfile to a window", [](int m, int) { return json({{"op", "cancelfile"}, {"hwnd", m}}); }},
        {"unknown menu item", [](int m, int) { return json({{"op", "menucommand"}, {"hwnd", m}, {"id", 999}}); }},
        {"menu of a dialog", [](int, int d) { return json({{"op", "menu"}, {"hwnd", d}}); }},
        {"close no window", [](int, int) { return json({{"op", "close"}, {"hwnd", 0}}); }},
        {"move to no size",
         [](int m, int) { return json({{"op", "move"}, {"hwnd", m}, {"x", 0}, {"y", 0}, {"w", 0}, {"h", 10}}); }},
        {"screenshot without path", [](int m, int) { return json({{"op", "screenshot"}, {"hwnd", m}}); }},
    };
    // All rows go to the same running program, so each answer also shows that the refusal before
    // it left the channel working.
    for (const FailingRequest &c : cases) {
        const json answer = probe().request(c.request(mainWindow_, dialog));
        EXPECT_EQ(answer["ok"], false) << c.what << ": " << answer.dump();
        // contains() comes first so that the later terms run only when the field is there; the
        // error must be a text and must not be empty.
        EXPECT_TRUE(answer.contains("error") && answer["error"].is_string() && !answer["error"].get<std::string>().empty())
            << c.what << ": " << answer.dump();
    }
    // None of them did anything: the dialog is still open and untouched.
    EXPECT_EQ(probe().control(dialog, IDC_ECHO)->at("text"), "");
    EXPECT_EQ(probe().act({{"op", "beeps"}})["count"], 0);
}

// A raw connection: the channel's line framing, and bad JSON.
int connectRaw(const std::string &path)
{
    // Zeroed first, and the copy below leaves out the last byte, so sun_path stays terminated
    // whatever the length of the path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // On failure the descriptor is closed here and -1 returned; on success the caller owns it and
    // has to close it.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Collects newline-terminated answers until at least count have arrived. It returns fewer if the
// connection ends, fails or stays silent too long, and can return more if extra lines came in the
// same read, so callers should check the size.
std::vector<json> readAnswers(int fd, size_t count)
{
    std::string buffer;
    std::vector<json> answers;
    // Five seconds for each recv, not for the whole call; it keeps a missing answer from blocking
    // the test forever.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    while (answers.size() < count) {
        size_t end;
        // A read may end in the middle of a line or hold several. Complete lines are cut off the
        // front, and an unfinished rest stays in the buffer until the next read completes it.
        while ((end = buffer.find('\n')) != std::string::npos) {
            answers.push_back(json::parse(buffer.substr(0, end)));
            buffer.erase(0, end + 1);
        }
        // Without this check another recv would wait for data that is not expected, up to the full
        // timeout.
        if (answers.size() >= count)
            break;
        char chunk[4096];
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        // 0 means the other side closed the connection, a negative value an error or the timeout;
        // either way the answers so far are returned.
        if (got <= 0)
            break;
        buffer.append(chunk, static_cast<size_t>(got));
    }
    return answers;
}

TEST_F(AutomationChannel, EachLineGetsOneAnswerInOrderAndBadJsonIsAnError)
{
    const int fd = connectRaw(probe().socketPath());
    ASSERT_GE(fd, 0);
    // Four lines that give three answers: the count of beeps, an error for the bad JSON, nothing
    // for the empty line, and the windows list, whose line ends in \r\n. They go out in one send,
    // so the program has to split the stream itself, and the bad line must not end the connection.
    const std::string lines = "{\"op\":\"beeps\"}\n{not json\n\n{\"op\":\"windows\"}\r\n";
    ASSERT_EQ(::send(fd, lines.data(), lines.size(), 0), static_cast<ssize_t>(lines.size()));
    const auto answers = readAnswers(fd, 3);
    ::close(fd);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0]["ok"], true);
    EXPECT_TRUE(answers[0].contains("count"));
    EXPECT_EQ(answers[1]["ok"], false);
    EXPECT_TRUE(answers[1]["error"].is_string());
    EXPECT_EQ(answers[2]["ok"], true);
    EXPECT_EQ(answers[2]["windows"].size(), 1u);
}

TEST_F(AutomationChannel, SocketIsPrivateAndGoneWhenTheProgramEnds)
{
    struct stat info{};
    ASSERT_EQ(::stat(probe().socketPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600);

    probe().act({{"op", "close"}, {"hwnd", mainWindow_}});
    // The exit is awaited before looking for the file. The Program object is still alive at that
    // point, so its destructor cannot be what removed the socket.
    EXPECT_EQ(probe().waitExit(), 0);
    EXPECT_FALSE(fs::exists(probe().socketPath()));
}

// Inodes of the sockets a process holds open.
std::set<std::string> socketInodes(int pid)
{
    std::set<std::string> inodes;
    for (const auto &entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        // A descriptor can be closed between the listing and the reading of its link. With the
        // error code this gives an empty target, which fails the prefix test, instead of an
        // exception.
        std::error_code error;
        const std::string target = fs::read_symlink(entry.path(), error).string();
        // A socket's link reads like "socket:[12345]". The prefix is 8 characters long, and the
        // length 14 - 9 = 5 also leaves off the closing bracket, which gives "12345".
        if (target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    return inodes;
}

// Whether any of the inodes is a listening Unix socket (/proc/net/unix flag __SO_ACCEPTCON).
bool listensOnUnixSocket(const std::set<std::string> &inodes)
{
    std::ifstream table("/proc/net/unix");
    std::string line;
    // Skips the line with the column headings.
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, refCount, protocol, flags, type, state, inode;
        // The inode is the seventh column. A path may follow it, but unnamed sockets have none, so
        // it is not read.
        fields >> slot >> refCount >> protocol >> flags >> type >> state >> inode;
        // The flags are hexadecimal text: "00010000" gives 0x10000, the listening bit. Connected
        // sockets of the process lack it and are passed over.
        if (inodes.count(inode) && (std::stoul(flags, nullptr, 16) & 0x10000))
            return true;
    }
    return false;
}

// Runs kv_probe with the command and environment until it is up: whether it came up, and
// whether it listened on a Unix socket meanwhile.
struct ProbeRun {
    bool up;
    bool listening;
};
ProbeRun runProbe(const std::vector<std::string> &command, const std::map<std::string, std::string> &env,
                  const fs::path &work)
{
    fs::remove(work / "probe.ready");
    const int pid = kvtest::startProcess(command, env, work);
    const bool up = kvtest::waitUntil([&] { return fs::exists(work / "probe.ready"); });
    const bool listening = listensOnUnixSocket(socketInodes(pid));
    kvtest::stopProcess(pid);
    return {.up = up, .listening = listening};
}

TEST(AutomationSocket, AStaleSocketAtThePathIsReplaced)
{
    TestDirs dirs;
    const std::string path = (dirs.runtime() / "stale.sock").string();
    // A socket bound and closed, as a program killed before its exit leaves it.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ::close(stale);

    // The driver reaches the program through the path: the channel is served there.
    Program probe("kv_probe", dirs, {{"KV_AUTOMATION", path}});
    EXPECT_TRUE(probe.waitWindowTitled("KV_PROBE"));
    EXPECT_EQ(probe.act({{"op", "beeps"}})["count"], 0);
}

// Whatever lies at the path that is no socket (the variable naming the wrong path) is left as
// it is: the program says so in one line and serves no channel.
TEST(AutomationSocket, APathThatIsNoSocketIsLeftAloneAndNoChannelServed)
{
    TestDirs dirs;
    dirs.writeWinFile("KV_WSNMP.INI", "[Entities]\n");
    const fs::path file = dirs.work() / "notes.txt";
    std::ofstream(file) << "keep me\n";
    const struct {
        const char *what;
        fs::path path;
        std::function<void(const fs::path &)> make;
    } cases[] = {
        {"a file", dirs.runtime() / "file.sock", [](const fs::path &p) { std::ofstream(p) << "keep me\n"; }},
        {"a link to a file", dirs.runtime() / "link.sock", [&](const fs::path &p) { fs::create_symlink(file, p); }},
        {"a folder", dirs.runtime() / "folder.sock", [](const fs::path &p) { fs::create_directory(p); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.make(c.path);
        const fs::file_type type = fs::symlink_status(c.path).type();
        const fs::path said = dirs.root() / (std::string(c.what) + ".stderr");
        auto env = kvtest::baseEnvironment(dirs);
        env["KV_AUTOMATION"] = c.path.string();
        const ProbeRun run = runProbe(kvtest::withStandardErrorTo("kv_probe", said), env, dirs.work());
        ASSERT_TRUE(run.up);
        EXPECT_FALSE(run.listening);
        EXPECT_EQ(kvtest::readFile(said),
                  "automation: " + c.path.string() + " exists and is not a socket; no automation channel\n");
        EXPECT_EQ(fs::symlink_status(c.path).type(), type);
        if (fs::is_regular_file(c.path)) {
            EXPECT_EQ(kvtest::readFile(c.path), "keep me\n");
        }
    }
    EXPECT_EQ(kvtest::readFile(file), "keep me\n");
}

TEST(AutomationSocket, ASocketThatAnotherProgramServesIsNotTakenOver)
{
    TestDirs dirs;
    Program first("kv_probe", dirs);
    struct stat before{};
    // Taken before the second program starts; the inode number is compared later to see whether
    // the socket file was replaced.
    ASSERT_EQ(::stat(first.socketPath().c_str(), &before), 0);

    auto env = kvtest::baseEnvironment(dirs);
    env["KV_AUTOMATION"] = first.socketPath();
    // A work folder of its own, so that the probe.ready awaited below can only come from the
    // second program and not from the first.
    const fs::path secondWork = dirs.work() / "second";
    fs::create_directory(secondWork);
    const int second = kvtest::startProcess({kvtest::programPath("kv_probe")}, env, secondWork);
    const bool up = kvtest::waitUntil([&] { return fs::exists(secondWork / "probe.ready"); });
    // Stopped before the assertion, which returns from the test on failure and would leave the
    // process running.
    kvtest::stopProcess(second);
    ASSERT_TRUE(up);

    struct stat after{};
    ASSERT_EQ(::stat(first.socketPath().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // The unchanged inode covers only the file; this request shows that the first program still
    // answers on it.
    EXPECT_EQ(first.act({{"op", "beeps"}})["count"], 0);
}

TEST(AutomationSocket, NothingListensWithoutTheVariable)
{
    TestDirs dirs;
    const ProbeRun run = runProbe({kvtest::programPath("kv_probe")}, kvtest::baseEnvironment(dirs), dirs.work());
    ASSERT_TRUE(run.up);
    EXPECT_FALSE(run.listening);
    EXPECT_TRUE(fs::is_empty(dirs.runtime()));
}

} // namespace
