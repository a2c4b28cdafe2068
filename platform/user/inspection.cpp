// What the automation channel reads of the windows, and the user-like actions it performs.
// Every reading is safe at any time: an unknown handle answers false or empty.
#include "platform/user/inspection.h"

#include "platform/user/controls.h"
#include "platform/user/dialog_manager.h"
#include "platform/user/menus.h"
#include "platform/user/message_queue.h"

#include <QPixmap>

namespace kv::inspect {

using namespace kv::user;

// Looks a handle up in the window table and answers from the Window record found there, or acts on
// that window as a user would. Readings hand out copies, so a caller's result stays usable when
// windows change or close later. The actions on controls first ask reachable whether input could
// get there, then pass to the button, edit, combo or listbox code. Key presses, closing and moving
// act on top-level windows and check them in their own way.
std::vector<HWND> topLevelWindows() {
    std::vector<HWND> out;
    for (HWND hwnd : allWindows())
        if (Window *w = findWindow(hwnd); w && !w->parent)
            out.push_back(hwnd);
    return out;
}

std::vector<HWND> children(HWND hwnd) {
    Window *w = findWindow(hwnd);
    return w ? w->children : std::vector<HWND>();
}

// An unknown handle answers WindowKind::Window too, so this result alone does not show that the
// window exists.
WindowKind kindOf(HWND hwnd) {
    Window *w = findWindow(hwnd);
    return w ? w->kind : WindowKind::Window;
}

bool messageBoxInfo(HWND hwnd, MessageBoxInfo &info) {
    Window *w = findWindow(hwnd);
    // On false, info is left as the caller passed it.
    if (!w || !w->messageBox)
        return false;
    info = *w->messageBox;
    return true;
}

bool fileDialogInfo(HWND hwnd, FileDialogInfo &info) {
    Window *w = findWindow(hwnd);
    if (!w || !w->fileDialog)
        return false;
    info = *w->fileDialog;
    return true;
}

std::vector<std::string> listItems(HWND control) {
    Window *w = findWindow(control);
    if (!w)
        return {};
    if (w->control == ControlKind::ComboBox)
        return combo::items(control);
    if (w->control == ControlKind::ListBox)
        return listbox::items(control);
    return {};
}

// -1 stands for no selection, an unknown handle and a control that is no list alike. A
// multiple-selection list box answers its lowest selected index.
int listSelection(HWND control) {
    Window *w = findWindow(control);
    if (!w)
        return -1;
    if (w->control == ControlKind::ComboBox)
        return combo::selection(control);
    if (w->control == ControlKind::ListBox)
        return listbox::selection(control);
    return -1;
}

std::vector<int> listSelections(HWND control) {
    Window *w = findWindow(control);
    return w && w->control == ControlKind::ListBox ? listbox::selections(control) : std::vector<int>();
}

bool isReadOnly(HWND control) { return edit::isReadOnly(control); }

bool isPushed(HWND control) { return button::isPushed(control); }

std::string textColor(HWND control) {
    Window *w = findWindow(control);
    return w ? w->textColor : std::string();
}

RECT geometry(HWND hwnd) {
    Window *w = findWindow(hwnd);
    if (!w || !w->widget)
        return RECT{0, 0, 0, 0};
    // A top-level window is measured with its frame and title bar, a child without one and
    // relative to its parent.
    QRect r = w->parent ? w->widget->geometry() : w->widget->frameGeometry();
    // The right and bottom edges are computed because QRect::right() is one less than left plus
    // width: left 10 and width 100 give 110 here, where QRect::right() gives 109.
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

bool isTopmost(HWND hwnd) {
    Window *w = findWindow(hwnd);
    return w && w->topmost;
}

std::vector<PaintedLine> paintedLines(HWND hwnd) {
    Window *w = findWindow(hwnd);
    return w ? w->paintedLines : std::vector<PaintedLine>();
}

bool screenshot(HWND hwnd, const std::string &path) {
    Window *w = findWindow(hwnd);
    if (!w || !w->widget || path.empty())
        return false;
    // grab renders the widget itself rather than copying the screen, so windows lying over it do
    // not show up. A file that cannot be written makes save, and so this function, answer false.
    return w->widget->grab().save(QString::fromStdString(path), "PNG");
}

int beepCount() { return beepCounter(); }

std::vector<MenuEntry> openMenu(HWND hwnd) { return openMenuBar(hwnd); }

// The qualified name matters: a bare postAction would find this very function and recurse without
// end.
void postAction(std::function<void()> action) { kv::user::postAction(std::move(action)); }

bool chooseMenuCommand(HWND hwnd, UINT id) { return kv::user::chooseMenuCommand(hwnd, id); }

namespace {

// A user reaches a control only while its window can take input.
bool reachable(HWND control) {
    Window *w = findWindow(control);
    if (!w || !w->widget)
        return false;
    QWidget *top = w->widget->window();
    // isHidden asks whether the top window was hidden or not yet shown; a minimised window is not
    // hidden and still passes.
    return w->widget->isEnabled() && top && top->isEnabled() && !top->isHidden();
}

} // namespace

bool clickButton(HWND control) { return reachable(control) && button::userClicks(control); }

bool selectListItem(HWND control, int index, bool doubleClick) {
    Window *w = findWindow(control);
    if (!w || !reachable(control))
        return false;
    if (w->control == ControlKind::ComboBox)
        return combo::userSelects(control, index, doubleClick);
    if (w->control == ControlKind::ListBox)
        return listbox::userSelects(control, index, doubleClick);
    return false;
}

bool typeText(HWND control, const std::string &text) {
    Window *w = findWindow(control);
    if (!w || !reachable(control))
        return false;
    if (w->control == ControlKind::Edit)
        return edit::userTypes(control, text);
    if (w->control == ControlKind::ComboBox)
        return combo::userTypes(control, text);
    return false;
}

bool pressKey(HWND dialog, const std::string &key) {
    Window *w = findWindow(dialog);
    // Takes dialogs, message boxes and file dialogs that are visible; a child or a plain window is
    // refused.
    if (!w || w->parent || w->kind == WindowKind::Window || !w->widget || !w->widget->isVisible())
        return false;
    if (key == "enter") {
        // Same rule as for a real key in the event filter: a focused control that wants Return
        // keeps it, so the dialog's button is not pressed and the answer is false.
        if (wantsReturn(GetFocus()))
            return false;
        return pressDialogKey(dialog, DialogKey::Enter);
    }
    if (key == "escape")
        return pressDialogKey(dialog, DialogKey::Escape);
    return false;
}

bool answerMessageBox(HWND msgbox, const std::string &button) {
    Window *w = findWindow(msgbox);
    if (!w || !w->messageBox)
        return false;
    const auto &names = w->messageBox->buttons;
    // The name must be among the buttons this box was made with, spelled exactly so: "ok" does not
    // match "OK".
    auto it = std::find(names.begin(), names.end(), button);
    if (it == names.end())
        return false;
    // Turns the button's text into the id under which GetDlgItem finds it as a child of the box;
    // "Retry" becomes IDRETRY. The click then goes through clickButton, so a disabled button
    // refuses it.
    static const std::vector<std::pair<std::string, int>> ids = {
        {"OK", IDOK}, {"Cancel", IDCANCEL}, {"Abort", IDABORT}, {"Retry", IDRETRY},
        {"Ignore", IDIGNORE}, {"Yes", IDYES}, {"No", IDNO}};
    for (const auto &[name, id] : ids)
        if (name == button)
            return clickButton(GetDlgItem(msgbox, id));
    return false;
}

bool systemClose(HWND hwnd) {
    Window *w = findWindow(hwnd);
    if (!w || w->parent || !w->widget || !w->widget->isEnabled())
        return false;
    // The window may be destroyed by the time SendMessage returns, so w must not be used after it.
    // True means that the message was sent; the program may still have kept the window open.
    SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
}

bool moveWindow(HWND hwnd, int x, int y, int w, int h) {
    Window *window = findWindow(hwnd);
    if (!window || window->parent || w < 0 || h < 0)
        return false;
    MoveWindow(hwnd, x, y, w, h, TRUE);
    return true;
}

} // namespace kv::inspect
