// Dialog lists filled from a section of the local database: sorted as the control sorts, each
// name once, and past a list's capacity the first names of the file kept and one box owned by
// the dialog saying how many were left out.
#include "common/section_lists.h"

#include "platform/user/inspection.h"
#include "tests/client/message_pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <strings.h>

namespace {

namespace fs = std::filesystem;
namespace inspect = kv::inspect;

constexpr int kSortedCombo = 301;
constexpr int kSortedList = 302;
constexpr int kPlainList = 303;
constexpr int kControls[] = {kSortedCombo, kSortedList, kPlainList};

const KvDialogItem kItems[] = {
    {.className = "ComboBox", .id = kSortedCombo, .text = "", .style = CBS_DROPDOWN | CBS_SORT | WS_VSCROLL,
     .x = 4, .y = 4, .cx = 80, .cy = 60},
    {.className = "ListBox", .id = kSortedList, .text = "", .style = LBS_SORT | WS_VSCROLL | WS_BORDER,
     .x = 4, .y = 20, .cx = 80, .cy = 40},
    {.className = "ListBox", .id = kPlainList, .text = "", .style = WS_VSCROLL | WS_BORDER,
     .x = 90, .y = 20, .cx = 80, .cy = 40},
};
const KvDialogTemplate kDialog = {.name = "LISTS", .style = WS_POPUP | WS_CAPTION, .x = 0, .y = 0, .cx = 180,
                                  .cy = 70, .caption = "Lists", .fontName = "Arial", .pointSize = 10,
                                  .items = kItems};
const KvModuleResources kResources = {.dialogs = {&kDialog, 1}};

struct Filled {
    DWORD result = 0;
    std::vector<std::string> items[std::size(kControls)];
    std::vector<std::string> boxTexts;
    std::vector<std::string> boxCaptions;
    bool boxesOwnedByDialog = true;
};

Filled gFilled;
const char *gSection = nullptr;
int gRun = 0; // an action left over from an earlier dialog does nothing

// Answers the boxes that show, noting each; looks again after a box was answered, so a second
// box would be seen too.
void answerBoxesOver(HWND dialog)
{
    inspect::postAction([dialog, run = gRun] {
        if (run != gRun)
            return;
        bool answered = false;
        for (HWND hwnd : inspect::topLevelWindows()) {
            inspect::MessageBoxInfo info;
            if (!inspect::messageBoxInfo(hwnd, info))
                continue;
            char caption[32] = {};
            GetWindowText(hwnd, caption, sizeof caption);
            gFilled.boxTexts.push_back(info.text);
            gFilled.boxCaptions.push_back(caption);
            gFilled.boxesOwnedByDialog = gFilled.boxesOwnedByDialog && GetParent(hwnd) == dialog;
            answered = inspect::answerMessageBox(hwnd, "OK") || answered;
        }
        if (answered)
            answerBoxesOver(dialog);
    });
}

BOOL fillingDialogProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    answerBoxesOver(dialog);
    gFilled.result = FillListsFromSection(dialog, gSection, kControls, "KV_TEST");
    for (std::size_t i = 0; i < std::size(kControls); ++i)
        gFilled.items[i] = inspect::listItems(GetDlgItem(dialog, kControls[i]));
    EndDialog(dialog, 1);
    return TRUE;
}

class SectionListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvtest::ensureApplication();
        std::string pattern = (fs::temp_directory_path() / "kv_lists_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        windir_ = pattern;
        ::setenv("KV_WINDIR", windir_.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("KV_WINDIR");
        fs::remove_all(windir_);
    }
    void writeDatabase(const std::string &contents) const
    {
        std::ofstream(windir_ / "KV_WSNMP.INI", std::ios::binary) << contents;
    }
    // Runs the dialog, which fills its three lists from the section as it opens.
    static const Filled &fill(const char *section)
    {
        gFilled = {};
        gSection = section;
        ++gRun;
        EXPECT_EQ(DialogBox(KvRegisterModule("TEST_LISTS", kResources), "LISTS", 0, fillingDialogProc), 1);
        return gFilled;
    }

    fs::path windir_;
};

bool lessNoCase(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) < 0; }

TEST_F(SectionListsTest, SortedListsSortAndAPlainListKeepsFileOrder)
{
    writeDatabase("[Entities]\nrouter=10.0.0.1\nAlpha=1\nbeta=2\nROUTER=dup\n[Contexts]\npublic=\n");
    const Filled &filled = fill("entities");
    EXPECT_EQ(filled.result, 3u);
    const std::vector<std::string> sorted = {"Alpha", "beta", "router"};
    EXPECT_EQ(filled.items[0], sorted);
    EXPECT_EQ(filled.items[1], sorted);
    EXPECT_EQ(filled.items[2], (std::vector<std::string>{"router", "Alpha", "beta"}));
    EXPECT_TRUE(filled.boxTexts.empty());

    EXPECT_EQ(fill("No Such Section").result, 0u);
    EXPECT_TRUE(gFilled.items[0].empty());
    EXPECT_TRUE(gFilled.boxTexts.empty());
}

// 70,000 names in shuffled order: every list keeps the first 65,535 of the file, and one box,
// owned by the dialog and captioned with the program's name, tells of the 4,465 left out.
TEST_F(SectionListsTest, ASectionLargerThanAListIsCutWithOneBox)
{
    constexpr int kEntries = 70000;
    std::vector<std::string> names;
    for (int i = 0; i < kEntries; ++i)
        names.push_back("agent-" + std::to_string(i));
    std::shuffle(names.begin(), names.end(), std::mt19937(7));
    std::ostringstream file;
    file << "[Entities]\n";
    for (const std::string &name : names)
        file << name << "=127.0.0.1\n";
    writeDatabase(file.str());

    const Filled &filled = fill("Entities");
    std::vector<std::string> kept(names.begin(), names.begin() + kListControlCapacity);
    EXPECT_EQ(filled.result, static_cast<DWORD>(kListControlCapacity));
    EXPECT_EQ(filled.items[2], kept);
    std::sort(kept.begin(), kept.end(), lessNoCase);
    EXPECT_EQ(filled.items[0], kept);
    EXPECT_EQ(filled.items[1], kept);
    ASSERT_EQ(filled.boxTexts.size(), 1u);
    EXPECT_EQ(filled.boxCaptions[0], "KV_TEST");
    EXPECT_TRUE(filled.boxesOwnedByDialog);
    EXPECT_EQ(filled.boxTexts[0], "The section \"Entities\" has 70000 entries; a list holds at most 65535.\n"
                                  "4465 entries were left out.");
}

} // namespace
