// Internal to the windowing layer: the dialog manager shared by DialogBox, the message box
// and the save dialog: dialog windows, their keys, dialog units and the modal run.
#pragma once

#include "platform/user/window_table.h"

#include <QFont>
#include <QPoint>
#include <QSize>

namespace kv::user {

enum class DialogKey { Enter, Escape };

// The dialog (or message box, or file dialog) a control belongs to, 0 when none.
HWND dialogOf(HWND control);
// A multi-line edit with ES_WANTRETURN takes Enter itself.
bool wantsReturn(HWND control);
// Enter presses the focused push button, else the default push button, else sends IDOK;
// Escape sends IDCANCEL. Returns true when the key was used.
bool pressDialogKey(HWND dialog, DialogKey key);

// A dialog's base units in pixels: the font's average character width and its height.
struct BaseUnits {
    int x;
    int y;
};
BaseUnits baseUnits(const QFont &font);
QFont dialogFont(const char *name, int pointSize);
int dialogToPixelsX(int units, const BaseUnits &base);
int dialogToPixelsY(int units, const BaseUnits &base);

// Makes a hidden dialog window of the given kind: client area of `size` at `position` (screen
// pixels), caption and font, messages going to `proc` through the dialog manager's window
// procedure.
HWND createDialogWindow(kv::inspect::WindowKind kind, HWND owner, const std::string &caption, DWORD style,
                        QPoint position, QSize size, const QFont &font, DLGPROC proc, HINSTANCE instance);
// Where a dialog at (x, y) pixels relative to its owner's client area lies on the screen.
QPoint ownerOrigin(HWND owner);
// Runs a dialog modally over its owner (disabled meanwhile), then destroys it and gives its
// result; the focus goes back to `previousFocus` (the focus before the dialog was made).
int runDialog(HWND dialog, HWND owner, HWND previousFocus);
HWND firstTabStop(HWND dialog);

} // namespace kv::user
