// The acting requests of the automation channel. Each is checked at once against the windows
// as they are now, so that a wrong window, control, item or button answers an error; the
// action itself is posted to the message loop and happens as the user's input would, after
// the answer.
#include "platform/automation/request_fields.h"
#include "platform/automation/requests.h"
#include "platform/user/inspection.h"

#include <algorithm>
#include <functional>
#include <string>

namespace kv::automation {

namespace {

std::string controlName(HWND control)
{
    return "control " + std::to_string(controlId(control));
}

// The text in what brings its own article, since it ends the sentence "window 12 is not a dialog".
void requireKind(HWND hwnd, inspect::WindowKind kind, const char *what)
{
    if (inspect::kindOf(hwnd) != kind)
        throw RequestError{"window " + std::to_string(hwnd) + " is not " + what};
}

// A user cannot operate a disabled control, so the request answers an error instead of posting an
// action.
void requireEnabled(HWND control)
{
    if (!IsWindowEnabled(control))
        throw RequestError{controlName(control) + " is disabled"};
}

std::function<void()> menuCommand(const json &request)
{
    const HWND hwnd = windowField(request);
    const HMENU menu = GetMenu(hwnd);
    if (menu == 0)
        throw RequestError{"window " + std::to_string(hwnd) + " has no menu"};
    const int id = intField(request, "id");
    // GetMenuState answers -1 for an id the menu does not hold, and MF_BYCOMMAND searches the
    // popups too. The range test comes first because a command id has 16 bits: -1 or 65536 is
    // refused before the cast to UINT.
    if (id < 0 || id > 0xFFFF ||
        GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) == static_cast<UINT>(-1))
        throw RequestError{"the menu of window " + std::to_string(hwnd) + " has no item " +
                           std::to_string(id)};
    // The action runs after this function has returned, so it captures copies; a reference to a
    // local or to the request would dangle.
    return [hwnd, id] { inspect::chooseMenuCommand(hwnd, static_cast<UINT>(id)); };
}

std::function<void()> click(const json &request)
{
    const HWND control = controlField(request, windowField(request));
    // Group boxes share the class "Button" but are only frames. The button type sits in the low
    // four style bits, so the mask drops flags such as WS_TABSTOP before comparing.
    if (controlClass(control) != "Button" ||
        (static_cast<DWORD>(GetWindowLong(control, GWL_STYLE)) & 0x0F) == BS_GROUPBOX)
        throw RequestError{controlName(control) + " is not a button"};
    requireEnabled(control);
    return [control] { inspect::clickButton(control); };
}

std::function<void()> select(const json &request)
{
    const HWND control = controlField(request, windowField(request));
    const std::string kind = controlClass(control);
    if (kind != "ComboBox" && kind != "ListBox")
        throw RequestError{controlName(control) + " is not a combo box or list box"};
    requireEnabled(control);
    const int index = intField(request, "index");
    // The entries are counted at the time of the request. With 5 entries, 0 to 4 pass; an empty
    // list refuses every index.
    const auto count = static_cast<int>(inspect::listItems(control).size());
    if (index < 0 || index >= count)
        throw RequestError{controlName(control) + " has no entry " + std::to_string(index) + " (it holds " +
                           std::to_string(count) + ")"};
    const bool doubleClick = optionalBoolField(request, "double", false);
    return [control, index, doubleClick] { inspect::selectListItem(control, index, doubleClick); };
}

std::function<void()> type(const json &request)
{
    const HWND control = controlField(request, windowField(request));
    const std::string kind = controlClass(control);
    if (kind != "Edit" && kind != "ComboBox")
        throw RequestError{controlName(control) + " is not an edit field or combo box"};
    requireEnabled(control);
    if (kind == "Edit" && inspect::isReadOnly(control))
        throw RequestError{controlName(control) + " is read-only"};
    // The combo box type is a value in the low two bits, not a set of flags: CBS_DROPDOWN is 2 and
    // CBS_DROPDOWNLIST is 3, so the whole field must be compared. In the get dialog the agent list
    // is refused here, while the five variable rows accept text.
    if (kind == "ComboBox" && (static_cast<DWORD>(GetWindowLong(control, GWL_STYLE)) & 0x03) == CBS_DROPDOWNLIST)
        throw RequestError{controlName(control) + " is a drop-down list without an edit field"};
    std::string text = stringField(request, "text");
    return [control, text = std::move(text)] { inspect::typeText(control, text); };
}

// Unlike click, select and type, this takes a control of any class, as long as it is enabled.
std::function<void()> focus(const json &request)
{
    const HWND control = controlField(request, windowField(request));
    requireEnabled(control);
    return [control] { SetFocus(control); };
}

std::function<void()> key(const json &request)
{
    const HWND dialog = topLevelField(request);
    requireKind(dialog, inspect::WindowKind::Dialog, "a dialog");
    std::string name = stringField(request, "key");
    // Unknown names are refused here, so pressKey receives only these two spellings, in lower
    // case.
    if (name != "enter" && name != "escape")
        throw RequestError{"unknown key \"" + name + "\" (enter or escape)"};
    return [dialog, name = std::move(name)] { inspect::pressKey(dialog, name); };
}

std::function<void()> answer(const json &request)
{
    const HWND box = topLevelField(request);
    requireKind(box, inspect::WindowKind::MessageBox, "a message box");
    std::string button = stringField(request, "button");
    inspect::MessageBoxInfo info;
    inspect::messageBoxInfo(box, info);
    // The name must equal one of the box's button texts exactly, including case. The error is
    // raised now, while the request can still be answered with it.
    if (std::find(info.buttons.begin(), info.buttons.end(), button) == info.buttons.end())
        throw RequestError{"message box " + std::to_string(box) + " has no button \"" + button + "\""};
    return [box, button = std::move(button)] { inspect::answerMessageBox(box, button); };
}

// A name entered in a file dialog of the kind the request names (savefile, openfile).
std::function<void()> enterFileName(const json &request, bool opening)
{
    const HWND dialog = topLevelField(request);
    requireKind(dialog, inspect::WindowKind::FileDialog, "a file dialog");
    inspect::FileDialogInfo info;
    inspect::fileDialogInfo(dialog, info);
    if (info.opening != opening)
        throw RequestError{"window " + std::to_string(dialog) + " is " + (info.opening ? "an open" : "a save") +
                           " dialog: use " + (info.opening ? "openfile" : "savefile")};
    std::string path = stringField(request, "path");
    if (path.empty())
        throw RequestError{"field \"path\" is empty"};
    return [dialog, path = std::move(path)] { inspect::enterFileName(dialog, path); };
}

std::function<void()> saveFile(const json &request) { return enterFileName(request, false); }

std::function<void()> openFile(const json &request) { return enterFileName(request, true); }

std::function<void()> cancelFile(const json &request)
{
    const HWND dialog = topLevelField(request);
    requireKind(dialog, inspect::WindowKind::FileDialog, "a file dialog");
    return [dialog] { inspect::cancelFile(dialog); };
}

// Any kind of top-level window is accepted, so there is no requireKind here. Inside this namespace
// an unqualified close means this builder, not the POSIX call.
std::function<void()> close(const json &request)
{
    const HWND hwnd = topLevelField(request);
    return [hwnd] { inspect::systemClose(hwnd); };
}

std::function<void()> move(const json &request)
{
    const HWND hwnd = topLevelField(request);
    const int x = intField(request, "x");
    const int y = intField(request, "y");
    const int w = intField(request, "w");
    const int h = intField(request, "h");
    // Only the size is limited; x and y may be zero or negative, which places the window partly or
    // wholly off the screen.
    if (w <= 0 || h <= 0)
        throw RequestError{"width and height must be positive"};
    return [hwnd, x, y, w, h] { inspect::moveWindow(hwnd, x, y, w, h); };
}

using ActionBuilder = std::function<void()> (*)(const json &);

// Ties a request's op to its builder. A builder does all its checks when called, throws
// RequestError on the first that fails, and otherwise returns the action without having performed
// it.
struct ActingRequest {
    const char *op;
    ActionBuilder build;
};

constexpr ActingRequest actingRequests[] = {
    {"menucommand", menuCommand}, {"click", click},        {"select", select},
    {"type", type},               {"focus", focus},        {"key", key},
    {"answer", answer},           {"savefile", saveFile},  {"cancelfile", cancelFile},
    {"openfile", openFile},
    {"close", close},             {"move", move},
};

} // namespace

// False means that the op is not in the table and nothing was done, so the caller can look
// elsewhere. A known op with bad fields leaves by exception instead.
bool answerActingRequest(const std::string &op, const json &request)
{
    for (const ActingRequest &acting : actingRequests) {
        if (op == acting.op) {
            // The builder finishes before postAction is called, so a request that fails a check
            // posts nothing.
            inspect::postAction(acting.build(request));
            return true;
        }
    }
    return false;
}

} // namespace kv::automation
