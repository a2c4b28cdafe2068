// Menus (WM_INITMENU before a command, check marks, grayed items), painting with TextOut,
// topmost windows, the visibility of child windows and the save dialog.
#include "user_test_support.h"

#include "platform/user/inspection.h"
#include "platform/user/qt_bridge.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QComboBox>
#include <QFileDialog>
#include <QPalette>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace user_test;
namespace inspect = kv::inspect;

namespace {

// Checks menus, painting, palette changes, topmost and child windows, and the save dialog, on
// windows made for each test. Menu choices and window moves go through the inspection helpers, and
// the messages they cause are read from the shared record; effects that arrive later are awaited
// with runUntil. Two small window procedures paint known text or count paints. The save dialog is
// modal, so its tests queue their actions before it opens and work in a temporary current folder
// that is left again afterwards.
constexpr UINT kLog = 104;
constexpr UINT kExit = 106;

// Gives every test a new main window with its menu. resetWindows also runs after tests that
// destroyed that window themselves, and SaveDialogTest extends both steps.
class MenusTest : public ::testing::Test {
protected:
    void SetUp() override { main_ = createMainWindow(); }
    void TearDown() override { resetWindows(); }
    HWND main_ = 0;
};

TEST_F(MenusTest, InitMenuComesBeforeTheCommandAndSetsCheckMarks) {
    ASSERT_NE(GetMenu(main_), 0);
    EXPECT_EQ(GetMenuItemCount(GetMenu(main_)), 2);
    HMENU file = GetSubMenu(GetMenu(main_), 0);
    EXPECT_EQ(GetMenuItemID(file, 0), kLog);
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);

    received().clear();
    ASSERT_TRUE(inspect::chooseMenuCommand(main_, kLog));
    std::vector<UINT> order;
    // Keeps just the two messages whose order matters, so whatever else the window receives in
    // between cannot upset the comparison.
    for (const Received &r : received())
        if (r.message == WM_INITMENU || r.message == WM_COMMAND)
            order.push_back(r.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_INITMENU, WM_COMMAND}));
    // WM_INITMENU carries the menu's handle in wParam, which lets a program set check marks and
    // grayed items before the menu is used.
    EXPECT_EQ(receivedOf(WM_INITMENU)[0].wParam, GetMenu(main_));
    EXPECT_EQ(receivedOf(WM_COMMAND)[0].wParam, kLog);
    // A zero lParam marks a command from a menu; one from a control has the control's handle
    // there.
    EXPECT_EQ(receivedOf(WM_COMMAND)[0].lParam, 0);

    // CheckMenuItem returns the state before the change, so the first call answers unchecked and
    // the later one, which removes the mark, answers checked.
    EXPECT_EQ(CheckMenuItem(GetMenu(main_), kLog, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(GetMenu(main_), kLog, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    std::vector<inspect::MenuEntry> entries = inspect::openMenu(main_);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].popup, "&File");
    EXPECT_EQ(entries[0].text, "&Log...");
    EXPECT_TRUE(entries[0].checked);
    EXPECT_FALSE(entries[1].checked);
    EXPECT_EQ(entries[2].popup, "&Help");
    EXPECT_EQ(CheckMenuItem(GetMenu(main_), kLog, MF_UNCHECKED), MF_CHECKED);
    // No item has the id 999, and -1 tells that apart from both earlier states.
    EXPECT_EQ(CheckMenuItem(GetMenu(main_), 999, MF_CHECKED), -1);
}

TEST_F(MenusTest, GrayedItemsAndDisabledWindowsTakeNoCommand) {
    EnableMenuItem(GetMenu(main_), kExit, MF_GRAYED);
    EXPECT_FALSE(inspect::chooseMenuCommand(main_, kExit));
    // Enables the item again first, so the refusal that follows can come from the disabled window
    // alone.
    EnableMenuItem(GetMenu(main_), kExit, MF_ENABLED);
    EnableWindow(main_, FALSE);
    EXPECT_FALSE(inspect::chooseMenuCommand(main_, kExit));
    EXPECT_TRUE(receivedOf(WM_COMMAND).empty());
}

TEST_F(MenusTest, APaletteChangeIsASystemColourChange) {
    QPalette original = QApplication::palette();
    // Changes a copy and keeps the original, as the palette belongs to the whole application and
    // other tests use it too.
    QPalette changed = original;
    changed.setColor(QPalette::Base, QColor(1, 2, 3));
    QApplication::setPalette(changed);
    // The new colour is visible at once through the palette's Base role, while the message about
    // it is awaited further down.
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(1, 2, 3));
    // Restored before the ASSERT below, which could otherwise leave the test with the changed
    // palette in place.
    QApplication::setPalette(original);
    ASSERT_TRUE(runUntil([] { return !receivedOf(WM_SYSCOLORCHANGE).empty(); }));
    EXPECT_EQ(receivedOf(WM_SYSCOLORCHANGE)[0].hwnd, main_);
}

TEST_F(MenusTest, SystemCloseDestroysAWindowThroughDefWindowProc) {
    ASSERT_TRUE(inspect::systemClose(main_));
    EXPECT_FALSE(IsWindow(main_));
    // The close request and the destruction that DefWindowProc makes of it must each reach the
    // window exactly once.
    EXPECT_EQ(receivedOf(WM_CLOSE).size(), 1u);
    EXPECT_EQ(receivedOf(WM_DESTROY).size(), 1u);
}

// Paints two lines of text in the fixed system font, the second placed by the font's own line
// height, so that the test can compare text and position.
LRESULT paintingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    SetBkMode(hdc, TRANSPARENT);
    SelectObject(hdc, GetStockObject(SYSTEM_FIXED_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    int line = tm.tmHeight + tm.tmExternalLeading;
    TextOut(hdc, 0, 0, "TableName   Used", 16);
    // The count of 16 ends the text after "Tasks:" with its nine blanks and the 1, so " ignored"
    // must not be painted. In the line above, 16 covers the whole string.
    TextOut(hdc, 0, line, "Tasks:         1 ignored", 16);
    EndPaint(hwnd, &ps);
    return 0;
}

TEST_F(MenusTest, PaintingRecordsTheLinesOfTheLastPaint) {
    WNDCLASS wc{};
    wc.lpfnWndProc = paintingProc;
    wc.hInstance = instance();
    // A system colour can stand in for a brush as its index plus one; the added one keeps index 0
    // from looking like no brush.
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_BACKGROUND + 1);
    wc.lpszClassName = "KV_PAINT";
    RegisterClass(&wc);
    HWND hwnd = CreateWindow("KV_PAINT", "Paint", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, instance(), nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    // Waits for exactly two lines. The window may be painted more than once, so each paint has to
    // replace the recorded lines instead of adding to them.
    ASSERT_TRUE(runUntil([&] { return inspect::paintedLines(hwnd).size() == 2; }));
    std::vector<inspect::PaintedLine> lines = inspect::paintedLines(hwnd);
    EXPECT_EQ(lines[0].text, "TableName   Used");
    EXPECT_EQ(lines[1].text, "Tasks:         1");
    EXPECT_EQ(lines[0].y, 0);
    EXPECT_GT(lines[1].y, 0);
    QTemporaryDir dir;
    std::string shot = dir.filePath(QStringLiteral("paint.png")).toStdString();
    EXPECT_TRUE(inspect::screenshot(hwnd, shot));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(shot)));
    EXPECT_FALSE(inspect::screenshot(0, shot));
}

// A global, because a window procedure is a plain function and cannot capture a test's local
// variable; the test sets it to 0 before use.
int paintsSeen = 0;

LRESULT countingPaintProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    // BeginPaint marks the window as up to date. Without the pair the area would stay invalid and
    // WM_PAINT would keep coming.
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    ++paintsSeen;
    return 0;
}

// A window changed on every turn of the loop paints about once a frame, not once a change;
// the latest change is always painted, and UpdateWindow paints before it returns.
TEST_F(MenusTest, PaintsArePacedToFramesAndTheLatestChangeIsPainted) {
    WNDCLASS wc{};
    wc.lpfnWndProc = countingPaintProc;
    wc.lpszClassName = "KV_PACED_PAINT";
    RegisterClass(&wc);
    HWND hwnd = CreateWindow("KV_PACED_PAINT", "Paced", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0, instance(), nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    paintsSeen = 0;
    // Waits for the first paint, so that showing the window is not counted among the paints caused
    // by the changes.
    ASSERT_TRUE(runUntil([] { return paintsSeen > 0; }));

    constexpr int kChanges = 400;
    const int beforeChanges = paintsSeen;
    QElapsedTimer elapsed;
    elapsed.start();
    for (int change = 0; change < kChanges; ++change) {
        // Each turn makes one change and lets the loop run once, which without pacing could paint
        // up to 400 times.
        InvalidateRect(hwnd, nullptr, TRUE);
        QCoreApplication::processEvents();
    }
    // At most one paint a frame (60 a second offscreen), and one more for the frame under way.
    const qint64 framesPassed = elapsed.elapsed() / 16 + 2;
    EXPECT_LE(paintsSeen - beforeChanges, framesPassed);
    // A change right after a paint waits for the end of that frame, and is then painted.
    for (int round = 0; round < 2; ++round) {
        const int before = paintsSeen;
        InvalidateRect(hwnd, nullptr, TRUE);
        ASSERT_TRUE(runUntil([&] { return paintsSeen > before; }));
    }

    InvalidateRect(hwnd, nullptr, TRUE);
    const int beforeUpdate = paintsSeen;
    UpdateWindow(hwnd);
    // No events are processed between the change and this check, so the one additional paint must
    // have happened inside UpdateWindow.
    EXPECT_EQ(paintsSeen, beforeUpdate + 1);
}

TEST_F(MenusTest, TopmostChangesNeitherPlaceNorSize) {
    MoveWindow(main_, 40, 50, 320, 240, TRUE);
    RECT before = inspect::geometry(main_);
    // The zeros for place and size count for nothing because of SWP_NOMOVE and SWP_NOSIZE; if they
    // were applied, the window would jump to 0,0 and shrink.
    SetWindowPos(main_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(inspect::isTopmost(main_));
    RECT after = inspect::geometry(main_);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_TRUE(IsWindowVisible(main_));
    SetWindowPos(main_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_FALSE(inspect::isTopmost(main_));
}

TEST_F(MenusTest, ChildWindowsFollowMoveWindowOnSize) {
    HWND results = CreateWindow("Edit", "", WS_CHILD | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0, 0, 10, 10,
                                main_, static_cast<HMENU>(1), instance(), nullptr);
    ASSERT_NE(results, 0);
    SetWindowText(results, "1.3.6.1=a\r\n1.3.6.2=b\r\n");
    // Two lines of text, and the final line break opens a third, empty one.
    EXPECT_EQ(SendMessage(results, EM_GETLINECOUNT, 0, 0), 3);
    char text[64];
    GetWindowText(results, text, sizeof text);
    // The carriage returns must survive the way through the control, as a program may read back
    // the text it set.
    EXPECT_STREQ(text, "1.3.6.1=a\r\n1.3.6.2=b\r\n");
    EXPECT_TRUE(inspect::isReadOnly(results));
    // Read-only stops typing, not the program: SetWindowText above did change the text.
    EXPECT_FALSE(inspect::typeText(results, "x"));
    MoveWindow(results, 0, 0, 200, 100, TRUE);
    RECT r = inspect::geometry(results);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 100);
    // Forgets the sizes reported earlier, so the wait below ends with a WM_SIZE that came after
    // the move.
    received().clear();
    ASSERT_TRUE(inspect::moveWindow(main_, 10, 10, 400, 300));
    ASSERT_TRUE(runUntil([] { return !receivedOf(WM_SIZE).empty(); }));
    RECT client;
    GetClientRect(main_, &client);
    // WM_SIZE reports the client area, width in the low word and height in the high word, so it is
    // compared with GetClientRect and not with the 400 by 300 asked for. The last message counts
    // if there were several.
    EXPECT_EQ(LOWORD(receivedOf(WM_SIZE).back().lParam), client.right);
    EXPECT_EQ(HIWORD(receivedOf(WM_SIZE).back().lParam), client.bottom);
}

class SaveDialogTest : public MenusTest {
protected:
    void SetUp() override {
        MenusTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        previous_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        // Qt's file dialog keeps its last folder in the user's configuration folder: here one
        // of the test's own, never the real home's, for the whole process (Qt reads it once).
        static QTemporaryDir configHome;
        qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    }
    void TearDown() override {
        QDir::setCurrent(previous_);
        MenusTest::TearDown();
    }
    // Shows the save dialog as the kit fills it and runs `act` from its loop.
    BOOL save(char (&file)[128], const std::function<void(HWND)> &act) {
        OPENFILENAME ofn{};
        ofn.lStructSize = 72;
        ofn.hwndOwner = main_;
        ofn.lpstrFilter = "Kovrane Log\0*.log\0";
        file[0] = '\0';
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrDefExt = "log";
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_SHOWHELP;
        inspect::postAction([&] {
            for (HWND hwnd : inspect::topLevelWindows())
                if (inspect::kindOf(hwnd) == inspect::WindowKind::FileDialog)
                    act(hwnd);
        });
        return GetSaveFileName(&ofn);
    }
    QTemporaryDir dir_;
    QString previous_;
};

TEST_F(SaveDialogTest, AddsTheDefaultExtensionToARelativeName) {
    char file[128];
    inspect::FileDialogInfo info;
    ASSERT_TRUE(save(file, [&](HWND dialog) {
        EXPECT_TRUE(inspect::fileDialogInfo(dialog, info));
        EXPECT_EQ(GetParent(dialog), main_);
        EXPECT_NE(GetDlgItem(dialog, 1038), 0); // Help
        inspect::enterFileName(dialog, "walk");
    }));
    EXPECT_EQ(QString::fromLatin1(file), QDir(dir_.path()).absoluteFilePath(QStringLiteral("walk.log")));
    EXPECT_EQ(info.filter, (std::vector<std::string>{"Kovrane Log", "*.log"}));
    EXPECT_EQ(info.defext, "log");
    EXPECT_TRUE(info.overwritePrompt);
}

TEST_F(SaveDialogTest, AnExistingFileIsConfirmedInABoxOwnedByTheDialog) {
    QFile existing(dir_.filePath(QStringLiteral("old.log")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    int prompts = 0;
    std::string promptText;
    std::function<void()> answer = [&] {
        for (HWND hwnd : inspect::topLevelWindows()) {
            inspect::MessageBoxInfo box;
            if (!inspect::messageBoxInfo(hwnd, box))
                continue;
            EXPECT_EQ(inspect::kindOf(GetParent(hwnd)), inspect::WindowKind::FileDialog);
            promptText = box.text;
            // No the first time: back to the dialog, which asks again; then Yes.
            inspect::answerMessageBox(hwnd, prompts++ == 0 ? "No" : "Yes");
            return;
        }
    };
    char file[128];
    ASSERT_TRUE(save(file, [&](HWND dialog) {
        inspect::postAction(answer);
        inspect::enterFileName(dialog, "old.log");
        EXPECT_TRUE(IsWindow(dialog)); // still open after No
        inspect::postAction(answer);
        inspect::enterFileName(dialog, "old");
    }));
    EXPECT_EQ(prompts, 2);
    EXPECT_NE(promptText.find("old.log"), std::string::npos);
    EXPECT_EQ(QString::fromLatin1(file), QDir(dir_.path()).absoluteFilePath(QStringLiteral("old.log")));
}

// The dialog moves into a folder whose name is typed, shows the folder's whole path, and
// takes `~` as the home folder.
TEST_F(SaveDialogTest, MovesBetweenFoldersAndExpandsTheHomeFolder) {
    const QString home = dir_.filePath(QStringLiteral("home"));
    const QString logs = dir_.filePath(QStringLiteral("a folder with a long name to show whole/logs"));
    ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(logs));
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", home.toLocal8Bit());
    char file[128];
    QString shown;
    ASSERT_TRUE(save(file, [&](HWND dialog) {
        auto *files = qobject_cast<QFileDialog *>(kv::user::widgetOf(dialog));
        if (!files) {
            ADD_FAILURE() << "the save dialog is no file dialog of Qt's";
            inspect::cancelFile(dialog);
            return;
        }
        inspect::enterFileName(dialog, "a folder with a long name to show whole/logs");
        EXPECT_TRUE(IsWindow(dialog));
        EXPECT_EQ(files->directory().absolutePath(), logs);
        if (auto *lookIn = files->findChild<QComboBox *>(QStringLiteral("lookInCombo")))
            shown = lookIn->currentText();
        inspect::enterFileName(dialog, "~/kept");
    }));
    qputenv("HOME", previousHome);
    EXPECT_EQ(shown, logs);
    EXPECT_EQ(QString::fromLatin1(file), home + QStringLiteral("/kept.log"));
}

TEST_F(SaveDialogTest, CancelChoosesNothing) {
    char file[128];
    // Cancelling makes the call return FALSE, leaves the name buffer empty and gives the owner its
    // input back.
    EXPECT_FALSE(save(file, [](HWND dialog) { inspect::cancelFile(dialog); }));
    EXPECT_STREQ(file, "");
    EXPECT_TRUE(IsWindowEnabled(main_));
}

} // namespace

// A child created without WS_VISIBLE stays hidden when its parent is shown, and shows only
// when it is shown itself; one created with WS_VISIBLE shows with its parent.
TEST(ChildVisibility, OnlyChildrenMadeVisibleShowWithTheirParent) {
    HWND parent = CreateWindow("KV_TEST", "KV_TEST", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, instance(), nullptr);
    ASSERT_NE(parent, 0);
    HWND hidden = CreateWindow("Edit", "", WS_CHILD | WS_BORDER | ES_MULTILINE, 0, 0, 100, 50, parent,
                               static_cast<HMENU>(1), instance(), nullptr);
    HWND shown = CreateWindow("Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 60, 100, 20, parent,
                              static_cast<HMENU>(2), instance(), nullptr);
    ASSERT_NE(hidden, 0);
    ASSERT_NE(shown, 0);
    ShowWindow(parent, SW_SHOWNORMAL);
    ASSERT_TRUE(runUntil([&] { return IsWindowVisible(parent) != 0; }));
    EXPECT_FALSE(IsWindowVisible(hidden));
    // The style bit must agree with what IsWindowVisible says, as programs may read either.
    EXPECT_EQ(GetWindowLong(hidden, GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_TRUE(IsWindowVisible(shown));

    // SW_RESTORE also shows a window that was hidden, not just one that was minimized.
    ShowWindow(hidden, SW_RESTORE);
    EXPECT_TRUE(IsWindowVisible(hidden));
    ShowWindow(hidden, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(hidden));
    // Hiding and showing the parent again leaves the hidden child hidden.
    ShowWindow(parent, SW_HIDE);
    // Showing the parent must not show every child: `hidden` was hidden by its own call and stays
    // so, while `shown` comes back without one.
    ShowWindow(parent, SW_SHOWNORMAL);
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_TRUE(IsWindowVisible(shown));
    // This test uses no fixture, so it has to clear its windows away itself.
    resetWindows();
}
