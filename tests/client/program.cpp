// A program of the kit under test, driven through its automation channel.
#include "tests/client/kv_driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace kvtest {

namespace {

// How long one request may take before the channel counts as hung.
constexpr auto requestTimeout = 10s;
constexpr auto startTimeout = 10s;
constexpr auto pollInterval = 50ms;

// Returns -1 when connecting fails, which is normal while the program is still starting, so the
// caller can retry. Errors that a retry would not cure throw instead.
int connectTo(const std::string &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The array must also hold the terminating null. On Linux it has 108 bytes, so a path of 107
    // characters fits and one of 108 throws.
    if (path.size() >= sizeof address.sun_path)
        throw std::runtime_error("socket path too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The counter gives programs started by one test process different sockets, even when they share
// the same directories.
std::string nextSocketPath(const TestDirs &dirs)
{
    static std::atomic<int> counter{0};
    return (dirs.runtime() / ("automation-" + std::to_string(++counter) + ".sock")).string();
}

} // namespace

Program::Program(const std::string &name, const TestDirs &dirs,
                 const std::map<std::string, std::string> &extraEnv)
    : Program(name, {programPath(name)}, dirs, extraEnv)
{
}

Program::Program(const std::string &name, const std::vector<std::string> &command, const TestDirs &dirs,
                 const std::map<std::string, std::string> &extraEnv)
    : name_(name), socketPath_(nextSocketPath(dirs))
{
    // A test may name the socket itself (to find a stale file there first).
    if (auto given = extraEnv.find("KV_AUTOMATION"); given != extraEnv.end() && !given->second.empty())
        socketPath_ = given->second;
    auto env = baseEnvironment(dirs);
    env["KV_AUTOMATION"] = socketPath_;
    // Applied last, so a test's values win over the base environment. An empty value removes the
    // variable instead of setting it to nothing.
    for (const auto &[variable, value] : extraEnv) {
        if (value.empty())
            env.erase(variable);
        else
            env[variable] = value;
    }
    pid_ = startProcess(command, env, dirs.work());

    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    while ((fd_ = connectTo(socketPath_)) < 0) {
        // A program that dies during startup is reported at once with its status, instead of after
        // the full 10 s.
        if (auto code = waitExit(0ms)) {
            throw std::runtime_error(name + " exited with status " + std::to_string(*code) +
                                     " before its automation channel answered");
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            stopProcess(pid_);
            pid_ = -1;
            throw std::runtime_error(name + ": no automation channel at " + socketPath_ + " after 10 s");
        }
        std::this_thread::sleep_for(20ms);
    }
    try {
        // connect succeeds as soon as the socket listens, so a full round trip is needed to show
        // that the program serves requests. request is used instead of act because the content of
        // the answer does not matter here.
        request({{"op", "beeps"}});
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        // No destructor runs for an object whose constructor throws, so the process has to be
        // stopped here.
        stopProcess(pid_);
        pid_ = -1;
        throw;
    }
}

Program::~Program()
{
    // A program that is still running is asked to leave through its own menu, so that its normal
    // shutdown is tested too. A nonzero status is recorded with ADD_FAILURE because a destructor
    // must not throw. Without a status nothing is reported, and stopProcess ends the program
    // below.
    if (pid_ > 0 && fd_ >= 0 && !exitCode_) {
        const std::optional<int> code = exitThroughMenu();
        if (code && *code != 0)
            ADD_FAILURE() << name_ << " ended through its Exit command with status " << *code;
    }
    if (fd_ >= 0)
        ::close(fd_);
    if (pid_ > 0)
        stopProcess(pid_);
}

namespace {

// The button that leaves a message box with the least effect.
std::string leastButton(const json &box)
{
    const json buttons = box.value("buttons", json::array());
    // The preference order decides, not the order in the box: a box with OK and Cancel gets
    // Cancel. If none of the three is present the first button is taken, and a box that lists no
    // buttons gets "OK".
    for (const char *preferred : {"Cancel", "No", "OK"}) {
        for (const json &button : buttons)
            if (button.is_string() && button.get<std::string>() == preferred)
                return preferred;
    }
    return buttons.empty() ? "OK" : buttons[0].get<std::string>();
}

} // namespace

// Each round reads the window list afresh and either dismisses one open box or dialog, or finds
// none to dismiss and sends the Exit command. The result is the exit status, or nullopt when there
// is no Exit item or the program is still running at the end.
std::optional<int> Program::exitThroughMenu()
{
    // Bounds the loop, so a dialog that keeps coming back cannot hold up the end of a test.
    constexpr int rounds = 10;
    try {
        for (int round = 0; round < rounds && running(); ++round) {
            const json open = windows();
            bool cancelled = false;
            for (const json &window : open) {
                const std::string kind = window.value("kind", "");
                const int hwnd = window.value("hwnd", 0);
                // A refused request leaves cancelled false, and the next window in the list is
                // tried.
                if (kind == "msgbox")
                    cancelled |= request({{"op", "answer"}, {"hwnd", hwnd}, {"button", leastButton(window)}})
                                     .value("ok", false);
                else if (kind == "filedialog")
                    cancelled |= request({{"op", "cancelfile"}, {"hwnd", hwnd}}).value("ok", false);
                else if (kind == "dialog" && window.value("visible", false))
                    cancelled |= request({{"op", "close"}, {"hwnd", hwnd}}).value("ok", false);
                if (cancelled)
                    break; // one at a time: closing one may close or open others
            }
            if (cancelled) {
                std::this_thread::sleep_for(pollInterval);
                continue;
            }
            for (const json &window : open) {
                // Owned windows are passed over, so Exit is looked for only in the menus of
                // independent main windows.
                if (window.value("kind", "") != "window" || window.value("owner", 0) != 0)
                    continue;
                const int hwnd = window.value("hwnd", 0);
                const json menu = request({{"op", "menu"}, {"hwnd", hwnd}});
                for (const json &item : menu.value("items", json::array())) {
                    if (item.value("text", "") != "E&xit")
                        continue;
                    // If the command is refused, act throws and the catch below leads to a last
                    // check of the exit status.
                    act({{"op", "menucommand"}, {"hwnd", hwnd}, {"id", item.value("id", 0)}});
                    return waitExit(10s);
                }
            }
            return std::nullopt; // no Exit item
        }
    } catch (const std::exception &) {
        // The channel went away: the program ended or hangs; the caller finds out which.
    }
    // Reached when the rounds are used up, the program has ended or the channel has failed; it
    // reports a status without waiting.
    return waitExit(0ms);
}

// Never returns: the loops in request rely on the throw to leave them. The 200 ms give a dying
// program time to finish, so that its status can go into the message. Closing the descriptor makes
// later requests fail at once.
void Program::channelFailed(const std::string &what)
{
    std::string message = name_ + ": " + what;
    if (auto code = waitExit(200ms))
        message += " (the program exited with status " + std::to_string(*code) + ")";
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    throw std::runtime_error(message);
}

// Sends one JSON object as a line and reads one line back. Nothing numbers the messages, so an
// answer belongs to a request by order alone and requests must not overlap. An answer with ok
// false is returned like any other; act is the variant that throws.
json Program::request(const json &req)
{
    if (fd_ < 0)
        throw std::runtime_error(name_ + ": the automation channel is closed");
    const std::string line = req.dump() + "\n";
    size_t sent = 0;
    while (sent < line.size()) {
        // send may take just part of the line, hence the offset. MSG_NOSIGNAL turns a closed peer
        // into an error return, where SIGPIPE would end the whole test program.
        const ssize_t n = ::send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            channelFailed("cannot send " + req.dump());
        sent += static_cast<size_t>(n);
    }

    const auto deadline = std::chrono::steady_clock::now() + requestTimeout;
    size_t end;
    // A read can stop in the middle of a line or run past it, so the bytes collect in buffer_ and
    // what follows the newline stays there for the next call.
    while ((end = buffer_.find('\n')) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Giving up also closes the channel; otherwise a late answer would be taken for the reply
        // to the next request.
        if (left.count() <= 0)
            channelFailed("no answer to " + req.dump() + " within 10 s");
        pollfd watch{fd_, POLLIN, 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char chunk[8192];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            channelFailed("the automation channel closed while waiting for the answer to " + req.dump());
        buffer_.append(chunk, static_cast<size_t>(got));
    }
    const std::string answer = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    // With exceptions turned off a bad answer becomes a discarded value, so the error below can
    // quote both the request and the text received.
    json parsed = json::parse(answer, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        throw std::runtime_error(name_ + ": answer to " + req.dump() + " is not a JSON object: " + answer);
    return parsed;
}

// A missing ok counts as a failure, just like false.
json Program::act(const json &req)
{
    json answer = request(req);
    if (answer.value("ok", false) != true)
        throw std::runtime_error(name_ + ": request " + req.dump() + " failed: " + answer.dump());
    return answer;
}

json Program::windows()
{
    // If the answer has no such key, the non-const operator[] yields null, which callers iterate
    // as an empty list.
    return act({{"op", "windows"}})["windows"];
}

// Returns the first match in the program's own order, and looks at least once even with a zero
// timeout. Failed requests throw, so nullopt means just that no window matched in time.
std::optional<json> Program::waitWindow(const std::function<bool(const json &)> &match,
                                        std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (const json &window : windows()) {
            if (match(window))
                return window;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(pollInterval);
    }
}

std::optional<json> Program::waitWindowTitled(const std::string &title, std::chrono::milliseconds timeout)
{
    // The title must match exactly, and a window that exists but is still hidden does not count.
    return waitWindow([&](const json &w) { return w.value("title", "") == title && w.value("visible", false); },
                      timeout);
}

std::optional<json> Program::waitMessageBox(std::chrono::milliseconds timeout)
{
    return waitWindow([](const json &w) { return w.value("kind", "") == "msgbox"; }, timeout);
}

json Program::controls(int hwnd)
{
    return act({{"op", "controls"}, {"hwnd", hwnd}})["controls"];
}

std::optional<json> Program::control(int hwnd, int id)
{
    for (const json &c : controls(hwnd)) {
        if (c.value("id", 0) == id)
            return c;
    }
    return std::nullopt;
}

// The predicate gets the whole array on each poll, so it can compare several controls from the
// same moment.
bool Program::waitControls(int hwnd, const std::function<bool(const json &)> &pred,
                           std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (pred(controls(hwnd)))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pollInterval);
    }
}

// A child can be reaped only once, so its status is kept and later calls return it immediately.
// Setting pid_ to -1 keeps the destructor from signalling an unrelated process that has since been
// given the same number.
std::optional<int> Program::waitExit(std::chrono::milliseconds timeout)
{
    if (!exitCode_ && pid_ > 0) {
        exitCode_ = waitProcess(pid_, timeout);
        if (exitCode_)
            pid_ = -1;
    }
    return exitCode_;
}

bool Program::running()
{
    // waitExit must come first, because it clears pid_ when it finds that the program has ended.
    return !waitExit(0ms) && pid_ > 0;
}

} // namespace kvtest
