// Internal to the windowing layer: the built-in control classes ("Static", "Edit",
// "ComboBox", "ListBox", "Button"), each a window procedure answering the Win16 control
// messages over a Qt widget.
#pragma once

#include "platform/user/window_table.h"

#include <string>
#include <vector>

namespace kv::user {

struct ControlType {
    const char *className;
    ControlKind kind;
    WNDPROC proc;
    // Makes the widget of a control whose window record is already in the table.
    QWidget *(*create)(Window &window, QWidget *parent, const std::string &text);
};

const std::vector<ControlType> &controlTypes();
const ControlType *controlType(ControlKind kind);

// Copies text into a caller's buffer of bufferSize bytes, always terminated; gives the
// number of characters copied.
LRESULT copyText(const std::string &text, WPARAM bufferSize, LPARAM buffer);
std::string textArgument(LPARAM lParam);
// A list index passed in wParam: Win16 passed 16 bits, unsigned so that every position of a
// full list (up to 65534) can be named; 0xFFFF (and -1) mean -1.
int indexArgument(WPARAM wParam);

// Asks the parent for the control's colours (WM_CTLCOLOR) and applies them.
void applyControlColors(HWND control, UINT kind);

// Items of a list as a combo box or list box holds them, and where a new item goes.
int sortedPosition(const std::vector<std::string> &items, const std::string &item);
int findItem(const std::vector<std::string> &items, int after, const std::string &text, bool exact);

// The Win16 behaviour of the built-in controls, shared by Qt's input signals and by the
// inspection calls that act as a user.
namespace edit {
bool userTypes(HWND control, const std::string &text);
bool isReadOnly(HWND control);
} // namespace edit
namespace combo {
bool userTypes(HWND control, const std::string &text);
bool userSelects(HWND control, int index, bool doubleClick);
std::vector<std::string> items(HWND control);
int selection(HWND control);
} // namespace combo
namespace listbox {
bool userSelects(HWND control, int index, bool doubleClick);
std::vector<std::string> items(HWND control);
int selection(HWND control);
std::vector<int> selections(HWND control); // every picked entry of a multiple-selection list
} // namespace listbox
namespace button {
bool userClicks(HWND control);
bool isPushed(HWND control);
bool isDefault(HWND control);
bool isPushButton(HWND control);
} // namespace button

} // namespace kv::user
