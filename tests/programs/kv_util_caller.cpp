// A caller of KV_UTIL for the end-to-end tests: a main window whose menu commands report
// errors and open the About box as the tools do. Its class name (and title) is taken from
// KV_CALLER_CLASS (default "KV_GET"), so the boxes name whichever tool the test plays. After
// each call the window title shows "<class> call <n>: <result>". KV_CALLER_STDERR names a file
// that takes what the library says on standard error.
#include "platform/user/program.h"
#include "util/kv_util.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

enum Command : UINT {
    kSnmpError = 201,          // status 2 (noSuchName), index 3
    kWinSnmpSessionError = 202, // SnmpSendMsg, code 13
    kWinSnmpTimeout = 203,      // SnmpSendMsg, code 108
    kWinSnmpNoError = 204,      // code 0
    kSnmpNoError = 205,         // status 0
    kAbout = 206,               // titled with the class name
    kSnmpErrorNoWindow = 207,   // status 2, index 3, no window
    kAboutUntitled = 208,       // empty title
};

constexpr KvMenuItem kMenuItems[] = {
    {"&Calls", 0, true, false},
    {"SNMP error 2/3", kSnmpError, false, false},
    {"WinSNMP error 13", kWinSnmpSessionError, false, false},
    {"WinSNMP error 108", kWinSnmpTimeout, false, false},
    {"WinSNMP error 0", kWinSnmpNoError, false, false},
    {"SNMP error 0", kSnmpNoError, false, false},
    {"&About...", kAbout, false, false},
    {"SNMP error 2/3 without window", kSnmpErrorNoWindow, false, false},
    {"About, untitled", kAboutUntitled, false, false},
    {nullptr, 0, false, true},
};
constexpr KvMenuTemplate kMenus[] = {{"KV_UTIL_CALLER", kMenuItems}};
constexpr KvModuleResources kResources{.menus = kMenus};

std::string className = "KV_GET";
int callCount = 0;

int call(HWND window, UINT command)
{
    switch (command) {
    case kSnmpError:
        return KVSNMPERRMESSAGE(window, 2, 3);
    case kWinSnmpSessionError:
        return KVWINSNMPERRMESSAGE(window, "SnmpSendMsg", 13);
    case kWinSnmpTimeout:
        return KVWINSNMPERRMESSAGE(window, "SnmpSendMsg", 108);
    case kWinSnmpNoError:
        return KVWINSNMPERRMESSAGE(window, "SnmpSendMsg", 0);
    case kSnmpNoError:
        return KVSNMPERRMESSAGE(window, 0, 1);
    case kAbout:
        return KVABOUT(window, className.c_str());
    case kSnmpErrorNoWindow:
        return KVSNMPERRMESSAGE(0, 2, 3);
    case kAboutUntitled:
        return KVABOUT(window, "");
    default:
        return 0;
    }
}

LRESULT MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (wParam >= kSnmpError && wParam <= kAboutUntitled) {
            const int result = call(window, static_cast<UINT>(wParam));
            const std::string title =
                className + " call " + std::to_string(++callCount) + ": " + std::to_string(result);
            SetWindowText(window, title.c_str());
            return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

int callerMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCmd)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = MAINWNDPROC;
    wc.hInstance = instance;
    wc.lpszMenuName = "KV_UTIL_CALLER";
    wc.lpszClassName = className.c_str();
    if (!RegisterClass(&wc))
        return 1;
    const HWND window = CreateWindow(className.c_str(), className.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                     CW_USEDEFAULT, 320, 200, 0, 0, instance, nullptr);
    if (!window)
        return 1;
    ShowWindow(window, showCmd);
    UpdateWindow(window);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return static_cast<int>(msg.wParam);
}

} // namespace

int main(int argc, char **argv)
{
    if (const char *name = std::getenv("KV_CALLER_CLASS"))
        className = name;
    if (const char *path = std::getenv("KV_CALLER_STDERR"))
        std::freopen(path, "w", stderr);
    return KvProgramMain(argc, argv, "KV_UTIL_CALLER", kResources, callerMain);
}
