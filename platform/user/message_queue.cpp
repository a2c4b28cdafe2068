// The message queue: posted messages, window timers and WM_QUIT, served on Qt's event loop.
// GetMessage waits inside QCoreApplication::processEvents, so sockets, paint requests and
// user input are all served while a program waits for its next message. Everything runs on the
// one thread, so posting never wakes the event loop: a message is posted from a window
// procedure or a Qt handler, every one of which returns to GetMessage, and GetMessage looks at
// the queue before it waits again. (A wake would cost the loop an extra turn per message.)
#include "platform/user/message_queue.h"

#include "platform/user/input_events.h"
#include "platform/user/window_table.h"

#include <QCoreApplication>
#include <QTimer>

#include <deque>
#include <map>
#include <memory>

namespace kv::user {

namespace {

struct Timer {
    HWND hwnd = 0;
    UINT id = 0;
    TIMERPROC proc = nullptr;
    std::unique_ptr<QTimer> qtTimer;
    bool due = false; // a WM_TIMER is waiting (at most one per timer)
    DWORD dueSerial = 0;
};

struct Queue {
    std::deque<MSG> posted;
    std::vector<std::unique_ptr<Timer>> timers;
    bool quitPosted = false;
    int quitCode = 0;
    DWORD messageTime = 0;
    DWORD dueCounter = 0;
    std::map<LPARAM, std::function<void()>> actions;
    LPARAM nextAction = 1;
    int modalDepth = 0;
    UINT nextTaskTimerId = 1;
};

Queue &queue() {
    static auto &q = *new Queue;
    return q;
}

bool matches(const MSG &m, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (hwnd != 0 && m.hwnd != hwnd)
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return m.message >= filterMin && m.message <= filterMax;
}

MSG makeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    return m;
}

// Takes the next message: posted messages first, then WM_QUIT, then one due timer (the
// one that fell due first). Returns false when nothing matches.
bool takeMessage(MSG *msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove) {
    Queue &q = queue();
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!matches(*it, hwnd, filterMin, filterMax))
            continue;
        *msg = *it;
        if (remove)
            q.posted.erase(it);
        q.messageTime = msg->time;
        return true;
    }
    if (q.quitPosted && matches(makeMessage(hwnd, WM_QUIT, 0, 0), hwnd, filterMin, filterMax)) {
        *msg = makeMessage(0, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
        if (remove)
            q.quitPosted = false;
        return true;
    }
    Timer *first = nullptr;
    for (auto &t : q.timers) {
        if (!t->due || (hwnd != 0 && t->hwnd != hwnd))
            continue;
        if (!matches(makeMessage(t->hwnd, WM_TIMER, 0, 0), hwnd, filterMin, filterMax))
            continue;
        if (!first || t->dueSerial < first->dueSerial)
            first = t.get();
    }
    if (!first)
        return false;
    *msg = makeMessage(first->hwnd, WM_TIMER, first->id, reinterpret_cast<LPARAM>(first->proc));
    q.messageTime = msg->time;
    if (remove)
        first->due = false;
    return true;
}

Timer *findTimer(HWND hwnd, UINT id) {
    for (auto &t : queue().timers)
        if (t->hwnd == hwnd && t->id == id)
            return t.get();
    return nullptr;
}

void runAction(LPARAM key) {
    Queue &q = queue();
    auto it = q.actions.find(key);
    if (it == q.actions.end())
        return;
    std::function<void()> action = std::move(it->second);
    q.actions.erase(it);
    action();
}

} // namespace

void postAction(std::function<void()> action) {
    Queue &q = queue();
    LPARAM key = q.nextAction++;
    q.actions.emplace(key, std::move(action));
    q.posted.push_back(makeMessage(0, KV_WM_ACTION, 0, key));
}

void forgetWindowMessages(HWND hwnd) {
    Queue &q = queue();
    std::erase_if(q.posted, [hwnd](const MSG &m) { return m.hwnd == hwnd; });
    std::erase_if(q.timers, [hwnd](const std::unique_ptr<Timer> &t) { return t->hwnd == hwnd; });
}

void forgetAllTimers() { queue().timers.clear(); }

int modalDepth() { return queue().modalDepth; }

bool runModalLoop(HWND dialog) {
    Queue &q = queue();
    ++q.modalDepth;
    bool quit = false;
    for (;;) {
        Window *w = findWindow(dialog);
        if (!w || w->dialogEnded)
            break;
        MSG msg;
        if (!GetMessage(&msg, 0, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            quit = true;
            break;
        }
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    --q.modalDepth;
    return !quit;
}

} // namespace kv::user

using namespace kv::user;

BOOL GetMessage(MSG *msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    for (;;) {
        // Only the outermost loop runs outside every Qt event handler, so only there may
        // the widgets of destroyed windows be deleted.
        if (queue().modalDepth == 0)
            freeRetired();
        if (takeMessage(msg, hwnd, filterMin, filterMax, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        if (!QCoreApplication::instance()) {
            // Without Qt nothing can ever arrive: end the loop instead of spinning.
            *msg = makeMessage(0, WM_QUIT, 0, 0);
            return FALSE;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
}

BOOL PeekMessage(MSG *msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return takeMessage(msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG *) {
    // Keyboard input reaches the controls through Qt, already as characters.
    return FALSE;
}

LRESULT DispatchMessage(const MSG *msg) {
    if (!msg)
        return 0;
    if (msg->message == KV_WM_ACTION && msg->hwnd == 0) {
        runAction(msg->lParam);
        return 0;
    }
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, static_cast<UINT>(msg->wParam), msg->time);
        return 0;
    }
    Window *w = findWindow(msg->hwnd);
    if (!w || !w->proc)
        return 0;
    return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A message to no window goes to the queue as a task message, as on the original.
    if (hwnd != 0 && !findWindow(hwnd))
        return FALSE;
    queue().posted.push_back(makeMessage(hwnd, message, wParam, lParam));
    return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window *w = findWindow(hwnd);
    if (!w || !w->proc)
        return 0;
    return w->proc(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    Queue &q = queue();
    q.quitPosted = true;
    q.quitCode = exitCode;
}

BOOL SetMessageQueue(int size) { return size > 0 ? TRUE : FALSE; }

DWORD GetMessageTime() { return queue().messageTime; }

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc) {
    if (hwnd != 0 && !findWindow(hwnd))
        return 0;
    if (hwnd == 0) {
        // A task timer needs a procedure to go to; its id is chosen here.
        if (!proc)
            return 0;
        Queue &q = queue();
        do {
            id = q.nextTaskTimerId++;
            if (q.nextTaskTimerId == 0)
                q.nextTaskTimerId = 1;
        } while (id == 0 || findTimer(0, id));
    }
    Timer *timer = findTimer(hwnd, id);
    if (!timer) {
        installInputEvents();
        auto fresh = std::make_unique<Timer>();
        fresh->hwnd = hwnd;
        fresh->id = id;
        fresh->qtTimer = std::make_unique<QTimer>();
        // A window timer never fires before its interval (Qt's default timers may fire up to
        // 5% early, which would cut a reply time-out short).
        fresh->qtTimer->setTimerType(Qt::PreciseTimer);
        Timer *raw = fresh.get();
        QObject::connect(raw->qtTimer.get(), &QTimer::timeout, [raw] {
            // Coalesced: a timer that is already waiting stays one waiting message.
            if (!raw->due) {
                raw->due = true;
                raw->dueSerial = ++queue().dueCounter;
            }
        });
        queue().timers.push_back(std::move(fresh));
        timer = raw;
    }
    timer->proc = proc;
    timer->qtTimer->start(elapse == 0 ? 1 : elapse);
    return hwnd == 0 ? id : (id == 0 ? 1 : id);
}

BOOL KillTimer(HWND hwnd, UINT id) {
    auto &timers = queue().timers;
    auto before = timers.size();
    // Removing the timer also drops its waiting WM_TIMER, which lives in the timer record.
    std::erase_if(timers, [&](const std::unique_ptr<Timer> &t) { return t->hwnd == hwnd && t->id == id; });
    return timers.size() != before ? TRUE : FALSE;
}
