// End-to-end tests of kv_wsnmp, the database editor: the real program offscreen, driven through
// its automation channel, writing the local database that kv_get and the profile layer read.
#include "tests/client/dialog_checks.h"
#include "tests/client/kv_driver.h"

#include "platform/windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace kvtest;

namespace {

// Command ids of the editor's menu, sent as plain numbers through the channel's "menucommand"
// operation. They have to equal the ids the program's own menu carries, or a test opens another
// section or waits for a window that does not come.
constexpr int kMenuAbout = 40001;
constexpr int kMenuContexts = 40002;
constexpr int kMenuEntities = 40003;
constexpr int kMenuEnterprises = 40008;
constexpr int kMenuVariables = 40009;
constexpr int kMenuUsers = 40013;
constexpr int kMenuExit = 40011;
constexpr int kMenuHelp = 40012;

// Control ids of the section dialog. The five sections are driven through this one set, so a
// helper that takes a dialog handle works for whichever section is open.
constexpr int kEntryList = 1005;
constexpr int kEntryName = 1003;
constexpr int kEntryValue = 1002;
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kDelete = 3;
constexpr int kUpdate = 4;

// The entries stand unsorted (router-b before Router-A, sysName before sysDescr), so a list shown
// in file order differs from the sorted one. "public" is both a context with an empty value and a
// user with a filled one, which tells the two sections apart. Tests compare the whole text, so the
// comment line and the blank line must survive an edit too.
const std::string kDatabase = "; the editor keeps every other line\n"
                              "[Entities]\n"
                              "router-b=127.0.0.1,16162\n"
                              "Router-A=127.0.0.1,16161\n"
                              "switch=127.0.0.1,16163,350,0,v2c\n"
                              "\n"
                              "[Contexts]\n"
                              "public=\n"
                              "[Enterprises]\n"
                              "999=Kovrane\n"
                              "[MIB Variables]\n"
                              "sysName=1.3.6.1.2.1.1.5.0,ds,rw\n"
                              "sysDescr=1.3.6.1.2.1.1.1.0,ds,ro\n"
                              "[Users]\n"
                              "public=opsha,SHA,sha-auth-pass\n";

// Replaces the first occurrence, and an empty replacement deletes it. The searched text must be
// present: otherwise find() gives npos and replace() throws std::out_of_range, so a mistyped
// expectation ends the test instead of comparing against unchanged text.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

class Editor : public ::testing::Test {
protected:
    // Launches the editor on the given database. An empty string writes nothing, which serves two
    // kinds of test: one that wants no database at all, and one that has written its own file
    // beforehand. An ASSERT that fails in here returns from start() alone; the test body goes on.
    void start(const std::string &ini = kDatabase)
    {
        if (!ini.empty())
            dirs.writeWinFile("KV_WSNMP.INI", ini);
        // Looked up after the optional write and before the launch, so it tells what the program
        // finds when it starts. With a file prepared by the test it is false, and no offer is
        // waited for.
        const bool firstRun = !std::filesystem::exists(database());
        editor = std::make_unique<Program>("kv_wsnmp", dirs);
        mainWindow = editor->mainWindow("KV_WSNMP");
        // Without a database the editor first offers the kit's sample; these tests decline it.
        if (firstRun) {
            const auto offer = editor->waitMessageBox();
            ASSERT_TRUE(offer);
            editor->answer(*offer, "No");
            // The offer has to be gone before a test goes on, or its next waitMessageBox() could
            // pick up this box instead of the one it caused.
            ASSERT_TRUE(editor->waitWindowGone((*offer)["hwnd"]));
        }
    }

    std::filesystem::path database() const { return dirs.windir() / "KV_WSNMP.INI"; }

    // Sends the menu command and takes whichever dialog is visible, without looking at its title.
    // An earlier dialog must therefore be closed first, which is why tests call waitClosed()
    // between two openings. If no dialog comes, the failure is recorded and 0 returned.
    int openSection(int command)
    {
        editor->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", command}});
        auto dialog = editor->waitWindow([](const json &w) { return w["kind"] == "dialog" && w["visible"] == true; });
        EXPECT_TRUE(dialog);
        return dialog ? (*dialog)["hwnd"].get<int>() : 0;
    }

    // A snapshot of the list control, with "items" in displayed order and "sel" as a zero-based
    // index, -1 for no selection. The result is dereferenced at once, so the dialog must be open.
    json list(int dialog) { return *editor->control(dialog, kEntryList); }

    void select(int dialog, const std::string &name, bool doubleClick = false)
    {
        // Kept as a named copy because begin(), end() and the index computed below must all refer
        // to one and the same array; calling list() again would give another.
        const json items = list(dialog)["items"];
        auto it = std::find(items.begin(), items.end(), name);
        ASSERT_NE(it, items.end()) << name << " not in " << items.dump();
        // The channel selects by position, so the name is turned into its offset in the displayed
        // order: "router-b" in Router-A, router-b, switch is sent as index 1.
        editor->act({{"op", "select"}, {"hwnd", dialog}, {"id", kEntryList}, {"index", it - items.begin()},
                     {"double", doubleClick}});
    }

    json waitBox()
    {
        auto box = editor->waitMessageBox();
        EXPECT_TRUE(box);
        return box ? *box : json::object();
    }

    // Message boxes count as well as dialogs. After a Yes, a refusal box therefore keeps
    // waitClosed() from succeeding, so a closed dialog stands for an accepted change.
    bool dialogOpen()
    {
        for (const json &w : editor->windows())
            if (w["kind"] == "dialog" || w["kind"] == "msgbox")
                return true;
        return false;
    }

    bool waitClosed() { return waitUntil([&] { return !dialogOpen(); }); }

    // Until no message box is open; then whether the section's dialog still is.
    bool onlyDialogLeft(const std::string &title)
    {
        // Both halves are needed, in this order. The dialog stays in the window list while a box
        // stands over it, so its title alone would not show that the box has gone. If a box
        // outlasts the wait, the result is false without a look at the title.
        return waitUntil([&] {
            for (const json &w : editor->windows())
                if (w["kind"] == "msgbox")
                    return false;
            return true;
        }) && editor->waitWindowTitled(title, 1s).has_value();
    }

    // Types the entry and presses Update, answering the question with the button.
    void update(int dialog, const std::string &name, const std::string &value, const std::string &button)
    {
        editor->type(dialog, kEntryName, name);
        editor->type(dialog, kEntryValue, value);
        editor->click(dialog, kUpdate);
        const json box = waitBox();
        // The caption is the typed name, not the entry selected when the dialog opened. It shows
        // that Update acts on the contents of the fields.
        EXPECT_EQ(box["title"], name);
        EXPECT_EQ(box["text"], "UPDATE FILE - Are you sure?");
        EXPECT_EQ(box["icon"], "question");
        EXPECT_EQ(box["buttons"], (json{"Yes", "No"}));
        // Returns as soon as the answer is given. What follows depends on the case, and the caller
        // checks it: waitClosed() after an accepted Yes, onlyDialogLeft() after a No, or a wait
        // for the refusal box.
        editor->answer(box, button);
    }

    // Declared before the program so that it is destroyed after it: members go in reverse order,
    // and the editor works in these directories until it ends.
    TestDirs dirs;
    std::unique_ptr<Program> editor;
    int mainWindow = 0;
};

// Each Edit command opens its own section, titled with the section's name, listed sorted
// without regard to case, the first entry selected with its value; screenshots of each.
TEST_F(Editor, EachCommandOpensItsSectionSortedAndTitled)
{
    start();
    auto main = editor->waitWindow([](const json &w) { return w["class"] == "KV_WSNMP"; });
    EXPECT_EQ((*main)["title"], "Kovrane WinSNMP Local Database Editor");
    struct Case {
        int command;
        const char *title;
        std::vector<std::string> items;
        const char *firstValue;
        const char *shot;
    };
    const Case cases[] = {
        {kMenuContexts, "Contexts", {"public"}, "", "kv_wsnmp-contexts.png"},
        {kMenuEntities, "Entities", {"Router-A", "router-b", "switch"}, "127.0.0.1,16161", "kv_wsnmp-entities.png"},
        {kMenuEnterprises, "Enterprises", {"999"}, "Kovrane", "kv_wsnmp-enterprises.png"},
        {kMenuVariables, "MIB Variables", {"sysDescr", "sysName"}, "1.3.6.1.2.1.1.1.0,ds,ro", "kv_wsnmp-variables.png"},
        // An SNMPv3 user is shown with its passphrase hidden.
        {kMenuUsers, "Users", {"public"}, "opsha,SHA,********", "kv_wsnmp-users.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const int dialog = openSection(c.command);
        auto shown = editor->waitWindowTitled(c.title);
        ASSERT_TRUE(shown);
        EXPECT_EQ((*shown)["owner"], mainWindow);
        const json entries = list(dialog);
        EXPECT_EQ(entries["items"], json(c.items));
        EXPECT_EQ(entries["sel"], 0);
        EXPECT_EQ(editor->text(dialog, kEntryName), c.items[0]);
        EXPECT_EQ(editor->text(dialog, kEntryValue), c.firstValue);
        expectScreenshot(*editor, dialog, c.shot);
        editor->click(dialog, kCancel);
        ASSERT_TRUE(waitClosed());
    }
    EXPECT_EQ(readFile(database()), kDatabase);
}

// An entry added with Update is listed in its sorted place at the next opening, and kv_get
// lists it at its own next dialog opening without a restart.
TEST_F(Editor, UpdateAddsAnEntryThatTheEditorAndKvGetListNext)
{
    // The added section gives kv_get a loopback address and a port that is free at the moment. The
    // file is written here, and start("") then leaves it alone.
    dirs.writeWinFile("KV_WSNMP.INI", kDatabase + "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" +
                                          std::to_string(freeUdpPort()) + "\n");
    start("");
    // Runs on the same directories as the editor, so both programs work on one database file. Its
    // window handles are its own and must be used through this object.
    Program get("kv_get", dirs);
    auto getMain = get.waitWindow([](const json &w) { return w["class"] == "KV_GET" && w["kind"] == "window"; });
    ASSERT_TRUE(getMain);
    // Opens kv_get's dialog, copies the agent list and cancels. Waiting until the dialog is gone
    // matters because the next call searches by title and could otherwise read the old dialog with
    // its old list.
    auto getAgents = [&] {
        get.act({{"op", "menucommand"}, {"hwnd", (*getMain)["hwnd"]}, {"id", 112}});
        auto dialog = get.waitWindowTitled("Object Selection");
        json items = (*get.control((*dialog)["hwnd"], 1006))["items"];
        get.act({{"op", "click"}, {"hwnd", (*dialog)["hwnd"]}, {"id", 2}});
        waitUntil([&] {
            for (const json &w : get.windows())
                if (w["kind"] == "dialog")
                    return false;
            return true;
        });
        return items;
    };
    // Taken before the update, so that the difference in the second reading can come from nothing
    // but the new entry.
    EXPECT_EQ(getAgents(), (json{"Router-A", "router-b", "switch"}));

    int dialog = openSection(kMenuEntities);
    update(dialog, "Router-M", "127.0.0.1,16164", "Yes");
    ASSERT_TRUE(waitClosed());
    // In the file the new entry goes to the end of its section, straight after the switch line.
    // Sorting is a matter of display and does not reorder the file.
    EXPECT_NE(readFile(database()).find("switch=127.0.0.1,16163,350,0,v2c\nRouter-M=127.0.0.1,16164\n"), std::string::npos)
        << readFile(database());

    dialog = openSection(kMenuEntities);
    // This is where ignoring case shows: a plain byte comparison would put Router-M before
    // router-b, as capitals come before small letters.
    EXPECT_EQ(list(dialog)["items"], (json{"Router-A", "router-b", "Router-M", "switch"}));
    EXPECT_EQ(getAgents(), (json{"Router-A", "router-b", "Router-M", "switch"}));
}

// One overwrite and one deletion in different sections, each compared with the complete file, so a
// side effect on a neighbouring line or on the order of entries fails the test.
TEST_F(Editor, UpdateOverwritesAValueAndDeleteRemovesTheEntry)
{
    start();
    int dialog = openSection(kMenuVariables);
    select(dialog, "sysName");
    EXPECT_EQ(editor->text(dialog, kEntryValue), "1.3.6.1.2.1.1.5.0,ds,rw");
    update(dialog, "sysName", "1.3.6.1.2.1.1.5.0,DS,RW", "Yes");
    ASSERT_TRUE(waitClosed());
    // The new value differs from the old in letter case alone, which shows that it is stored as
    // typed. The expected text then serves as the starting point for the deletion below.
    const std::string changed = replaced(kDatabase, "sysName=1.3.6.1.2.1.1.5.0,ds,rw", "sysName=1.3.6.1.2.1.1.5.0,DS,RW");
    EXPECT_EQ(readFile(database()), changed);

    dialog = openSection(kMenuEntities);
    select(dialog, "router-b");
    editor->click(dialog, kDelete);
    const json box = waitBox();
    EXPECT_EQ(box["title"], "router-b");
    EXPECT_EQ(box["text"], "DELETE ENTRY - Are you sure?");
    EXPECT_EQ(box["icon"], "question");
    editor->answer(box, "Yes");
    ASSERT_TRUE(waitClosed());
    // The line break is part of what is removed: the entry's line disappears entirely and leaves
    // no blank line behind.
    EXPECT_EQ(readFile(database()), replaced(changed, "router-b=127.0.0.1,16162\n", ""));
}

// No to either question leaves the file untouched byte for byte, and the dialog open.
TEST_F(Editor, AnsweringNoLeavesTheFileUntouched)
{
    // CR LF line ends and blanks around a name are details that a read and rewrite would easily
    // normalise. Comparing with this text shows that answering No does not rewrite the file at
    // all.
    const std::string crlf = "[Entities]\r\nrouter=127.0.0.1\r\n  odd spacing  =kept as it is\r\n";
    start(crlf);
    const int dialog = openSection(kMenuEntities);
    update(dialog, "new-one", "127.0.0.1,9", "No");
    ASSERT_TRUE(onlyDialogLeft("Entities"));
    select(dialog, "router");
    editor->click(dialog, kDelete);
    editor->answer(waitBox(), "No");
    EXPECT_TRUE(onlyDialogLeft("Entities"));
    EXPECT_EQ(readFile(database()), crlf);
}

// A value the tools would refuse is said after the question, naming the field and why: No goes
// back to the dialog with the file untouched, Yes writes it all the same.
TEST_F(Editor, AValueTheToolsRefuseIsSaidAndWrittenOnlyOnYes)
{
    start();
    const struct {
        int command;
        const char *section;
        const char *name;
        const char *value;
        const char *problem;
    } cases[] = {
        {kMenuEntities, "Entities", "lab", "127.0.0.1,70000", "port: \"70000\" is no number from 1 to 65535"},
        {kMenuEntities, "Entities", "lab", "127.0.0.1,161,5s", "timeout: \"5s\" is no number from 0 to 4294967295"},
        {kMenuEntities, "Entities", "lab", "127.0.0.1,161,500,-1", "retries: \"-1\" is no number from 0 to 4294967295"},
        {kMenuEntities, "Entities", "lab", "127.0.0.1,161,500,0,v4", "version: \"v4\" is none of v1, v2c and v3"},
        {kMenuEntities, "Entities", "lab", ",161", "address: none is given"},
        {kMenuUsers, "Users", "public", "opsha,SHA,short", "the authentication passphrase is shorter than 8 characters"},
        {kMenuUsers, "Users", "public", "opsha,SHA,sha-auth-pass,AES", "the privacy passphrase is shorter than 8 characters"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        dirs.writeWinFile("KV_WSNMP.INI", kDatabase);
        for (const char *answer : {"No", "Yes"}) {
            const int dialog = openSection(c.command);
            update(dialog, c.name, c.value, "Yes");
            const json box = waitBox();
            EXPECT_EQ(box["title"], c.name);
            EXPECT_EQ(box["text"], std::string(c.section) + " entry \"" + c.name + "\": " + c.problem +
                                       ".\nThe kit's tools will refuse this value.\n\nWrite it anyway?");
            EXPECT_EQ(box["icon"], "exclamation");
            EXPECT_EQ(box["buttons"], (json{"Yes", "No"}));
            editor->answer(box, answer);
            if (std::string(answer) == "No") {
                ASSERT_TRUE(onlyDialogLeft(c.section));
                EXPECT_EQ(readFile(database()), kDatabase);
                editor->click(dialog, kCancel);
            }
            ASSERT_TRUE(waitClosed());
        }
        EXPECT_NE(readFile(database()).find(std::string(c.name) + "=" + c.value + "\n"), std::string::npos)
            << readFile(database());
    }
}

// An agent name longer than the tools' 63 characters is refused in a box that says the limit.
TEST_F(Editor, AnAgentNameLongerThanTheToolsTakeIsRefused)
{
    start();
    const int dialog = openSection(kMenuEntities);
    editor->type(dialog, kEntryName, std::string(64, 'n'));
    editor->type(dialog, kEntryValue, "127.0.0.1");
    editor->click(dialog, kUpdate);
    const json box = waitBox();
    EXPECT_EQ(box["title"], "Invalid Request");
    EXPECT_EQ(box["text"], "An agent name may have at most 63 characters; this one has 64.");
    EXPECT_EQ(box["icon"], "stop");
    editor->answer(box, "OK");
    ASSERT_TRUE(onlyDialogLeft("Entities"));
    EXPECT_EQ(readFile(database()), kDatabase);

    update(dialog, std::string(63, 'n'), "127.0.0.1", "Yes");
    ASSERT_TRUE(waitClosed());
    EXPECT_NE(readFile(database()).find(std::string(63, 'n') + "=127.0.0.1\n"), std::string::npos);
}

// The Users dialog hides passphrases until the value is edited; an entry updated without
// editing its value keeps its passphrases, never the hidden form.
TEST_F(Editor, UsersPassphrasesAreHiddenUntilTheValueIsEdited)
{
    const std::string ini = kDatabase + "v3priv=opsha, SHA ,sha-auth-pass,AES,aes-priv-pass\n";
    start(ini);
    int dialog = openSection(kMenuUsers);
    select(dialog, "v3priv");
    EXPECT_EQ(editor->text(dialog, kEntryValue), "opsha, SHA ,********,AES,********");
    editor->click(dialog, kUpdate);
    editor->answer(waitBox(), "Yes");
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(readFile(database()), ini);

    dialog = openSection(kMenuUsers);
    select(dialog, "v3priv");
    editor->act({{"op", "focus"}, {"hwnd", dialog}, {"id", kEntryValue}});
    EXPECT_TRUE(editor->waitControl(dialog, kEntryValue, [](const json &c) {
        return c["text"] == "opsha, SHA ,sha-auth-pass,AES,aes-priv-pass";
    }));
    update(dialog, "v3priv", "opsha,SHA,new-auth-pass", "Yes");
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(readFile(database()), replaced(ini, "v3priv=opsha, SHA ,sha-auth-pass,AES,aes-priv-pass",
                                            "v3priv=opsha,SHA,new-auth-pass"));
}

// An empty name on Update is refused before any question; a first entry creates the file.
TEST_F(Editor, AnEmptyNameIsRefusedAndTheFirstEntryCreatesTheFile)
{
    start("");
    const int dialog = openSection(kMenuContexts);
    EXPECT_TRUE(list(dialog)["items"].empty());
    // The list is empty, so both fields are empty too, and Update is pressed with no name to work
    // on.
    editor->click(dialog, kUpdate);
    const json box = waitBox();
    EXPECT_EQ(box["title"], "Invalid Request");
    EXPECT_EQ(box["text"], "No entry to add/update!");
    EXPECT_EQ(box["icon"], "stop");
    EXPECT_EQ(box["buttons"], (json{"OK"}));
    editor->answer(box, "OK");
    // Neither declining the sample nor the refused Update may have created the database; this
    // makes the entry below the one that does.
    EXPECT_FALSE(std::filesystem::exists(database()));

    update(dialog, "private", "s3cret", "Yes");
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(readFile(database()), "[Contexts]\nprivate=s3cret\n");
    // Compared for equality, so a single permission bit for group or others would fail: the new
    // file is readable and writable by its owner alone.
    EXPECT_EQ(std::filesystem::status(database()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A double click closes like OK and remembers the position, for its own section only; a
// remembered position past the end of a list selects nothing and clears both fields, so
// Delete aims at no entry.
TEST_F(Editor, PositionsAreRememberedPerSectionAndOneThatIsGoneSelectsNothing)
{
    start();
    int dialog = openSection(kMenuEntities);
    // "switch" is the last of three entries, position 2. The double click closes the dialog and
    // stores that position for Entities.
    select(dialog, "switch", true);
    ASSERT_TRUE(waitClosed());

    dialog = openSection(kMenuVariables);
    // MIB Variables has two entries. Were the position 2 shared between sections, it would lie
    // past the end here and the selection would be -1 instead of 0.
    EXPECT_EQ(list(dialog)["sel"], 0);
    editor->click(dialog, kCancel);
    ASSERT_TRUE(waitClosed());

    dialog = openSection(kMenuEntities);
    EXPECT_EQ(list(dialog)["sel"], 2);
    EXPECT_EQ(editor->text(dialog, kEntryName), "switch");
    EXPECT_EQ(editor->text(dialog, kEntryValue), "127.0.0.1,16163,350,0,v2c");
    editor->click(dialog, kOk);
    ASSERT_TRUE(waitClosed());

    // The file is replaced while the editor runs, and the next opening reads it afresh. With one
    // entry left, the remembered position 2 is out of range, so nothing is selected.
    const std::string shorter = "[Entities]\nonly=127.0.0.1\n[Contexts]\npublic=\n";
    dirs.writeWinFile("KV_WSNMP.INI", shorter);
    dialog = openSection(kMenuEntities);
    EXPECT_EQ(list(dialog)["items"], (json{"only"}));
    EXPECT_EQ(list(dialog)["sel"], -1);
    EXPECT_EQ(editor->text(dialog, kEntryName), "");
    EXPECT_EQ(editor->text(dialog, kEntryValue), "");
    // With the name field empty there is nothing to ask about: Delete is refused outright instead
    // of falling back to the one entry that is listed.
    editor->click(dialog, kDelete);
    const json box = waitBox();
    EXPECT_EQ(box["title"], "Invalid Request");
    EXPECT_EQ(box["text"], "No entry to delete!");
    editor->answer(box, "OK");
    EXPECT_EQ(readFile(database()), shorter);
}

// A change the file refuses is said in a box titled with the entry; the dialog stays open,
// the file and the remembered position are as they were.
TEST_F(Editor, ARefusedChangeIsSaidAndChangesNothing)
{
    struct Case {
        const char *what;
        bool readOnly;
        std::string name;
        int button;
        const char *change;
        std::string value = "127.0.0.1,1";
    };
    const Case cases[] = {
        {.what = "read-only file, update", .readOnly = true, .name = "Router-A", .button = kUpdate, .change = "UPDATE FILE"},
        {.what = "read-only file, delete", .readOnly = true, .name = "router-b", .button = kDelete, .change = "DELETE ENTRY"},
        {.what = "a name that would open a section", .readOnly = false, .name = "[Evil]", .button = kUpdate, .change = "UPDATE FILE"},
        {.what = "a name that would be a comment", .readOnly = false, .name = ";note", .button = kUpdate, .change = "UPDATE FILE"},
        {.what = "a name with a blank before it", .readOnly = false, .name = " padded", .button = kUpdate, .change = "UPDATE FILE"},
        {.what = "a name with '='", .readOnly = false, .name = "a=b", .button = kUpdate, .change = "UPDATE FILE"},
        // The tools could not read its port either: that is said first, and written anyway.
        {.what = "a value with a line break", .readOnly = false, .name = "router-x", .button = kUpdate,
         .change = "UPDATE FILE", .value = "127.0.0.1,1\r\n[Evil]\r\nb=two"},
    };
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dirs.writeWinFile("KV_WSNMP.INI", kDatabase);
        ::chmod(database().c_str(), c.readOnly ? 0400 : 0600);
        int dialog = openSection(kMenuEntities);
        select(dialog, "router-b");
        editor->click(dialog, kOk);
        ASSERT_TRUE(waitClosed());

        dialog = openSection(kMenuEntities);
        if (c.button == kUpdate) {
            update(dialog, c.name, c.value, "Yes");
            if (c.value.find('\n') != std::string::npos) {
                const json toolsRefuse = waitBox();
                EXPECT_EQ(toolsRefuse["icon"], "exclamation");
                editor->answer(toolsRefuse, "Yes");
            }
        } else {
            select(dialog, c.name);
            editor->click(dialog, kDelete);
            editor->answer(waitBox(), "Yes");
        }
        auto refused = editor->waitWindow([](const json &w) { return w["kind"] == "msgbox" && w["icon"] == "stop"; });
        ASSERT_TRUE(refused);
        EXPECT_EQ((*refused)["title"], c.name);
        EXPECT_EQ((*refused)["owner"], dialog);
        EXPECT_EQ((*refused)["text"].get<std::string>().rfind(std::string(c.change) + " - The change was refused and "
                                                              "KV_WSNMP.INI is unchanged.", 0), 0u)
            << (*refused)["text"];
        editor->answer(*refused, "OK");
        EXPECT_TRUE(onlyDialogLeft("Entities")) << "the dialog stays open";
        editor->click(dialog, kCancel);
        ASSERT_TRUE(waitClosed());
        EXPECT_EQ(readFile(database()), kDatabase);
        if (c.readOnly) {
            EXPECT_EQ(std::filesystem::status(database()).permissions(), std::filesystem::perms::owner_read);
        }

        dialog = openSection(kMenuEntities);
        EXPECT_EQ(list(dialog)["sel"], 1) << "the remembered position is unchanged";
        editor->click(dialog, kCancel);
        ASSERT_TRUE(waitClosed());
    }
}

// A section with more entries than a list holds: the box over the dialog, captioned with the
// program's name, says how many were left out; the list holds the first 65,535 of the file.
TEST_F(Editor, ASectionLargerThanAListSaysHowManyWereLeftOut)
{
    std::ostringstream ini;
    ini << "[Enterprises]\n";
    // Numbered downwards so that file order and text order disagree. The first 65,535 lines run
    // from 70000 to 4466, and the 4,465 lines left out are 4465 to 1.
    for (int i = 70000; i > 0; --i)
        ini << i << "=enterprise " << i << "\n";
    start(ini.str());
    // Sent directly instead of through openSection(), because the box is awaited first; the dialog
    // beneath it is then found by its title.
    editor->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuEnterprises}});
    const json box = waitBox();
    EXPECT_EQ(box["title"], "KV_WSNMP");
    EXPECT_EQ(box["text"], "The section \"Enterprises\" has 70000 entries; a list holds at most 65535.\n"
                           "4465 entries were left out.");
    auto dialog = editor->waitWindow([](const json &w) { return w["kind"] == "dialog" && w["title"] == "Enterprises"; });
    ASSERT_TRUE(dialog);
    EXPECT_EQ(box["owner"], (*dialog)["hwnd"]);
    editor->answer(box, "OK");
    ASSERT_TRUE(onlyDialogLeft("Enterprises"));
    const json items = list((*dialog)["hwnd"])["items"];
    ASSERT_EQ(items.size(), 65535u);
    // Had the names been sorted before the cut, "1" would come first. As 1, 10, 100 and 1000 are
    // among the lines cut off, "10000" is the smallest text left.
    EXPECT_EQ(items.front(), "10000") << "sorted as text, from the first 65,535 of the file";
    EXPECT_EQ(std::count(items.begin(), items.end(), "4466"), 1);
    EXPECT_EQ(std::count(items.begin(), items.end(), "4465"), 0) << "past the first 65,535 of the file";
}

// While the editor rewrites one entry 200 times, a reader through the profile layer in this
// process always finds every section and every line whole.
TEST_F(Editor, AReaderNeverSeesAMissingSectionOrACutLine)
{
    start();
    ::setenv("KV_WINDIR", dirs.windir().c_str(), 1);
    // Leading zeros make the line long and keep the port one the tools take.
    const std::string padding(120, '0');
    std::atomic<bool> done = false;
    std::atomic<int> reads = 0;
    std::string fault;
    std::thread reader([&] {
        char sections[1024];
        char value[512];
        while (!done && fault.empty()) {
            const int length = GetPrivateProfileString(nullptr, nullptr, "", sections, sizeof sections, "KV_WSNMP.INI");
            std::string names;
            for (int i = 0; i < length; ++i)
                names += sections[i] ? sections[i] : '|';
            if (names != "Entities|Contexts|Enterprises|MIB Variables|Users|")
                fault = "sections read as " + names;
            GetPrivateProfileString("Entities", "Router-A", "<absent>", value, sizeof value, "KV_WSNMP.INI");
            const std::string text = value;
            if (text != "127.0.0.1,16161" &&
                !(text.rfind("127.0.0.1,", 0) == 0 && text.size() == 10 + padding.size() + 5 &&
                  text.compare(10, padding.size(), padding) == 0))
                fault = "Router-A read as " + text;
            GetPrivateProfileString("MIB Variables", "sysDescr", "<absent>", value, sizeof value, "KV_WSNMP.INI");
            if (std::string(value) != "1.3.6.1.2.1.1.1.0,ds,ro")
                fault = std::string("sysDescr read as ") + value;
            ++reads;
        }
    });
    for (int i = 0; i < 200 && fault.empty(); ++i) {
        const int dialog = openSection(kMenuEntities);
        select(dialog, "Router-A");
        update(dialog, "Router-A", "127.0.0.1," + padding + std::to_string(10000 + i), "Yes");
        ASSERT_TRUE(waitClosed());
    }
    done = true;
    reader.join();
    ::unsetenv("KV_WINDIR");
    EXPECT_EQ(fault, "");
    EXPECT_GT(reads.load(), 200);
}

// Help is left open when Exit is sent, so the end with code 0 also covers leaving while a second
// window of the program is showing.
TEST_F(Editor, AboutHelpAndExit)
{
    start();
    editor->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuAbout}});
    auto about = editor->waitWindow([](const json &w) { return w["kind"] == "dialog" && w["title"] == "KV_WSNMP"; });
    ASSERT_TRUE(about);
    EXPECT_EQ((*about)["owner"], mainWindow);
    editor->act({{"op", "click"}, {"hwnd", (*about)["hwnd"]}, {"id", 1}});
    editor->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuHelp}});
    EXPECT_TRUE(editor->waitWindow([](const json &w) { return w["class"] == "KV_HELP" && w["visible"] == true; }));
    editor->act({{"op", "menucommand"}, {"hwnd", mainWindow}, {"id", kMenuExit}});
    EXPECT_EQ(editor->waitExit(10s), 0);
}

} // namespace
