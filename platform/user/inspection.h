// What the automation channel reads of the windowing layer beyond the public Win16 calls, and
// the user-like actions it performs. Everything here runs on the program's only thread.
#pragma once

#include "platform/windows.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv::inspect {

enum class WindowKind { Window, Dialog, MessageBox, FileDialog };

struct MessageBoxInfo {
    std::string text;
    std::vector<std::string> buttons; // "OK", "Cancel", "Yes", "No", "Abort", "Retry", "Ignore"
    std::string icon;                 // "none", "question", "stop", "exclamation", "information"
};

struct FileDialogInfo {
    std::vector<std::string> filter; // description, pattern, description, pattern...
    std::string defext;
    bool overwritePrompt = false;
    bool opening = false; // an open dialog (GetOpenFileName), else a save dialog
};

struct PaintedLine {
    int x;
    int y;
    std::string text;
};

// One panel of a graph control as it holds it now: its name, kind ("value", "rate", "time",
// "text"), entries in time order, a gap being an entry without a value, and where its plot
// lies in the control (none for a "text" panel or a control too small for a scale).
struct GraphEntry {
    DWORD time;
    bool gap;
    double value;
};
struct GraphRect {
    int x;
    int y;
    int w;
    int h;
};
struct GraphPanel {
    std::string name;
    std::string kind;
    std::vector<GraphEntry> entries;
    std::optional<GraphRect> plot;
};
// A text the graph control draws, and where, in the control's pixels; axis: a mark of a value
// axis or of the time axis, which stays as it is while the scales and the span do.
struct GraphText {
    GraphRect rect;
    std::string text;
    bool axis;
};

struct MenuEntry {
    std::string popup; // text of the popup that holds the item
    std::string text;
    UINT id;
    bool checked;
    bool enabled;
};

// Top-level windows, dialogs, message boxes and file dialogs, in creation order.
std::vector<HWND> topLevelWindows();
// Direct children of a window, in creation (tab) order.
std::vector<HWND> children(HWND hwnd);

WindowKind kindOf(HWND hwnd);
bool messageBoxInfo(HWND hwnd, MessageBoxInfo &info);
bool fileDialogInfo(HWND hwnd, FileDialogInfo &info);

// Items of a combo box or list box as it holds them, and its selection (-1 for none).
std::vector<std::string> listItems(HWND control);
int listSelection(HWND control);
// Every picked entry of a list box with multiple selection (empty for any other control).
std::vector<int> listSelections(HWND control);
bool isReadOnly(HWND control);
bool isPushed(HWND control);
// Text colour that WM_CTLCOLOR last set for the control, as "#rrggbb" (empty when never set).
std::string textColor(HWND control);
// Geometry of a window: children relative to their parent's client area, top-level windows
// in screen pixels.
RECT geometry(HWND hwnd);
bool isTopmost(HWND hwnd);

// The panels of a graph control (empty for any other window).
std::vector<GraphPanel> graphPanels(HWND control);
// Every text the graph control draws as it is now: axis labels, titles, latest values, names.
std::vector<GraphText> graphTexts(HWND control);

// What TextOut drew during the window's last paint.
std::vector<PaintedLine> paintedLines(HWND hwnd);
bool screenshot(HWND hwnd, const std::string &path);
int beepCount();

// Opens the menu bar as a user would (WM_INITMENU) and lists its command items.
std::vector<MenuEntry> openMenu(HWND hwnd);

// Runs the action when the program's message loop (or a modal loop) next dispatches a
// message, so that it behaves like input arriving from the user.
void postAction(std::function<void()> action);

// User-like input, each to be called from an action posted with postAction.
bool chooseMenuCommand(HWND hwnd, UINT id);          // WM_INITMENU, then WM_COMMAND
bool clickButton(HWND control);                      // BN_CLICKED, check boxes toggled
bool selectListItem(HWND control, int index, bool doubleClick);
bool typeText(HWND control, const std::string &text); // edit field or combo box edit field
bool pressKey(HWND dialog, const std::string &key);   // "enter" or "escape"
bool answerMessageBox(HWND msgbox, const std::string &button);
bool systemClose(HWND hwnd);                         // the system menu's Close
bool moveWindow(HWND hwnd, int x, int y, int w, int h);
// Save or open dialog: enter a name and confirm, or cancel.
bool enterFileName(HWND fileDialog, const std::string &path);
bool cancelFile(HWND fileDialog);

} // namespace kv::inspect
