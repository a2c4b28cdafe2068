// The built-in controls as the kit relies on them, in the "CONTROLS" test dialog: sorted
// lists and their positions, selections out of range, typing into a drop-down combo box,
// automatic and plain check boxes, edit fields, and WM_CTLCOLOR text colours.
#include "user_test_support.h"

#include "platform/user/inspection.h"
#include "platform/user/qt_bridge.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace user_test;
namespace inspect = kv::inspect;

namespace {

// Drives the list box, combo boxes, check boxes and edit field of one dialog template with window
// messages and simulated input, and compares what they answer, hold and report. A test hands its
// check to withControls, which opens the modal dialog, runs the check from the dialog's loop and
// then closes the dialog; the colour test brings its own handler instead. Notifications are read
// back from the shared message record, so a test clears that record just before the action whose
// notifications it wants. The ids have to agree with the template's controls.
constexpr int kDropDown = 201;
constexpr int kDropList = 202;
constexpr int kList = 203;
constexpr int kEdit = 204;
constexpr int kAutoCheck = 205;
constexpr int kPlainCheck = 206;

// Runs the CONTROLS dialog; `check` runs inside it (from the dialog's loop) and ends it.
void withControls(const std::function<void(HWND)> &check) {
    // The handler holds `check` by reference. That works because DialogBox is modal: it returns
    // after EndDialog, while the caller's function object is still alive.
    dialogHandler = [&](HWND dialog, UINT msg, WPARAM, LPARAM) -> BOOL {
        if (msg == WM_INITDIALOG) {
            // Posted rather than called here, so that WM_INITDIALOG has been answered and the
            // dialog is up before the check touches its controls.
            inspect::postAction([dialog, &check] {
                check(dialog);
                // A failing ASSERT inside `check` returns from that lambda alone, so this line is
                // still reached and the modal loop ends.
                EndDialog(dialog, 1);
            });
            return TRUE;
        }
        return FALSE;
    };
    // 1 is the value passed to EndDialog; a template that cannot be found would give -1 and the
    // check would not have run.
    ASSERT_EQ(DialogBox(instance(), "CONTROLS", 0, recordingDialogProc), 1);
}

// Returns the codes in order of arrival with repeats kept, so a test can compare exact sequences:
// two clicks on one check box give BN_CLICKED twice.
std::vector<WORD> notificationsFrom(HWND control) {
    std::vector<WORD> codes;
    // In this WM_COMMAND layout lParam carries both parts, the control's handle in the low word
    // and the notification code in the high word.
    for (const Received &r : receivedOf(WM_COMMAND))
        if (static_cast<HWND>(LOWORD(r.lParam)) == control)
            codes.push_back(HIWORD(r.lParam));
    return codes;
}

// The result is the position the control chose for the new item, or its error code, so callers can
// check where sorting placed it.
LRESULT add(HWND dialog, int id, UINT msg, const char *text) {
    return SendDlgItemMessage(dialog, id, msg, 0, reinterpret_cast<LPARAM>(text));
}

class ControlsTest : public ::testing::Test {
protected:
    void TearDown() override { resetWindows(); }
};

TEST_F(ControlsTest, SortedListsPlaceItemsWithoutRegardToCase) {
    struct Case {
        int id;
        UINT addMessage;
        UINT textMessage;
    };
    // Each case opens a new dialog and so starts from an empty list. The combo box and the list
    // box must give the same positions through their different messages.
    for (Case c : {Case{kDropDown, CB_ADDSTRING, CB_GETLBTEXT}, Case{kList, LB_ADDSTRING, LB_GETTEXT}}) {
        SCOPED_TRACE(c.id);
        withControls([&](HWND dialog) {
            EXPECT_EQ(add(dialog, c.id, c.addMessage, "sysName"), 0);
            EXPECT_EQ(add(dialog, c.id, c.addMessage, "ifInOctets"), 0);
            // The list is ifInOctets, sysName at this point, and SysDescr goes between them. A
            // comparison by character code would answer 0, because a capital S comes before a
            // small i.
            EXPECT_EQ(add(dialog, c.id, c.addMessage, "SysDescr"), 1);
            EXPECT_EQ(add(dialog, c.id, c.addMessage, "zeta"), 3);
            EXPECT_EQ(add(dialog, c.id, c.addMessage, "Alpha"), 0);
            EXPECT_EQ(inspect::listItems(GetDlgItem(dialog, c.id)),
                      (std::vector<std::string>{"Alpha", "ifInOctets", "SysDescr", "sysName", "zeta"}));
            char text[32];
            // Position 2 follows Alpha and ifInOctets. The message carries no buffer size, so the
            // caller's array must have room for the entry and its terminator.
            SendDlgItemMessage(dialog, c.id, c.textMessage, 2, reinterpret_cast<LPARAM>(text));
            EXPECT_STREQ(text, "SysDescr");
        });
    }
}

TEST_F(ControlsTest, ComboSelectionOutOfRangeIsClearedAndFails) {
    withControls([](HWND dialog) {
        add(dialog, kDropList, CB_ADDSTRING, "b");
        add(dialog, kDropList, CB_ADDSTRING, "a");
        // Sorting put "a" at 0 and "b" at 1, although "b" was added first.
        EXPECT_EQ(SendDlgItemMessage(dialog, kDropList, CB_SETCURSEL, 1, 0), 1);
        char text[8];
        GetDlgItemText(dialog, kDropList, text, sizeof text);
        EXPECT_STREQ(text, "b");
        // An item sorted in before the selection moves the selection with its item.
        add(dialog, kDropList, CB_ADDSTRING, "0");
        // The order is now "0", "a", "b", so the selected "b" went from 1 to 2.
        EXPECT_EQ(SendDlgItemMessage(dialog, kDropList, CB_GETCURSEL, 0, 0), 2);
        // A remembered position passed as 16 bits: 0xFFFF is -1, and 5 is past the end.
        for (WPARAM index : {WPARAM{5}, WPARAM{0xFFFF}}) {
            // Starts each round from a valid selection. Without it the second round could not tell
            // a cleared selection from one that was already missing.
            SendDlgItemMessage(dialog, kDropList, CB_SETCURSEL, 0, 0);
            EXPECT_EQ(SendDlgItemMessage(dialog, kDropList, CB_SETCURSEL, index, 0), CB_ERR);
            EXPECT_EQ(SendDlgItemMessage(dialog, kDropList, CB_GETCURSEL, 0, 0), CB_ERR);
            GetDlgItemText(dialog, kDropList, text, sizeof text);
            EXPECT_STREQ(text, "");
        }
    });
}

// A list takes 65,535 entries and refuses the next; every position of a full list, also those
// past 32767, can be selected and read.
TEST_F(ControlsTest, AFullListRefusesMoreAndEveryPositionIsReachable) {
    // Combo boxes and list boxes have separate message numbers and error codes for the same
    // operations, so each case carries its own set and the test body stays common.
    struct Case {
        int id;
        UINT add, insert, setSelection, getSelection, getText;
        LRESULT full;
    };
    const Case cases[] = {
        {.id = kDropList, .add = CB_ADDSTRING, .insert = CB_INSERTSTRING, .setSelection = CB_SETCURSEL,
         .getSelection = CB_GETCURSEL, .getText = CB_GETLBTEXT, .full = CB_ERRSPACE},
        {.id = kList, .add = LB_ADDSTRING, .insert = LB_INSERTSTRING, .setSelection = LB_SETCURSEL,
         .getSelection = LB_GETCURSEL, .getText = LB_GETTEXT, .full = LB_ERRSPACE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        withControls([&](HWND dialog) {
            char name[16];
            for (int i = 0; i < kListControlCapacity; ++i) {
                // Padding to five digits makes alphabetical order equal numeric order, n00009
                // before n00010. Each item therefore lands at the end, and position i holds the
                // number i.
                std::snprintf(name, sizeof name, "n%05d", i);
                // ASSERT leaves the lambda at the first wrong position instead of reporting a
                // failure for each of the thousands that follow.
                ASSERT_EQ(add(dialog, c.id, c.add, name), i);
            }
            EXPECT_EQ(add(dialog, c.id, c.add, "zzz"), c.full);
            // Inserting at a given position bypasses the sorting but not the capacity, so it has
            // to be refused like the add before it.
            EXPECT_EQ(SendDlgItemMessage(dialog, c.id, c.insert, 0, reinterpret_cast<LPARAM>("a")), c.full);
            EXPECT_EQ(inspect::listItems(GetDlgItem(dialog, c.id)).size(), std::size_t{kListControlCapacity});
            // 40000 would turn negative in a signed 16-bit value. 65534 is the last position of a
            // full list, one below 0xFFFF, which stands for -1.
            for (WPARAM index : {WPARAM{40000}, WPARAM{65534}}) {
                EXPECT_EQ(SendDlgItemMessage(dialog, c.id, c.setSelection, index, 0), static_cast<LRESULT>(index));
                EXPECT_EQ(SendDlgItemMessage(dialog, c.id, c.getSelection, 0, 0), static_cast<LRESULT>(index));
                SendDlgItemMessage(dialog, c.id, c.getText, index, reinterpret_cast<LPARAM>(name));
                // No padding is needed here, since both positions have five digits: 40000 gives
                // n40000.
                EXPECT_EQ(std::string(name), "n" + std::to_string(index));
            }
        });
    }
}

TEST_F(ControlsTest, TypingIntoADropDownComboClearsItsSelection) {
    withControls([](HWND dialog) {
        HWND combo = GetDlgItem(dialog, kDropDown);
        add(dialog, kDropDown, CB_ADDSTRING, "sysDescr");
        add(dialog, kDropDown, CB_ADDSTRING, "sysName");
        SendMessage(combo, CB_SETCURSEL, 1, 0);
        // Drops what filling the list and setting the selection may have recorded, so the codes
        // below come from the typing.
        received().clear();
        ASSERT_TRUE(inspect::typeText(combo, "1.3.6.1.2.1.1.5.0"));
        // The field shows text that belongs to no entry, so position 1 must not stay selected.
        EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
        EXPECT_EQ(inspect::listSelection(combo), -1);
        char text[64];
        GetDlgItemText(dialog, kDropDown, text, sizeof text);
        EXPECT_STREQ(text, "1.3.6.1.2.1.1.5.0");
        std::vector<WORD> codes = notificationsFrom(combo);
        EXPECT_NE(std::find(codes.begin(), codes.end(), CBN_EDITUPDATE), codes.end());
        EXPECT_NE(std::find(codes.begin(), codes.end(), CBN_EDITCHANGE), codes.end());
        // Typing clears the selection but is no choice from the list, so a program that waits for
        // CBN_SELCHANGE must not be woken.
        EXPECT_EQ(std::find(codes.begin(), codes.end(), CBN_SELCHANGE), codes.end());

        received().clear();
        // Choosing an entry as the user does replaces the typed text and sends CBN_SELCHANGE.
        ASSERT_TRUE(inspect::selectListItem(combo, 0, false));
        EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
        GetDlgItemText(dialog, kDropDown, text, sizeof text);
        EXPECT_STREQ(text, "sysDescr");
        codes = notificationsFrom(combo);
        EXPECT_NE(std::find(codes.begin(), codes.end(), CBN_SELCHANGE), codes.end());
        // A drop-down list has no edit field to type into.
        EXPECT_FALSE(inspect::typeText(GetDlgItem(dialog, kDropList), "x"));
    });
}

// Text typed into the edit field that equals a list entry is still only text: leaving the field
// (the focus going to a button, as pressing it does) selects nothing.
TEST_F(ControlsTest, TypedTextThatMatchesAnEntrySelectsNothingWhenTheFieldIsLeft) {
    withControls([](HWND dialog) {
        HWND combo = GetDlgItem(dialog, kDropDown);
        add(dialog, kDropDown, CB_ADDSTRING, "sysDescr");
        add(dialog, kDropDown, CB_ADDSTRING, "sysName");
        received().clear();
        // Typed as Qt delivers keys to the field, then the field loses the focus.
        auto *box = qobject_cast<QComboBox *>(kv::user::widgetOf(combo));
        // The cast gives null for another widget type, and lineEdit() gives null for a combo box
        // that cannot be edited; the code below needs both.
        ASSERT_TRUE(box && box->lineEdit());
        for (char key : std::string("sysName")) {
            // The key code is 0 because the character travels in the event's text, which is what
            // the line edit inserts.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(key)));
            QApplication::sendEvent(box->lineEdit(), &press);
        }
        // Losing the focus finishes the editing, the moment at which a combo box could match the
        // text against its entries. sendEvent delivers at once, so the checks can follow directly.
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box->lineEdit(), &leave);
        EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
        EXPECT_EQ(inspect::listSelection(combo), -1);
        std::vector<WORD> codes = notificationsFrom(combo);
        EXPECT_EQ(std::find(codes.begin(), codes.end(), CBN_SELCHANGE), codes.end());
        char text[16];
        GetDlgItemText(dialog, kDropDown, text, sizeof text);
        EXPECT_STREQ(text, "sysName");

        // Picking the entry from the list is what selects it.
        ASSERT_TRUE(inspect::selectListItem(combo, 1, false));
        EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
    });
}

TEST_F(ControlsTest, AutomaticCheckBoxesToggleAndPlainOnesWaitForTheProgram) {
    withControls([](HWND dialog) {
        HWND automatic = GetDlgItem(dialog, kAutoCheck);
        HWND plain = GetDlgItem(dialog, kPlainCheck);
        received().clear();
        ASSERT_TRUE(inspect::clickButton(automatic));
        EXPECT_EQ(IsDlgButtonChecked(dialog, kAutoCheck), BST_CHECKED);
        ASSERT_TRUE(inspect::clickButton(automatic));
        EXPECT_EQ(IsDlgButtonChecked(dialog, kAutoCheck), BST_UNCHECKED);
        // A plain check box reports the click and keeps its state. The program has to set the mark
        // itself, as CheckDlgButton does below.
        ASSERT_TRUE(inspect::clickButton(plain));
        EXPECT_EQ(IsDlgButtonChecked(dialog, kPlainCheck), BST_UNCHECKED);
        EXPECT_EQ(notificationsFrom(automatic), (std::vector<WORD>{BN_CLICKED, BN_CLICKED}));
        EXPECT_EQ(notificationsFrom(plain), (std::vector<WORD>{BN_CLICKED}));
        CheckDlgButton(dialog, kPlainCheck, BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, kPlainCheck), BST_CHECKED);

        HWND ok = GetDlgItem(dialog, IDOK);
        // BM_SETSTATE changes how the button looks, pushed or not, without clicking it.
        SendMessage(ok, BM_SETSTATE, TRUE, 0);
        EXPECT_TRUE(inspect::isPushed(ok));
        SendMessage(ok, BM_SETSTATE, FALSE, 0);
        EXPECT_FALSE(inspect::isPushed(ok));
        EnableWindow(automatic, FALSE);
        EXPECT_FALSE(inspect::clickButton(automatic));
    });
}

TEST_F(ControlsTest, EditFieldsClearSelectionAndTellTheirFocus) {
    withControls([](HWND dialog) {
        HWND edit = GetDlgItem(dialog, kEdit);
        // The focus has to be elsewhere first, or SetFocus on the edit would be no change and send
        // no EN_SETFOCUS.
        SetFocus(GetDlgItem(dialog, IDOK));
        SetDlgItemText(dialog, kEdit, "old value");
        received().clear();
        SetFocus(edit);
        EXPECT_EQ(notificationsFrom(edit), (std::vector<WORD>{EN_SETFOCUS}));
        // The 16-bit form packs the range into lParam, start in the low word and end in the high
        // word; 0 to -1 selects the whole text.
        SendMessage(edit, EM_SETSEL, 0, MAKELONG(0, -1));
        SendMessage(edit, WM_CLEAR, 0, 0);
        EXPECT_EQ(GetWindowTextLength(edit), 0);
        // With the field empty there is nothing to replace, so the text is simply inserted.
        SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("new"));
        char text[16];
        GetDlgItemText(dialog, kEdit, text, sizeof text);
        EXPECT_STREQ(text, "new");
        // GetDlgItemText stops at the buffer, terminated.
        GetDlgItemText(dialog, kEdit, text, 3);
        EXPECT_STREQ(text, "ne");

        SendMessage(edit, EM_LIMITTEXT, 4, 0);
        received().clear();
        // The field held "new" and ends as "1234", so the typed text replaces the old one. The
        // limit of 4 drops "56", which EN_MAXTEXT reports, yet the call succeeds.
        ASSERT_TRUE(inspect::typeText(edit, "123456"));
        GetDlgItemText(dialog, kEdit, text, sizeof text);
        EXPECT_STREQ(text, "1234");
        std::vector<WORD> codes = notificationsFrom(edit);
        EXPECT_NE(std::find(codes.begin(), codes.end(), EN_MAXTEXT), codes.end());
        EXPECT_NE(std::find(codes.begin(), codes.end(), EN_CHANGE), codes.end());
        // The program's own text is not held to the typing limit.
        SetDlgItemText(dialog, kEdit, "much longer");
        EXPECT_EQ(GetWindowTextLength(edit), 11);
        BOOL ok = FALSE;
        SetDlgItemText(dialog, kEdit, " 65535 ");
        // 65535 is the largest unsigned 16-bit value, and the blanks around it are ignored.
        EXPECT_EQ(GetDlgItemInt(dialog, kEdit, &ok, FALSE), 65535u);
        EXPECT_TRUE(ok);
        SetDlgItemText(dialog, kEdit, "65536");
        // `ok` is still TRUE from the call before, so the FALSE checked next was written by this
        // call.
        GetDlgItemInt(dialog, kEdit, &ok, FALSE);
        EXPECT_FALSE(ok);
    });
}

TEST_F(ControlsTest, CtlColorSetsTheTextColourOfAnEdit) {
    HWND edit = 0;
    std::string colour;
    dialogHandler = [&](HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (msg == WM_INITDIALOG) {
            edit = GetDlgItem(dialog, kEdit);
            // Reads the colour from the dialog's loop, once `edit` is known to the handler and
            // WM_CTLCOLOR can be matched to it.
            inspect::postAction([dialog, &colour] {
                SetDlgItemText(dialog, kEdit, "red");
                colour = inspect::textColor(GetDlgItem(dialog, kEdit));
                EndDialog(dialog, 1);
            });
            return TRUE;
        }
        // lParam holds the control's kind in the high word and its handle in the low word, and
        // wParam is the device context to set up.
        if (msg == WM_CTLCOLOR && HIWORD(lParam) == CTLCOLOR_EDIT && static_cast<HWND>(LOWORD(lParam)) == edit) {
            SetTextColor(static_cast<HDC>(wParam), RGB(255, 0, 0));
            // The result is the background brush, passed as a handle in the BOOL. Returning FALSE,
            // as for the other controls, leaves them their default colours.
            return static_cast<BOOL>(GetStockObject(WHITE_BRUSH));
        }
        return FALSE;
    };
    ASSERT_EQ(DialogBox(instance(), "CONTROLS", 0, recordingDialogProc), 1);
    EXPECT_EQ(colour, "#ff0000");
}

} // namespace
