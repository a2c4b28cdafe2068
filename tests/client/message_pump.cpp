/*
 * Creates the test program's QApplication once and runs a loop that dispatches queued window
 * messages, tests the caller's condition, then gives Qt up to 10 ms for its own events.
 */
#include "tests/client/message_pump.h"

#include "platform/windows.h"

#include <QApplication>

#include <cstdlib>

namespace kvtest {

void ensureApplication()
{
    // QApplication keeps referring to argc and argv after construction, so they are static and
    // outlive this call.
    static int argc = 1;
    static char name[] = "kv_test";
    static char *argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        // The 0 keeps a platform already set in the environment; Qt reads the variable while
        // constructing the application.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QApplication(argc, argv);
    }
}

namespace {

void dispatchWaiting()
{
    MSG msg{};
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

} // namespace

bool pumpUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        dispatchWaiting();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void pumpFor(std::chrono::milliseconds duration)
{
    pumpUntil([] { return false; }, duration);
}

} // namespace kvtest
