// Internal to the windowing layer: the table of windows and classes behind the 16-bit
// handles, and the per-window state the USER calls, the controls and inspection share.
#pragma once

#include "platform/user/inspection.h"
#include "platform/windows.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QMenuBar;

namespace kv::user {

enum class ControlKind { None, Static, Edit, ComboBox, ListBox, Button, Graph };

// What a built-in control keeps beyond the common window record; each control derives its own.
struct ControlState {
    virtual ~ControlState() = default;
};

struct WindowClass {
    std::string name;
    WNDCLASS info{};
    ControlKind control = ControlKind::None;
    bool system = false; // the built-in controls, shared by every instance
};

struct Window {
    HWND handle = 0;
    std::string className;
    WNDPROC proc = nullptr;
    HINSTANCE instance = 0;
    DWORD style = 0;
    int id = 0;
    HWND parent = 0;
    HWND owner = 0;
    bool alive = true;
    bool destroying = false;
    std::string text; // title or text of a window that is not a control
    kv::inspect::WindowKind kind = kv::inspect::WindowKind::Window;
    ControlKind control = ControlKind::None;
    HBRUSH background = 0;
    HICON icon = 0;

    QPointer<QWidget> widget; // the outermost widget (the frame of a top-level window)
    QPointer<QWidget> client; // where children live and painting happens
    QPointer<QMenuBar> menuBar;
    HMENU menu = 0;
    std::vector<HWND> children; // creation order, which is the tab order
    bool topmost = false;
    QRect frameRect;     // where a top-level window is, frame included
    QMargins placedFrame; // the frame as it was known when frameRect was last applied
    bool shownOnce = false;

    // dialogs, message boxes and file dialogs
    DLGPROC dialogProc = nullptr;
    bool dialogEnded = false;
    int dialogResult = 0;
    HFONT font = 0;

    std::string textColor; // "#rrggbb" that WM_CTLCOLOR last set, empty when never set
    std::vector<kv::inspect::PaintedLine> paintedLines;

    std::unique_ptr<ControlState> state;
    std::unique_ptr<kv::inspect::MessageBoxInfo> messageBox;
    std::unique_ptr<kv::inspect::FileDialogInfo> fileDialog;
};

// The tables of the layer are never destroyed: Qt objects they hold are released while
// the application goes (see installInputEvents), and an application that is never
// destroyed must not meet destroyed tables at exit either.
//
// 16-bit handles for every kind of object (windows, menus, DCs, GDI objects, icons), one
// space so that a number never means two things. 0 and the small numbers that stand for
// system colours (COLOR_x + 1) and HWND_BOTTOM are never given out, nor the HWND_TOPMOST
// family at the top.
HANDLE allocateHandle();
void releaseHandle(HANDLE handle);

// The window behind a handle, or null when the handle names no live window.
Window *findWindow(HWND hwnd);
Window &addWindow(std::unique_ptr<Window> window);
// Takes a destroyed window out of the table; its record and widget are freed once no
// Qt event handler can still be running for them (see freeRetired).
void retireWindow(HWND hwnd);
// Frees retired windows and widgets; called by the outermost message loop only.
void freeRetired();
// Deletes every widget, live or retired, without a message to any window: the
// application is going away.
void deleteAllWidgets();
// Live windows in creation order.
std::vector<HWND> allWindows();
// The window a widget belongs to (walking up to the nearest widget that carries one).
HWND windowOfWidget(const QWidget *widget);
void tagWidget(QWidget *widget, HWND hwnd);

HWND topLevelOf(HWND hwnd);

const WindowClass *findClass(const std::string &name, HINSTANCE instance);
// Adds a class of the layer itself (the dialog class), found for every instance.
void registerSystemClass(const char *name, WNDPROC proc);

// MessageBeep calls so far.
int &beepCounter();

// Sends WM_COMMAND in Win16 form from a control to its parent.
void notifyParent(HWND control, WORD code);

} // namespace kv::user

#include <QString>

namespace kv::user {
// Texts of the kit are byte strings in the original's 8-bit character set; Latin-1 keeps
// every byte as it is, both ways.
inline QString toQt(const std::string &text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }
inline std::string fromQt(const QString &text) { return text.toLatin1().toStdString(); }
} // namespace kv::user
