// The dialog item calls: finding controls by id and reading or setting their texts, numbers
// and check marks, tab order and dialog units.
#include "platform/user/controls.h"
#include "platform/user/kit_look.h"
#include "platform/user/dialog_manager.h"
#include "platform/user/gdi_objects.h"

#include <QFontDatabase>

#include <cctype>
#include <cstdio>
#include <cstring>

using namespace kv::user;

// Reaches a dialog's controls by number: GetDlgItem searches the direct children, and the text,
// number and check calls go through it and then send or forward to the control found. The number
// calls are built on the text calls, so a control's text is the only place a number is kept. Tab
// order is the order of the children, and MapDialogRect scales by the dialog's own font.
HWND GetDlgItem(HWND dialog, int id) {
    Window *d = findWindow(dialog);
    if (!d)
        return 0;
    // Ids are compared as 16 bits, so -1 finds a control stored as 65535. With duplicate ids the
    // first child wins.
    for (HWND child : d->children)
        if (Window *c = findWindow(child); c && static_cast<WORD>(c->id) == static_cast<WORD>(id))
            return child;
    return 0;
}

int GetDlgCtrlID(HWND hwnd) {
    Window *w = findWindow(hwnd);
    // A window without a parent has no control id; its 0 looks the same as that of a child whose
    // id is 0.
    return w && w->parent ? w->id : 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessage(control, msg, wParam, lParam) : 0;
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text) { SetWindowText(GetDlgItem(dialog, id), text); }

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int bufferSize) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        // The buffer is emptied even when the control is absent, which lets GetDlgItemInt parse it
        // without a check of its own.
        if (buffer && bufferSize > 0)
            buffer[0] = '\0';
        return 0;
    }
    return GetWindowText(control, buffer, bufferSize);
}

void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    char text[8];
    // The signed form takes the low 16 bits as a signed number: 65535 is written as -1.
    if (isSigned)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<std::int16_t>(value)));
    else
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    SetDlgItemText(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL *translated, BOOL isSigned) {
    if (translated)
        *translated = FALSE;
    char text[64];
    GetDlgItemText(dialog, id, text, sizeof text);
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    // A minus is accepted only for a signed read, and a plus sign never; both otherwise fail the
    // digit test below.
    if (isSigned && *p == '-') {
        negative = true;
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return 0;
    long value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p - '0');
        // Leaving at once keeps a long run of digits from overflowing value. translated is still
        // FALSE, which tells this 0 from a 0 that was really read.
        if (value > 65535)
            return 0;
        ++p;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    // Only blanks may follow the digits, so 12 with trailing spaces is read but 12a is refused.
    if (*p != '\0')
        return 0;
    if (negative)
        value = -value;
    // 16-bit results: a signed value must fit in -32768..32767, an unsigned one in 0..65535.
    if (isSigned && (value < -32768 || value > 32767))
        return 0;
    if (translated)
        *translated = TRUE;
    return static_cast<UINT>(value);
}

void CheckDlgButton(HWND dialog, int id, UINT check) { SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0); }

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<UINT>(SendMessage(control, BM_GETCHECK, 0, 0)) : 0;
}

void CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
    // Both ends are included and numbers without a control are skipped. A checkId outside the
    // range clears the whole group.
    for (int id = firstId; id <= lastId; ++id)
        if (HWND control = GetDlgItem(dialog, id))
            SendMessage(control, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    Window *d = findWindow(dialog);
    if (!d)
        return 0;
    std::vector<HWND> stops;
    for (HWND child : d->children) {
        Window *c = findWindow(child);
        if (c && (c->style & WS_TABSTOP) && c->widget && !c->widget->isHidden() && c->widget->isEnabled())
            stops.push_back(child);
    }
    if (stops.empty())
        return 0;
    auto it = std::find(stops.begin(), stops.end(), control);
    // A control that is no tab stop, or 0, enters the order at its last or first stop.
    if (it == stops.end())
        return previous ? stops.back() : stops.front();
    std::size_t i = static_cast<std::size_t>(it - stops.begin());
    std::size_t n = stops.size();
    // Adding n before taking 1 away keeps the unsigned index from wrapping: with 3 stops, going
    // back from 0 gives 2. A single stop gives itself.
    return previous ? stops[(i + n - 1) % n] : stops[(i + 1) % n];
}

LONG GetDialogBaseUnits() {
    BaseUnits base = baseUnits(kitFont());
    return MAKELONG(base.x, base.y);
}

void MapDialogRect(HWND dialog, RECT *rect) {
    Window *d = findWindow(dialog);
    if (!d || !rect)
        return;
    // The edges are scaled one by one, not the width. With base.x = 7, left 1 becomes 2 and right
    // 3 becomes 5.
    BaseUnits base = baseUnits(fontOf(d->font));
    rect->left = dialogToPixelsX(rect->left, base);
    rect->right = dialogToPixelsX(rect->right, base);
    rect->top = dialogToPixelsY(rect->top, base);
    rect->bottom = dialogToPixelsY(rect->bottom, base);
}
