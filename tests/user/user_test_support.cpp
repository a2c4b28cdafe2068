/*
 * Registers a module of dialogs, a menu and strings, and gives tests windows whose procedures log
 * what they get into one shared list. createMainWindow goes through instance(), whose first call
 * registers the module and the window class. Window messages are logged and passed to
 * DefWindowProc, dialog messages are logged and passed to the handler the test has set. The list,
 * the handler and the message queue outlive a single test, so resetWindows has to run between
 * tests.
 */
#include "user_test_support.h"

#include "platform/user/inspection.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace user_test {

namespace {

// The default button is not the first button, and there is a cancel button, so the default and the
// tab order can be told apart.
const KvDialogItem kKeysItems[] = {
    {"Edit", 101, "", WS_BORDER | WS_TABSTOP, 4, 4, 60, 12},
    {"Button", 102, "Other", BS_PUSHBUTTON | WS_TABSTOP, 4, 20, 40, 14},
    {"Button", 103, "Go", BS_DEFPUSHBUTTON | WS_TABSTOP, 50, 20, 40, 14},
    {"Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 96, 20, 40, 14},
};

// The counterpart without a default or a cancel button.
const KvDialogItem kPlainItems[] = {
    {"Edit", 101, "", WS_BORDER | WS_TABSTOP, 4, 4, 60, 12},
    {"Button", 102, "Other", BS_PUSHBUTTON | WS_TABSTOP, 4, 20, 40, 14},
};

// Both combo box styles are sorted, and the two check boxes differ in that BS_AUTOCHECKBOX toggles
// itself on a click while BS_CHECKBOX leaves that to the dialog.
const KvDialogItem kControlsItems[] = {
    {"Static", -1, "Label", SS_LEFT, 2, 3, 30, 8},
    {"ComboBox", 201, "", CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 40, 2, 80, 60},
    {"ComboBox", 202, "", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 40, 18, 80, 60},
    {"ListBox", 203, "", LBS_STANDARD | WS_TABSTOP, 40, 34, 80, 40},
    {"Edit", 204, "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 130, 2, 60, 12},
    {"Button", 205, "Check", BS_AUTOCHECKBOX | WS_TABSTOP, 130, 18, 50, 10},
    {"Button", 206, "Plain", BS_CHECKBOX | WS_TABSTOP, 130, 30, 50, 10},
    {"Button", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 130, 44, 40, 14},
};

// Tests open "KEYS" under the name "Keys", so the mixed case here also exercises a lookup that
// ignores case.
const KvDialogTemplate kDialogs[] = {
    {"KEYS", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 10, 10, 140, 40, "Keys", "Arial", 10, kKeysItems},
    {"Plain", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 10, 10, 100, 40, "Plain", "Arial", 10, kPlainItems},
    {"CONTROLS", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 200, 80, "Controls", "Arial", 10,
     kControlsItems},
};

// The menu tree is written flat: an entry with the third field true opens a popup, and a null text
// with the last field true closes it. File thus holds Log, a separator and Exit.
const KvMenuItem kMenuItems[] = {
    {"&File", 0, true, false},
    {"&Log...", 104, false, false},
    {nullptr, 0, false, false},
    {"E&xit", 106, false, false},
    {nullptr, 0, false, true},
    {"&Help", 0, true, false},
    {"&About...", 100, false, false},
    {nullptr, 0, false, true},
};

const KvMenuTemplate kMenus[] = {{"TESTMENU", kMenuItems}};

// The string test relies on entry 2 being longer than eight characters and on there being no entry
// 99.
const KvStringEntry kStrings[] = {{1, "KV_TEST"}, {2, "A longer title string"}};

const KvModuleResources kResources = {.dialogs = kDialogs, .menus = kMenus, .strings = kStrings};

LRESULT recordingWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Recorded before the default handling, so messages sent from within DefWindowProc come later
    // in the list than the one that caused them.
    received().push_back({hwnd, msg, wParam, lParam});
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Has to be settled before the QApplication is built, which is when Qt picks its platform
        // plugin. A value already set wins, so the tests can be run on a real display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so both must live as long as it does.
        static int argc = 1;
        static char name[] = "test_user";
        static char *argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        // Otherwise closing a test's last window would ask the application to quit.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override {
        // The windows go while the QApplication still exists.
        resetWindows();
        delete app_;
    }

private:
    QApplication *app_ = nullptr;
};

// GoogleTest takes ownership of the environment. Registering it from an initializer puts it in
// place before the tests run; the variable itself is never read.
[[maybe_unused]] ::testing::Environment *const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

std::function<BOOL(HWND, UINT, WPARAM, LPARAM)> dialogHandler;

HINSTANCE instance() {
    // The static's initializer runs once, so the class is registered a single time however many
    // windows are made.
    static HINSTANCE h = [] {
        HINSTANCE inst = KvRegisterModule("TEST_USER", kResources);
        WNDCLASS wc{};
        wc.lpfnWndProc = recordingWindowProc;
        wc.hInstance = inst;
        // Win32 takes a system colour index plus one as a class brush, which keeps index 0
        // distinct from no brush.
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_BACKGROUND + 1);
        wc.lpszMenuName = "TESTMENU";
        wc.lpszClassName = "KV_TEST";
        RegisterClass(&wc);
        return inst;
    }();
    return h;
}

std::vector<Received> &received() {
    static std::vector<Received> list;
    return list;
}

// Returns copies, so a result stays valid while further messages are recorded.
std::vector<Received> receivedOf(UINT message) {
    std::vector<Received> out;
    for (const Received &r : received())
        if (r.message == message)
            out.push_back(r);
    return out;
}

HWND createMainWindow() {
    HWND hwnd = CreateWindow("KV_TEST", "KV_TEST", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, 0, 0, instance(), nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    return hwnd;
}

BOOL recordingDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    received().push_back({dialog, msg, wParam, lParam});
    return dialogHandler ? dialogHandler(dialog, msg, wParam, lParam) : FALSE;
}

// The condition is tested first, so one that already holds succeeds without running any message.
// The time is checked only between rounds, not while the queue is being drained.
bool runUntil(const std::function<bool()> &condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            // The quit has been taken off the queue and ends the wait early; the result is
            // whatever the condition says at that moment.
            if (msg.message == WM_QUIT)
                return condition();
            DispatchMessage(&msg);
        }
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void resetWindows() {
    for (HWND hwnd : kv::inspect::topLevelWindows())
        DestroyWindow(hwnd);
    // The queue is emptied without dispatching. This also discards a leftover WM_QUIT, which would
    // end the next test's loop.
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    }
    // Cleared after the windows are destroyed, because their procedures record messages during
    // destruction too.
    received().clear();
    dialogHandler = nullptr;
}

} // namespace user_test
