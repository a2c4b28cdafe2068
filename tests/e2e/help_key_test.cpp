// F1, the help key: in the walk tool's main window, its dialog, a box it shows and its save
// dialog, the help viewer opens at the walk tool's page; Help > Contents still opens the contents.
#include "tests/client/kv_driver.h"

#include <gtest/gtest.h>

using namespace kvtest;

namespace {

constexpr int kMenuOid = 110;
constexpr int kMenuSnapshot = 104;
constexpr int kMenuContents = 105;
constexpr int kMenuSaveAs = 102;
constexpr int kViewerTitleLine = 3;
const std::string kWalkPage = "KV_WALK: walking an agent's MIB";
const std::string kContentsPage = "Kovrane WinSNMP Kit: Contents";

class HelpKey : public testing::Test {
protected:
    void SetUp() override
    {
        dirs_.writeWinFile("KV_WSNMP.INI", "[Entities]\nlab-agent=127.0.0.1,161,500,0,v1\n[Contexts]\npublic=\n"
                                           "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" +
                                               std::to_string(freeUdpPort()) + "\n");
        walk_ = std::make_unique<Program>("kv_walk", dirs_);
        main_ = walk_->mainWindow("KV_WALK");
    }

    // The page the help viewer shows, by the title line above it, once it shows one.
    std::string shownPage(const std::string &expected)
    {
        std::string shown;
        waitUntil([&] {
            auto viewer = walk_->waitWindow([](const json &w) { return w["class"] == "KV_HELP" && w["visible"] == true; }, 100ms);
            if (!viewer)
                return false;
            auto line = walk_->control((*viewer)["hwnd"], kViewerTitleLine);
            shown = line ? (*line)["text"].get<std::string>() : "";
            return shown == expected;
        });
        return shown;
    }
    void pressF1(int hwnd) { EXPECT_EQ(walk_->act({{"op", "key"}, {"hwnd", hwnd}, {"key", "f1"}})["ok"], true); }

    TestDirs dirs_;
    std::unique_ptr<Program> walk_;
    int main_ = 0;
};

TEST_F(HelpKey, OpensTheProgramsPageFromItsWindowDialogBoxAndSaveDialog)
{
    pressF1(main_);
    EXPECT_EQ(shownPage(kWalkPage), kWalkPage) << "F1 in the main window";

    walk_->act({{"op", "menucommand"}, {"hwnd", main_}, {"id", kMenuContents}});
    EXPECT_EQ(shownPage(kContentsPage), kContentsPage) << "Help > Contents";

    const int dialog = walk_->openDialog(main_, kMenuOid, "MIB Walk Setup");
    pressF1(dialog);
    EXPECT_EQ(shownPage(kWalkPage), kWalkPage) << "F1 in MIB Walk Setup";
    walk_->act({{"op", "key"}, {"hwnd", dialog}, {"key", "escape"}});
    ASSERT_TRUE(walk_->waitWindowGone(dialog));

    walk_->act({{"op", "menucommand"}, {"hwnd", main_}, {"id", kMenuContents}});
    ASSERT_EQ(shownPage(kContentsPage), kContentsPage);
    walk_->act({{"op", "menucommand"}, {"hwnd", main_}, {"id", kMenuSnapshot}});
    auto box = walk_->waitMessageBoxTitled("Snapshot Error");
    ASSERT_TRUE(box);
    pressF1((*box)["hwnd"]);
    EXPECT_EQ(shownPage(kWalkPage), kWalkPage) << "F1 in a box the walk tool shows";
    walk_->answer(*box);

    walk_->act({{"op", "menucommand"}, {"hwnd", main_}, {"id", kMenuContents}});
    ASSERT_EQ(shownPage(kContentsPage), kContentsPage);
    walk_->act({{"op", "menucommand"}, {"hwnd", main_}, {"id", kMenuSaveAs}});
    auto files = walk_->waitWindow([](const json &w) { return w["kind"] == "filedialog" && w["visible"] == true; });
    ASSERT_TRUE(files);
    pressF1((*files)["hwnd"]);
    EXPECT_EQ(shownPage(kWalkPage), kWalkPage) << "F1 in the save dialog";
    walk_->act({{"op", "cancelfile"}, {"hwnd", (*files)["hwnd"]}});
}

TEST_F(HelpKey, IsRefusedForAnUnknownKeyName)
{
    const json answer = walk_->request({{"op", "key"}, {"hwnd", main_}, {"key", "f2"}});
    EXPECT_EQ(answer["ok"], false);
    // Enter and Escape stay a dialog's keys.
    EXPECT_EQ(walk_->request({{"op", "key"}, {"hwnd", main_}, {"key", "enter"}})["ok"], false);
}

} // namespace
