// One font family in every window of the kit: a message box over a dialog, its controls and
// the stock system font all come out in the same family.
#include "user_test_support.h"

#include "platform/user/gdi_objects.h"
#include "platform/user/inspection.h"
#include "platform/user/kit_look.h"

#include <QApplication>
#include <QFontInfo>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>

using namespace user_test;
namespace inspect = kv::inspect;

namespace {

class KitLook : public ::testing::Test {
protected:
    void TearDown() override { resetWindows(); }
};

// The families the visible widgets are drawn in, as fontconfig resolved them.
std::set<std::string> familiesShown()
{
    std::set<std::string> families;
    for (QWidget *widget : QApplication::allWidgets())
        if (widget->isVisible())
            families.insert(QFontInfo(widget->font()).family().toStdString());
    return families;
}

TEST_F(KitLook, AMessageBoxOverADialogShowsOneFamily)
{
    std::set<std::string> shown;
    dialogHandler = [&](HWND dialog, UINT msg, WPARAM, LPARAM) -> BOOL {
        if (msg != WM_INITDIALOG)
            return FALSE;
        inspect::postAction([dialog, &shown] {
            inspect::postAction([&shown] {
                shown = familiesShown();
                for (HWND hwnd : inspect::topLevelWindows()) {
                    inspect::MessageBoxInfo info;
                    if (inspect::messageBoxInfo(hwnd, info))
                        inspect::answerMessageBox(hwnd, "OK");
                }
            });
            MessageBox(dialog, "A message over the dialog", "Caption", MB_OK | MB_ICONINFORMATION);
            EndDialog(dialog, IDOK);
        });
        return TRUE;
    };
    ASSERT_EQ(DialogBox(instance(), "CONTROLS", 0, recordingDialogProc), IDOK);
    const std::string kit = QFontInfo(kv::user::kitFont()).family().toStdString();
    EXPECT_EQ(shown, std::set<std::string>{kit});

    const QFont stock = kv::user::fontOf(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    EXPECT_EQ(QFontInfo(stock).family().toStdString(), kit);
}

} // namespace
