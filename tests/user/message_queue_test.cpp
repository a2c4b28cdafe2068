// The message queue: timers coalesced and killed, posted messages and timers reaching window
// procedures while a dialog or a message box runs its loop, WM_QUIT through nested loops.
#include "user_test_support.h"

#include "platform/user/inspection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

using namespace user_test;

namespace {

constexpr UINT kNotify = WM_USER + 100;

// Each test ends with resetWindows, so windows, queued messages, the recorded list and the dialog
// handler of one test do not reach the next.
class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override { main_ = createMainWindow(); }
    void TearDown() override { resetWindows(); }
    HWND main_ = 0;
};

// Lets Qt's timers run without taking any message from the queue.
void letTimersFire(int ms) {
    // The loop runs on elapsed time because a single processEvents call can return as soon as
    // nothing is pending, before the timers are due.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Counting empties the queue of the window's WM_TIMER messages. PM_REMOVE is also what ends the
// loop, since a message left in place would be found again and again.
int waitingTimers(HWND hwnd) {
    int count = 0;
    MSG msg;
    while (PeekMessage(&msg, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE))
        ++count;
    return count;
}

TEST_F(MessageQueueTest, TimerMessagesAreCoalescedPerTimer) {
    ASSERT_NE(SetTimer(main_, 1, 10, nullptr), 0);
    ASSERT_NE(SetTimer(main_, 2, 10, nullptr), 0);
    // At 10 ms a period this is about twelve periods for each timer, so without coalescing some
    // two dozen messages would be waiting instead of two.
    letTimersFire(120); // many periods of both timers
    // One waiting WM_TIMER per timer, however many periods went by.
    MSG msg;
    std::vector<WPARAM> ids;
    while (PeekMessage(&msg, main_, WM_TIMER, WM_TIMER, PM_REMOVE))
        ids.push_back(msg.wParam);
    // Sorted because the order in which the two timers are delivered is not part of what is
    // checked.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<WPARAM>{1, 2}));
    KillTimer(main_, 1);
    KillTimer(main_, 2);
}

TEST_F(MessageQueueTest, KillTimerDropsItsWaitingMessage) {
    SetTimer(main_, 1, 5, nullptr);
    SetTimer(main_, 2, 5, nullptr);
    // Both timers must have come due before the kill, otherwise there would be no waiting message
    // for KillTimer to drop.
    letTimersFire(60);
    EXPECT_TRUE(KillTimer(main_, 1));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, main_, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    KillTimer(main_, 2);
    EXPECT_EQ(waitingTimers(main_), 0);
    EXPECT_FALSE(KillTimer(main_, 1)); // already gone
}

TEST_F(MessageQueueTest, PostedMessagesComeBeforeTimers) {
    SetTimer(main_, 1, 5, nullptr);
    // The timer is due before the post, so getting kNotify first shows priority and not order of
    // arrival.
    letTimersFire(30);
    PostMessage(main_, kNotify, 7, 8);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, kNotify);
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);
    KillTimer(main_, 1);
}

TEST_F(MessageQueueTest, GetMessageWakesForAMessagePostedFromQt) {
    // GetMessage starts with nothing posted, so it returns only if Qt's events are run while it
    // waits.
    QTimer::singleShot(20, [this] { PostMessage(main_, kNotify, 1, 2); });
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, kNotify);
    EXPECT_EQ(msg.hwnd, main_);
    PostQuitMessage(3);
    // GetMessage returns FALSE for WM_QUIT alone, with the exit code in wParam.
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(MessageQueueTest, PostToDestroyedWindowFails) {
    HWND other = createMainWindow();
    DestroyWindow(other);
    EXPECT_FALSE(PostMessage(other, kNotify, 0, 0));
    EXPECT_FALSE(IsWindow(other));
    EXPECT_EQ(SendMessage(other, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(MessageQueueTest, NotificationsAndTimersReachTheMainWindowWhileADialogIsOpen) {
    // Starts as true so that the check below fails if the handler never took the reading.
    bool enabledWhileOpen = true;
    dialogHandler = [&](HWND dialog, UINT msg, WPARAM, LPARAM) -> BOOL {
        if (msg == WM_INITDIALOG) {
            PostMessage(main_, kNotify, 5, 6);
            SetTimer(main_, 1, 10, nullptr);
            // Ends the dialog once both have been handled by the main window's procedure.
            SetTimer(dialog, 9, 10, nullptr);
            return TRUE;
        }
        if (msg == WM_TIMER && !receivedOf(kNotify).empty() && !receivedOf(WM_TIMER).empty()) {
            // Read before EndDialog, because the owner is enabled again when a modal dialog ends.
            enabledWhileOpen = IsWindowEnabled(main_);
            EndDialog(dialog, 42);
        }
        return FALSE;
    };
    EXPECT_EQ(DialogBox(instance(), "Keys", main_, recordingDialogProc), 42);
    EXPECT_FALSE(enabledWhileOpen);
    EXPECT_TRUE(IsWindowEnabled(main_));
    ASSERT_EQ(receivedOf(kNotify).size(), 1u);
    EXPECT_EQ(receivedOf(kNotify)[0].hwnd, main_);
    KillTimer(main_, 1);
}

TEST_F(MessageQueueTest, NotificationsAndTimersReachTheMainWindowWhileAMessageBoxIsOpen) {
    PostMessage(main_, kNotify, 1, 0);
    SetTimer(main_, 1, 10, nullptr);
    // A std::function held in a named variable, so that the lambda can post itself again. It is
    // captured by reference, which holds because MessageBox keeps this frame alive, and a
    // successful answer returns without arming another try.
    std::function<void()> answerWhenDone = [&] {
        for (HWND hwnd : kv::inspect::topLevelWindows())
            if (kv::inspect::kindOf(hwnd) == kv::inspect::WindowKind::MessageBox && !receivedOf(kNotify).empty() &&
                !receivedOf(WM_TIMER).empty() && kv::inspect::answerMessageBox(hwnd, "No"))
                return;
        // Tried again a little later: an action always waiting would keep WM_TIMER out.
        QTimer::singleShot(5, [&] { kv::inspect::postAction(answerWhenDone); });
    };
    // Queued before the box opens, since MessageBox does not return until it is answered.
    kv::inspect::postAction(answerWhenDone);
    EXPECT_EQ(MessageBox(main_, "Go on?", "Question", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(receivedOf(kNotify).size(), 1u);
    EXPECT_FALSE(receivedOf(WM_TIMER).empty());
    KillTimer(main_, 1);
}

// The dialog's own loop meets the WM_QUIT first. It has to end the dialog and leave the quit for
// the GetMessage below; if it swallowed the message, that call would have nothing to return for.
TEST_F(MessageQueueTest, QuitInsideADialogEndsItAndReachesTheOuterLoop) {
    dialogHandler = [](HWND, UINT msg, WPARAM, LPARAM) -> BOOL {
        if (msg == WM_INITDIALOG)
            PostQuitMessage(4);
        return FALSE;
    };
    DialogBox(instance(), "Keys", main_, recordingDialogProc);
    MSG msg;
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.wParam, 4u);
}

TEST_F(MessageQueueTest, WsprintfStopsAt1024Bytes) {
    std::string longText(2000, 'x');
    // Larger than 1024, so the cut comes from wsprintf's own limit: 1023 characters and the
    // terminator.
    char buffer[1100];
    EXPECT_EQ(wsprintf(buffer, "%s", longText.c_str()), 1023);
    EXPECT_EQ(std::strlen(buffer), 1023u);
    // Five characters padded on the right, a bar, five padded on the left, a bar and one digit: 5
    // + 1 + 5 + 1 + 1 = 13.
    EXPECT_EQ(wsprintf(buffer, "%-5s|%5d|%lu", "ab", 42, 7ul), 13);
    EXPECT_STREQ(buffer, "ab   |   42|7");
}

TEST_F(MessageQueueTest, LoadStringCutsToTheBuffer) {
    // Nine bytes hold eight characters and the terminator, which cuts "A longer title string"
    // after "A longer".
    char buffer[9];
    EXPECT_EQ(LoadString(instance(), 2, buffer, sizeof buffer), 8);
    EXPECT_STREQ(buffer, "A longer");
    EXPECT_EQ(LoadString(instance(), 99, buffer, sizeof buffer), 0);
}

} // namespace
