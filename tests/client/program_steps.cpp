// The steps a user takes in a driven program's windows (opening a dialog, choosing an entry,
// typing, pressing a button, reading a control), each one or two requests of the channel.
#include "tests/client/kv_driver.h"

#include <algorithm>
#include <stdexcept>

namespace kvtest {

// Matches on class and on kind "window" together, so a dialog or message box of the same class is
// passed over. Running out of time throws, so the handle returned can be used unchecked.
int Program::mainWindow(const std::string &className, std::chrono::milliseconds timeout)
{
    auto main = waitWindow(
        [&](const json &w) { return w.value("class", "") == className && w.value("kind", "") == "window"; }, timeout);
    if (!main)
        throw std::runtime_error(name_ + " showed no main window");
    return (*main)["hwnd"];
}

std::optional<json> Program::waitDialog(const std::string &title, std::chrono::milliseconds timeout)
{
    return waitWindow(
        [&](const json &w) {
            // A field missing from the description falls back to a value that fails the test, so a
            // dialog not reported as visible keeps the wait going.
            return w.value("kind", "") == "dialog" && w.value("title", "") == title && w.value("visible", false);
        },
        timeout);
}

int Program::openDialog(int window, int command, const std::string &title)
{
    // The wait looks at whatever windows are open, so a dialog of this title must not be open
    // already: it would be taken for the new one.
    act({{"op", "menucommand"}, {"hwnd", window}, {"id", command}});
    auto dialog = waitDialog(title);
    if (!dialog)
        throw std::runtime_error("the " + title + " dialog of " + name_ + " did not open");
    return (*dialog)["hwnd"];
}

// Turns the entry's text into its zero-based place in the list, since the request selects by
// index: "b" in ["a", "b", "b"] gives 1, the first match. The text must match exactly.
void Program::choose(int dialog, int id, const std::string &entry)
{
    auto list = control(dialog, id);
    if (!list)
        throw std::runtime_error(name_ + ": no control " + std::to_string(id));
    const json &items = (*list)["items"];
    auto it = std::find(items.begin(), items.end(), entry);
    if (it == items.end())
        throw std::runtime_error(name_ + ": \"" + entry + "\" is not in the list " + items.dump());
    act({{"op", "select"}, {"hwnd", dialog}, {"id", id}, {"index", it - items.begin()}});
}

void Program::type(int hwnd, int id, const std::string &text)
{
    act({{"op", "type"}, {"hwnd", hwnd}, {"id", id}, {"text", text}});
}

void Program::click(int hwnd, int id)
{
    act({{"op", "click"}, {"hwnd", hwnd}, {"id", id}});
}

void Program::answer(const json &box, const std::string &button)
{
    act({{"op", "answer"}, {"hwnd", box["hwnd"]}, {"button", button}});
}

// A control that isn't there gives a marker instead of an exception, so a comparison in a test
// fails with a readable text.
std::string Program::text(int hwnd, int id)
{
    auto found = control(hwnd, id);
    return found ? (*found)["text"].get<std::string>() : "<missing>";
}

bool Program::waitControl(int hwnd, int id, const std::function<bool(const json &)> &pred,
                          std::chrono::milliseconds timeout)
{
    return waitControls(
        hwnd,
        [&](const json &controls) {
            for (const json &c : controls)
                if (c.value("id", 0) == id)
                    return pred(c);
            // A control that does not exist yet counts as not ready, so the wait covers its
            // creation as well as its state.
            return false;
        },
        timeout);
}

std::optional<json> Program::waitMessageBoxTitled(const std::string &title, std::chrono::milliseconds timeout)
{
    return waitWindow([&](const json &w) { return w.value("kind", "") == "msgbox" && w.value("title", "") == title; },
                      timeout);
}

std::vector<json> Program::messageBoxes()
{
    std::vector<json> found;
    for (const json &w : windows())
        if (w.value("kind", "") == "msgbox")
            found.push_back(w);
    return found;
}

bool Program::dialogOpen()
{
    // Kept in a local so that begin and end belong to the same list; two calls of windows() would
    // give iterators of two.
    const json open = windows();
    return std::any_of(open.begin(), open.end(), [](const json &w) { return w.value("kind", "") == "dialog"; });
}

bool Program::waitWindowGone(int hwnd, std::chrono::milliseconds timeout)
{
    return waitUntil(
        [&] {
            // The list is fetched anew on each try. A handle that was never open counts as gone at
            // once.
            const json open = windows();
            return std::none_of(open.begin(), open.end(), [&](const json &w) { return w.value("hwnd", 0) == hwnd; });
        },
        timeout);
}

} // namespace kvtest
