#include "transport/helper_window.h"

#include "platform/user/program.h"
#include "transport/helper_messages.h"
#include "transport/resources.h"

namespace kv::wsock {

namespace {

// Room for the title and its NUL: string 1 has 30 characters and takes 31 of the 32 bytes.
// LoadString cuts a longer title.
constexpr int kTitleSize = 32;
constexpr int kLargestMessageQueue = 120;

Transport *served = nullptr;

void shutDownHelper(HWND hwnd)
{
    // The transport goes first because it still stops a timer of this window. DestroyWindow then
    // sends WM_DESTROY before it returns.
    served->shutDown();
    DestroyWindow(hwnd);
}

} // namespace

ATOM registerHelperClass(HINSTANCE instance)
{
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WNDPROC;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, kModuleName);
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kModuleName;
    return RegisterClass(&wc);
}

HWND createHelperWindow(HINSTANCE instance)
{
    char title[kTitleSize] = "";
    LoadString(instance, IDS_TITLE, title, kTitleSize);
    const HWND hwnd = CreateWindow(kModuleName, title, WS_OVERLAPPEDWINDOW | WS_MINIMIZE, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, instance, nullptr);
    if (hwnd != 0) {
        ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
        UpdateWindow(hwnd);
    }
    return hwnd;
}

void serveTransport(Transport *transport)
{
    served = transport;
}

LRESULT WNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Creating the window already sends messages, before a transport exists; DefWindowProc must
    // answer them or the creation fails.
    if (served == nullptr && message != WM_DESTROY)
        return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_TRAP_SOCKET_EVENT:
        served->trapSocketEvent(lParam);
        return 0;
    case WM_REQUEST_SOCKET_EVENT:
        served->requestSocketEvent(lParam);
        return 0;
    case WM_SEND_REQUEST:
        served->takeSendRequest(reinterpret_cast<KvSendRequest *>(lParam));
        return 0;
    case WM_OPEN_TRAP_PORT:
        served->openTrapPort();
        return 0;
    case WM_CLOSE_TRAP_PORT:
        served->closeTrapPort();
        return 0;
    case WM_HUB_REPORT:
        served->takeHubReport();
        return 0;
    // The timers share this window and are told apart by id alone, so the ids must differ:
    // SetTimer with an id in use replaces that timer.
    case WM_TIMER:
        if (wParam == HelperLog::kSummaryTimer)
            served->log().writeSummaries();
        else if (wParam == HubReportLog::kSummaryTimer)
            served->hubReportLog().writeDueSummary();
        else if (wParam == Transport::kTrapPortRetryTimer)
            served->retryTrapPort();
        return 0;
    case WM_CLOSE:
        // The operator (or the session's end) closes the helper: the library stops using it.
        served->library().helperClosing();
        shutDownHelper(hwnd);
        return 0;
    // The library asked for this end itself, so unlike WM_CLOSE it is not told of it.
    case WM_SHUT_DOWN:
        shutDownHelper(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

int helperWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int)
{
    for (int size = kLargestMessageQueue; size > 0 && !SetMessageQueue(size); size -= 4) {
    }
    if (previous == 0 && registerHelperClass(instance) == 0)
        return 0;
    const HWND hwnd = createHelperWindow(instance);
    if (hwnd == 0)
        return 0;

    HelperLog log(instance);
    log.setTimerWindow(hwnd);
    for (const std::string &notice : KvStartupNotices())
        log.writeNote(notice);
    const std::optional<TransportSettings> settings = readTransportSettings(log);
    if (!settings) {
        DestroyWindow(hwnd);
        return 0;
    }
    log.setSizeLimit(settings->maxLogSize);
    Transport transport(log, winsnmpLibrary(), *settings);
    serveTransport(&transport);
    if (!transport.start(hwnd)) {
        DestroyWindow(hwnd);
        serveTransport(nullptr);
        return 0;
    }

    MSG msg{};
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    serveTransport(nullptr);
    return static_cast<int>(msg.wParam);
}

} // namespace kv::wsock
