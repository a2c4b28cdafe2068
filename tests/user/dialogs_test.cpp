// Dialogs and message boxes: Enter, Escape and Close, the focus after WM_INITDIALOG, geometry
// in dialog units, and the boxes' buttons, icons and answers.
#include "user_test_support.h"

#include "platform/user/inspection.h"
#include "platform/user/kit_look.h"
#include "platform/user/qt_bridge.h"

#include <QApplication>
#include <QScreen>
#include <QFont>
#include <QKeyEvent>
#include <QWidget>
#include <QFontMetrics>
#include <QTimer>

#include <gtest/gtest.h>

using namespace user_test;
namespace inspect = kv::inspect;

namespace {

// Opens modal dialogs and message boxes, operates them from within their own loops and checks the
// results once they have closed. DialogBox and MessageBox block, so the operating code is queued
// with postAction beforehand, from WM_INITDIALOG or just before the call, and runs when the modal
// loop turns. It finds a box among the top-level windows, presses a key, closes it or chooses a
// button. Observations travel out through local variables captured by reference, which the blocked
// test function keeps alive.
class DialogsTest : public ::testing::Test {
protected:
    void TearDown() override { resetWindows(); }
};

// Runs a dialog and, from its loop, performs `act`; the dialog ends with the first command's id.
int commandAfter(const char *templateName, const std::function<void(HWND)> &act) {
    dialogHandler = [&](HWND dialog, UINT msg, WPARAM wParam, LPARAM) -> BOOL {
        if (msg == WM_INITDIALOG) {
            // `act` runs after WM_INITDIALOG has been answered, when the initial focus is settled;
            // a key pressed earlier could go to the wrong control.
            inspect::postAction([dialog, &act] { act(dialog); });
            return TRUE;
        }
        if (msg == WM_COMMAND && LOWORD(wParam) != 101) { // 101 is the edit, which notifies
            // Ending with the command's id turns the dialog's result into the observation. Nothing
            // else here closes the dialog, so `act` has to lead to a command from a control other
            // than 101.
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    };
    return DialogBox(instance(), templateName, 0, recordingDialogProc);
}

TEST_F(DialogsTest, KeysAndCloseSendTheirCommands) {
    struct Case {
        const char *name;
        const char *dialog;
        std::function<void(HWND)> act;
        int command;
    };
    // In KEYS the default button is 103 and 102 is another push button; PLAIN has no default
    // button, so Enter falls back to IDOK there.
    const std::vector<Case> cases = {
        {"enter presses the default button", "KEYS", [](HWND d) { inspect::pressKey(d, "enter"); }, 103},
        {"enter on a focused push button presses it", "KEYS",
         [](HWND d) {
             // Enter goes to the focused push button before the default one, so the answer changes
             // from 103 to 102.
             SetFocus(GetDlgItem(d, 102));
             inspect::pressKey(d, "enter");
         },
         102},
        {"enter without a default button sends IDOK", "PLAIN", [](HWND d) { inspect::pressKey(d, "enter"); }, IDOK},
        {"escape sends IDCANCEL", "KEYS", [](HWND d) { inspect::pressKey(d, "escape"); }, IDCANCEL},
        {"close sends IDCANCEL", "PLAIN", [](HWND d) { inspect::systemClose(d); }, IDCANCEL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        received().clear();
        EXPECT_EQ(commandAfter(c.dialog, c.act), c.command);
    }
}

TEST_F(DialogsTest, KeysTypedIntoAFieldReachTheDialog) {
    // The keys as Qt delivers them to the focused field, not through inspection.
    auto press = [](HWND dialog, int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(kv::user::widgetOf(GetDlgItem(dialog, 101)), &event);
    };
    EXPECT_EQ(commandAfter("KEYS", [&](HWND d) { press(d, Qt::Key_Return); }), 103);
    EXPECT_EQ(commandAfter("KEYS", [&](HWND d) { press(d, Qt::Key_Escape); }), IDCANCEL);
}

// F1 pressed in a dialog's field comes to the dialog as WM_KEYDOWN VK_F1; a dialog procedure
// that leaves it passes it to the dialog's owner, one that takes it keeps it.
TEST_F(DialogsTest, TheHelpKeyComesToTheDialogAndThenToItsOwner) {
    HWND owner = createMainWindow();
    auto f1To = [](HWND hwnd) {
        std::vector<HWND> to;
        for (const Received &r : receivedOf(WM_KEYDOWN))
            if (r.wParam == VK_F1 && r.hwnd == hwnd)
                to.push_back(r.hwnd);
        return to.size();
    };
    for (bool dialogTakesIt : {false, true}) {
        SCOPED_TRACE(dialogTakesIt ? "the dialog takes it" : "the dialog leaves it");
        received().clear();
        HWND shown = 0;
        dialogHandler = [&](HWND dialog, UINT msg, WPARAM wParam, LPARAM) -> BOOL {
            if (msg == WM_INITDIALOG) {
                shown = dialog;
                inspect::postAction([dialog] {
                    QKeyEvent event(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
                    QApplication::sendEvent(kv::user::widgetOf(GetDlgItem(dialog, 101)), &event);
                    EndDialog(dialog, IDOK);
                });
                return TRUE;
            }
            return msg == WM_KEYDOWN && wParam == VK_F1 && dialogTakesIt;
        };
        ASSERT_EQ(DialogBox(instance(), "KEYS", owner, recordingDialogProc), IDOK);
        EXPECT_EQ(f1To(shown), 1u);
        EXPECT_EQ(f1To(owner), dialogTakesIt ? 0u : 1u);
    }
}

TEST_F(DialogsTest, InitDialogTrueFocusesTheFirstTabStopAndFalseKeepsTheChosenFocus) {
    HWND focused = 0;
    HWND expected = 0;
    for (BOOL answer : {TRUE, FALSE}) {
        dialogHandler = [&](HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) -> BOOL {
            if (msg == WM_INITDIALOG) {
                // The last argument of DialogBoxParam arrives unchanged as lParam.
                EXPECT_EQ(lParam, 77);
                // wParam names the control that will get the focus if the handler returns TRUE,
                // here the first tab stop.
                EXPECT_EQ(static_cast<HWND>(wParam), GetDlgItem(dialog, 101));
                // Moves the focus away from 101 in both rounds. TRUE must then override this
                // choice, and FALSE must keep it.
                SetFocus(GetDlgItem(dialog, IDCANCEL));
                expected = answer ? GetDlgItem(dialog, 101) : GetDlgItem(dialog, IDCANCEL);
                inspect::postAction([dialog, &focused] {
                    // Read from the loop, because the answer to WM_INITDIALOG decides the focus
                    // and has not been returned yet while the handler runs.
                    focused = GetFocus();
                    EndDialog(dialog, 5);
                });
                return answer;
            }
            return FALSE;
        };
        // The lower-case name has to find the KEYS template, as resource names are compared
        // without regard to case.
        EXPECT_EQ(DialogBoxParam(instance(), "keys", 0, recordingDialogProc, 77), 5);
        EXPECT_EQ(focused, expected);
    }
}

TEST_F(DialogsTest, GeometryFollowsTheDialogFontsUnits) {
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(10);
    QFontMetrics fm(arial);
    // The horizontal base unit is the average width of the 52 letters, with half the divisor added
    // to round to the nearest pixel: a total of 345 gives 371 / 52 = 7.
    int unitX = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) + 26) / 52;
    int unitY = fm.height();
    // A horizontal dialog unit is a quarter of the base width. With a base of 7, 50 units are (350
    // + 2) / 4 = 88 pixels.
    auto px = [&](int units) { return (units * unitX + 2) / 4; };
    // A vertical dialog unit is an eighth of the font height. With a height of 15, 12 units are
    // (180 + 4) / 8 = 23 pixels.
    auto py = [&](int units) { return (units * unitY + 4) / 8; };
    RECT edit{}, button{}, client{};
    dialogHandler = [&](HWND dialog, UINT msg, WPARAM, LPARAM) -> BOOL {
        if (msg == WM_INITDIALOG) {
            edit = inspect::geometry(GetDlgItem(dialog, 101));
            button = inspect::geometry(GetDlgItem(dialog, 103));
            GetClientRect(dialog, &client);
            // Ending the dialog during WM_INITDIALOG is enough here: the controls already have
            // their places, and no user action is needed.
            EndDialog(dialog, 1);
        }
        return FALSE;
    };
    DialogBox(instance(), "KEYS", 0, recordingDialogProc);
    // Edit at 4,4 60x12; "Go" at 50,20 40x14; dialog 140x40.
    EXPECT_EQ(edit.left, px(4));
    EXPECT_EQ(edit.top, py(4));
    EXPECT_EQ(edit.right - edit.left, px(60));
    EXPECT_EQ(edit.bottom - edit.top, py(12));
    EXPECT_EQ(button.left, px(50));
    EXPECT_EQ(button.top, py(20));
    EXPECT_EQ(button.bottom - button.top, py(14));
    // A client rectangle starts at 0,0, so right and bottom are its width and height. The
    // template's size describes this area, without the frame.
    EXPECT_EQ(client.right, px(140));
    EXPECT_EQ(client.bottom, py(40));
}

TEST_F(DialogsTest, AComboBoxIsOneLineHighClosed) {
    RECT combo{};
    dialogHandler = [&](HWND dialog, UINT msg, WPARAM, LPARAM) -> BOOL {
        if (msg == WM_INITDIALOG) {
            combo = inspect::geometry(GetDlgItem(dialog, 201));
            EndDialog(dialog, 1);
        }
        return FALSE;
    };
    DialogBox(instance(), "CONTROLS", 0, recordingDialogProc);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(10);
    int height = combo.bottom - combo.top;
    EXPECT_GT(height, QFontMetrics(arial).height());
    // With a font height of 16, for example, the closed box must be taller than 16 and lower than
    // 60 * 16 / 8 / 2 = 60 pixels.
    EXPECT_LT(height, 60 * QFontMetrics(arial).height() / 8 / 2); // far below the dropped height
}

TEST_F(DialogsTest, MissingTemplateFails) {
    // -1 sets a failed creation apart from the values a dialog passes to EndDialog, and no
    // half-made window may remain.
    EXPECT_EQ(DialogBox(instance(), "NOSUCH", 0, recordingDialogProc), -1);
    EXPECT_TRUE(inspect::topLevelWindows().empty());
}

TEST_F(DialogsTest, MessageBoxShowsItsButtonsAndIconAndAnswers) {
    struct Case {
        UINT type;
        std::vector<std::string> buttons;
        std::string icon;
        std::string action; // a button, or "escape" / "close"
        int result;
    };
    // Escape and close give IDCANCEL where there is a Cancel button. A box with OK alone answers
    // IDOK to both.
    const std::vector<Case> cases = {
        {MB_OK, {"OK"}, "none", "escape", IDOK},
        {MB_OK | MB_ICONSTOP, {"OK"}, "stop", "close", IDOK},
        {MB_OKCANCEL | MB_ICONINFORMATION, {"OK", "Cancel"}, "information", "escape", IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, {"Yes", "No"}, "question", "Yes", IDYES},
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION, {"Yes", "No", "Cancel"}, "exclamation", "close", IDCANCEL},
        {MB_RETRYCANCEL, {"Retry", "Cancel"}, "none", "Retry", IDRETRY},
        {MB_ABORTRETRYIGNORE, {"Abort", "Retry", "Ignore"}, "none", "Ignore", IDIGNORE},
    };
    HWND owner = createMainWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.icon + " " + c.action);
        inspect::MessageBoxInfo info;
        // Starts as true, so the check after the box fails if the posted action never found one.
        bool ownerEnabled = true;
        inspect::postAction([&] {
            for (HWND hwnd : inspect::topLevelWindows()) {
                // Also fills `info` for a message box; the owner is a top-level window too and has
                // to be passed over.
                if (!inspect::messageBoxInfo(hwnd, info))
                    continue;
                ownerEnabled = IsWindowEnabled(owner);
                EXPECT_EQ(GetParent(hwnd), owner);
                if (c.action == "escape")
                    inspect::pressKey(hwnd, "escape");
                else if (c.action == "close")
                    inspect::systemClose(hwnd);
                else
                    inspect::answerMessageBox(hwnd, c.action);
            }
        });
        EXPECT_EQ(MessageBox(owner, "Line one\nline two", "Caption", c.type), c.result);
        EXPECT_EQ(info.text, "Line one\nline two");
        EXPECT_EQ(info.buttons, c.buttons);
        EXPECT_EQ(info.icon, c.icon);
        EXPECT_FALSE(ownerEnabled);
        // The owner is disabled while the box is open and must take input again once the call has
        // returned.
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
}

// A box is at most five eighths of the screen wide, whatever its text and caption. Its text is
// wrapped at blanks (a word longer than a line broken where it must be) and keeps its own line
// breaks; every line fits the label that shows it, and no character is lost.
TEST_F(DialogsTest, MessageBoxesFitTheScreenAndWrapTheirText) {
    std::string sentence;
    for (int i = 0; i < 60; ++i)
        sentence += "the trap port cannot be opened ";
    const std::string path = "/" + std::string(400, 'p') + "/KV_WSNMP.INI";
    struct Case {
        std::string what;
        std::string text;
        std::string caption;
        std::vector<std::string> lines; // when the lines are known exactly
    };
    const std::vector<Case> cases = {
        {.what = "a long sentence", .text = sentence, .caption = "Trap Port Not Open", .lines = {}},
        {.what = "a word longer than a line", .text = "Set it in " + path + " and start again.", .caption = "X",
         .lines = {}},
        {.what = "a long caption", .text = "Short.", .caption = std::string(300, 'c'), .lines = {"Short."}},
        {.what = "explicit breaks", .text = "First line\n\n  indented\r\nlast", .caption = "Breaks",
         .lines = {"First line", "", "  indented", "last"}},
    };
    const int widest = QGuiApplication::primaryScreen()->availableGeometry().width() * 5 / 8;
    const QFontMetrics metrics(kv::user::kitFont());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RECT box{};
        RECT label{};
        std::string shown;
        inspect::postAction([&] {
            for (HWND hwnd : inspect::topLevelWindows()) {
                if (inspect::kindOf(hwnd) != inspect::WindowKind::MessageBox)
                    continue;
                box = inspect::geometry(hwnd);
                for (HWND child : inspect::children(hwnd)) {
                    char className[32] = {};
                    GetClassName(child, className, sizeof className);
                    if (std::string(className) != "Static")
                        continue;
                    label = inspect::geometry(child);
                    char text[4096] = {};
                    GetWindowText(child, text, sizeof text);
                    shown = text;
                }
                inspect::answerMessageBox(hwnd, "OK");
            }
        });
        ASSERT_EQ(MessageBox(0, c.text.c_str(), c.caption.c_str(), MB_OK | MB_ICONEXCLAMATION), IDOK);
        EXPECT_LE(box.right - box.left, widest);
        EXPECT_GT(box.right - box.left, 0);
        std::vector<std::string> lines;
        for (std::size_t start = 0;;) {
            const std::size_t end = shown.find('\n', start);
            lines.push_back(shown.substr(start, end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        for (const std::string &line : lines)
            EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(line)), label.right - label.left) << line;
        EXPECT_LE(label.right, box.right - box.left);
        EXPECT_GE(label.bottom - label.top, static_cast<int>(lines.size()) * metrics.height());
        if (!c.lines.empty()) {
            EXPECT_EQ(lines, c.lines);
            continue;
        }
        auto withoutBlanks = [](std::string text) {
            std::erase_if(text, [](char ch) { return ch == ' ' || ch == '\n'; });
            return text;
        };
        EXPECT_GT(lines.size(), 1u);
        EXPECT_EQ(withoutBlanks(shown), withoutBlanks(c.text));
    }
}

TEST_F(DialogsTest, FocusComesBackAfterABoxOverADialog) {
    HWND focusAfter = 0;
    HWND edit = 0;
    bool dialogEnabledUnderBox = true;
    dialogHandler = [&](HWND dialog, UINT msg, WPARAM, LPARAM) -> BOOL {
        if (msg != WM_INITDIALOG)
            return FALSE;
        // `dialog` is captured by value because it is the handler's parameter and gone when the
        // action runs; the other captures are locals of the test, which outlive the dialog.
        inspect::postAction([&, dialog] {
            edit = GetDlgItem(dialog, 101);
            SetFocus(edit);
            // Queued before MessageBox blocks, so this inner action runs in the loop of the box
            // while the outer one waits inside the call.
            inspect::postAction([&, dialog] {
                for (HWND hwnd : inspect::topLevelWindows())
                    if (inspect::kindOf(hwnd) == inspect::WindowKind::MessageBox) {
                        dialogEnabledUnderBox = IsWindowEnabled(dialog);
                        inspect::answerMessageBox(hwnd, "OK");
                    }
            });
            MessageBox(dialog, "Value out of range", "Set", MB_OK | MB_ICONEXCLAMATION);
            // The box has closed by now, and the focus must be back on the edit that had it, not
            // on the first control or nowhere.
            focusAfter = GetFocus();
            EndDialog(dialog, 1);
        });
        return TRUE;
    };
    EXPECT_EQ(DialogBox(instance(), "KEYS", 0, recordingDialogProc), 1);
    EXPECT_FALSE(dialogEnabledUnderBox);
    EXPECT_EQ(focusAfter, edit);
}

TEST_F(DialogsTest, YesNoBoxIgnoresEscape) {
    int answers = 0;
    // Held in a named std::function so that it can queue itself again for a second round.
    std::function<void()> act = [&] {
        for (HWND hwnd : inspect::topLevelWindows()) {
            if (inspect::kindOf(hwnd) != inspect::WindowKind::MessageBox)
                continue;
            // The first round tries Escape and the second answers No. Two rounds in total prove
            // that the box survived Escape, since the second had to find it still open.
            if (answers++ == 0) {
                inspect::pressKey(hwnd, "escape"); // no Cancel button: the box stays
                inspect::postAction(act);
            } else {
                inspect::answerMessageBox(hwnd, "No");
            }
        }
    };
    inspect::postAction(act);
    EXPECT_EQ(MessageBox(0, "Replace?", "Save", MB_YESNO), IDNO);
    EXPECT_EQ(answers, 2);
}

TEST_F(DialogsTest, MessageBeepIsCounted) {
    // Compares with the count before, so beeps from earlier tests do not matter.
    int before = inspect::beepCount();
    MessageBeep(0);
    MessageBeep(MB_ICONEXCLAMATION);
    EXPECT_EQ(inspect::beepCount(), before + 2);
}

} // namespace
