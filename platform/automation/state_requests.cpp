// The state requests of the automation channel: what the driver reads of the program's
// windows, controls, menus, painting and beeps. Each answers from the state as it is now.
#include "platform/automation/request_fields.h"
#include "platform/automation/requests.h"
#include "platform/user/inspection.h"

#include <string>

namespace kv::automation {

namespace {

// The buffer has one char more than the reported length for the terminating NUL, and is then cut
// to what was really copied: "Save" needs 5 chars and ends as a string of 4. A window without text
// gives an empty string.
std::string windowText(HWND hwnd)
{
    const int length = GetWindowTextLength(hwnd);
    std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    const int copied = GetWindowText(hwnd, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}

// Gives the class name as it was registered, where controlClass would first map the standard
// controls to one spelling.
std::string className(HWND hwnd)
{
    char name[64] = {};
    GetClassName(hwnd, name, sizeof name);
    return name;
}

const char *kindName(inspect::WindowKind kind)
{
    switch (kind) {
    case inspect::WindowKind::Dialog: return "dialog";
    case inspect::WindowKind::MessageBox: return "msgbox";
    case inspect::WindowKind::FileDialog: return "filedialog";
    // Plain windows leave the switch for the shared return below, which also gives a name to a
    // value outside the enum.
    case inspect::WindowKind::Window: break;
    }
    return "window";
}

json describeWindow(HWND hwnd)
{
    const inspect::WindowKind kind = inspect::kindOf(hwnd);
    json window = {{"hwnd", hwnd},
                   {"class", className(hwnd)},
                   {"title", windowText(hwnd)},
                   {"kind", kindName(kind)},
                   {"visible", IsWindowVisible(hwnd) != 0},
                   {"enabled", IsWindowEnabled(hwnd) != 0},
                   {"owner", GetWindow(hwnd, GW_OWNER)}};
    if (inspect::MessageBoxInfo box; kind == inspect::WindowKind::MessageBox &&
                                        inspect::messageBoxInfo(hwnd, box)) {
        window["text"] = box.text;
        window["buttons"] = box.buttons;
        window["icon"] = box.icon;
    }
    if (inspect::FileDialogInfo dialog; kind == inspect::WindowKind::FileDialog &&
                                           inspect::fileDialogInfo(hwnd, dialog)) {
        window["filter"] = dialog.filter;
        window["defext"] = dialog.defext;
        window["overwriteprompt"] = dialog.overwritePrompt;
        window["mode"] = dialog.opening ? "open" : "save";
    }
    return window;
}

// Expects the button type alone, already masked out of the full style; with other style bits still
// set no case would match.
bool isCheckable(DWORD buttonStyle)
{
    switch (buttonStyle) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_AUTORADIOBUTTON:
        return true;
    default:
        return false;
    }
}

// Writes into an existing object so that the four members stand beside those already there, both
// in a control's description and in the answer to "geometry". The size is taken from the edges:
// left 10 and right 110 give a "w" of 100.
void addGeometry(json &target, HWND hwnd)
{
    const RECT rect = inspect::geometry(hwnd);
    target["x"] = rect.left;
    target["y"] = rect.top;
    target["w"] = rect.right - rect.left;
    target["h"] = rect.bottom - rect.top;
}

json describeControl(HWND control)
{
    const std::string kind = controlClass(control);
    const HWND focus = GetFocus();
    json described = {{"id", controlId(control)},
                      {"class", kind},
                      {"text", windowText(control)},
                      {"enabled", IsWindowEnabled(control) != 0},
                      {"visible", IsWindowVisible(control) != 0},
                      // A combo box's edit field may be a window of its own.
                      {"focus", focus != 0 && (focus == control || GetParent(focus) == control)}};
    if (kind == "ComboBox" || kind == "ListBox") {
        described["items"] = inspect::listItems(control);
        described["sel"] = inspect::listSelection(control);
        if (kind == "ListBox" && (GetWindowLong(control, GWL_STYLE) & LBS_MULTIPLESEL))
            described["selected"] = inspect::listSelections(control);
    } else if (kind == "Button") {
        const DWORD buttonStyle = static_cast<DWORD>(GetWindowLong(control, GWL_STYLE)) & 0x0F;
        if (isCheckable(buttonStyle))
            described["checked"] = SendMessage(control, BM_GETCHECK, 0, 0) != 0;
        else if (buttonStyle == BS_PUSHBUTTON || buttonStyle == BS_DEFPUSHBUTTON)
            described["pushed"] = inspect::isPushed(control);
    } else if (kind == "Edit") {
        described["readonly"] = inspect::isReadOnly(control);
    }
    if (const std::string color = inspect::textColor(control); !color.empty())
        described["textcolor"] = color;
    addGeometry(described, control);
    return described;
}

json windowsAnswer()
{
    // Starting from an explicit array makes an empty result [] where a default json value would be
    // null.
    json windows = json::array();
    for (HWND hwnd : inspect::topLevelWindows())
        windows.push_back(describeWindow(hwnd));
    return windows;
}

// The window need not be top-level; any live window is accepted as the parent.
json controlsAnswer(const json &request)
{
    const HWND hwnd = windowField(request);
    json controls = json::array();
    for (HWND control : inspect::children(hwnd))
        controls.push_back(describeControl(control));
    return controls;
}

json menuAnswer(const json &request)
{
    const HWND hwnd = windowField(request);
    // Tested first so that a window without a menu is an error, which the driver can tell apart
    // from an empty list of items.
    if (GetMenu(hwnd) == 0)
        throw RequestError{"window " + std::to_string(hwnd) + " has no menu"};
    json items = json::array();
    for (const inspect::MenuEntry &entry : inspect::openMenu(hwnd)) {
        items.push_back({{"popup", entry.popup},
                         {"text", entry.text},
                         {"id", entry.id},
                         {"checked", entry.checked},
                         {"enabled", entry.enabled}});
    }
    return items;
}

json paintedAnswer(const json &request)
{
    const HWND hwnd = windowField(request);
    json lines = json::array();
    for (const inspect::PaintedLine &line : inspect::paintedLines(hwnd))
        lines.push_back({{"x", line.x}, {"y", line.y}, {"text", line.text}});
    return lines;
}

json graphAnswer(const json &request)
{
    const HWND parent = windowField(request);
    const HWND control = controlField(request, parent);
    if (controlClass(control) != kGraphClassName)
        throw RequestError{"control " + std::to_string(controlId(control)) + " of window " + std::to_string(parent) +
                           " is not a graph"};
    json panels = json::array();
    for (const inspect::GraphPanel &panel : inspect::graphPanels(control)) {
        json points = json::array();
        for (const inspect::GraphEntry &entry : panel.entries)
            points.push_back(entry.gap ? json{{"t", entry.time}, {"gap", true}} : json{{"t", entry.time}, {"v", entry.value}});
        json answer = {{"name", panel.name}, {"kind", panel.kind}, {"points", points}};
        if (panel.plot)
            answer["plot"] = {{"x", panel.plot->x}, {"y", panel.plot->y}, {"w", panel.plot->w}, {"h", panel.plot->h}};
        panels.push_back(std::move(answer));
    }
    return panels;
}

// Has nothing to return, since the result is the file at "path". Success shows only as the "ok"
// already in the answer, and failure is thrown.
void screenshotAnswer(const json &request)
{
    const HWND hwnd = windowField(request);
    const std::string path = stringField(request, "path");
    if (path.empty())
        throw RequestError{"field \"path\" is empty"};
    if (!inspect::screenshot(hwnd, path))
        throw RequestError{"cannot write a screenshot of window " + std::to_string(hwnd) + " to " + path};
}

} // namespace

// Handlers report trouble by throwing, so the return value says only whether the op is known here.
// An op that is known and fails therefore never falls through to the acting requests.
bool answerStateRequest(const std::string &op, const json &request, json &answer)
{
    if (op == "windows") {
        answer["windows"] = windowsAnswer();
    } else if (op == "controls") {
        answer["controls"] = controlsAnswer(request);
    } else if (op == "menu") {
        answer["items"] = menuAnswer(request);
    } else if (op == "geometry") {
        // The window is checked before anything is written, and its position goes straight into
        // the answer beside "ok", not into an object of its own.
        const HWND hwnd = windowField(request);
        addGeometry(answer, hwnd);
        answer["topmost"] = inspect::isTopmost(hwnd);
    } else if (op == "painted") {
        answer["lines"] = paintedAnswer(request);
    } else if (op == "graph") {
        answer["panels"] = graphAnswer(request);
    } else if (op == "screenshot") {
        screenshotAnswer(request);
    } else if (op == "beeps") {
        answer["count"] = inspect::beepCount();
    } else {
        // The answer is still untouched at this point, so the caller can go on to use it for an
        // acting request.
        return false;
    }
    return true;
}

} // namespace kv::automation
