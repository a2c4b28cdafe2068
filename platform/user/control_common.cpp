// What the built-in controls share: the class list, text arguments, list ordering and the
// WM_CTLCOLOR exchange with the parent.
#include "platform/user/controls.h"

#include "platform/user/gdi_objects.h"

#include <QPalette>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <strings.h>

namespace kv::user {

// Ties each control class name to its kind, window procedure and widget maker, and holds the
// helpers those controls share. controlTypes owns the one table and controlType searches it by
// kind. The argument helpers turn raw message parameters into strings and indexes, and the list
// helpers compare without regard to case, both when placing an item and when searching.
// applyControlColors lets the parent paint its wishes onto a temporary device context, then
// carries them over to the Qt palette.
QWidget *createStaticControl(Window &, QWidget *, const std::string &);
QWidget *createEditControl(Window &, QWidget *, const std::string &);
QWidget *createComboBoxControl(Window &, QWidget *, const std::string &);
QWidget *createListBoxControl(Window &, QWidget *, const std::string &);
QWidget *createButtonControl(Window &, QWidget *, const std::string &);
QWidget *createGraphControl(Window &, QWidget *, const std::string &);
LRESULT staticWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT editWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT comboBoxWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT listBoxWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT buttonWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT graphWindowProc(HWND, UINT, WPARAM, LPARAM);

const std::vector<ControlType> &controlTypes() {
    // Built on the first call and constant afterwards, so the pointers that controlType gives out
    // stay valid.
    static const std::vector<ControlType> types = {
        {"Static", ControlKind::Static, staticWindowProc, createStaticControl},
        {"Edit", ControlKind::Edit, editWindowProc, createEditControl},
        {"ComboBox", ControlKind::ComboBox, comboBoxWindowProc, createComboBoxControl},
        {"ListBox", ControlKind::ListBox, listBoxWindowProc, createListBoxControl},
        {"Button", ControlKind::Button, buttonWindowProc, createButtonControl},
        {kGraphClassName, ControlKind::Graph, graphWindowProc, createGraphControl},
    };
    return types;
}

const ControlType *controlType(ControlKind kind) {
    for (const ControlType &t : controlTypes())
        if (t.kind == kind)
            return &t;
    return nullptr;
}

LRESULT copyText(const std::string &text, WPARAM bufferSize, LPARAM buffer) {
    char *out = reinterpret_cast<char *>(buffer);
    // A zero size must leave here, because bufferSize - 1 would wrap round below. With Hello and a
    // size of 4, three characters and the terminator are written and 3 is returned.
    if (!out || bufferSize == 0)
        return 0;
    std::size_t n = std::min<std::size_t>(text.size(), bufferSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

std::string textArgument(LPARAM lParam) {
    const char *text = reinterpret_cast<const char *>(lParam);
    return text ? std::string(text) : std::string();
}

int indexArgument(WPARAM wParam)
{
    const WORD index = static_cast<WORD>(wParam & 0xFFFF);
    // Masking to 16 bits first makes -1 and 0xFFFF the same value, whatever the width of WPARAM.
    return index == 0xFFFF ? -1 : index;
}

void applyControlColors(HWND control, UINT kind) {
    Window *w = findWindow(control);
    if (!w || !w->parent || !w->widget)
        return;
    HDC hdc = createDeviceContext(control, nullptr);
    if (!hdc)
        return;
    // The parent answers in two ways: text colour set on the device context, and background as the
    // returned brush.
    LRESULT brush = SendMessage(w->parent, WM_CTLCOLOR, hdc, MAKELPARAM(control, kind));
    DeviceContext *dc = findDeviceContext(hdc);
    // The parent's handler ran in between and may have destroyed the control, so the record is
    // looked up again instead of using the old pointer.
    w = findWindow(control);
    if (dc && w && w->widget) {
        QPalette palette = w->widget->palette();
        QPalette wanted = palette;
        if (dc->textColorSet) {
            QColor text = qtColor(dc->textColor);
            wanted.setColor(QPalette::Text, text);
            wanted.setColor(QPalette::WindowText, text);
            w->textColor = colorText(dc->textColor);
        }
        // Without a brush, or with one that yields no valid colour, the background stays as it
        // was.
        if (QColor base = brushColor(static_cast<HBRUSH>(brush)); brush && base.isValid()) {
            wanted.setColor(QPalette::Base, base);
            if (kind == CTLCOLOR_STATIC)
                wanted.setColor(QPalette::Window, base);
        }
        // An unchanged palette is not set again, which spares the widget a needless palette
        // change.
        if (wanted != palette)
            w->widget->setPalette(wanted);
    }
    deleteDeviceContext(hdc);
}

static bool lessNoCase(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) < 0; }

int sortedPosition(const std::vector<std::string> &items, const std::string &item) {
    // The items must already be in this same case-blind order. An equal item goes after those
    // present: beta into alpha, Beta, gamma gives 2.
    auto at = std::upper_bound(items.begin(), items.end(), item, lessNoCase);
    return static_cast<int>(at - items.begin());
}

int findItem(const std::vector<std::string> &items, int after, const std::string &text, bool exact) {
    int count = static_cast<int>(items.size());
    if (count == 0)
        return -1;
    // The search starts after the given item and wraps round, so that item is tried last. With 4
    // items and after = 2 the order is 3, 0, 1, 2; an index out of range starts at 0.
    int start = (after < 0 || after >= count) ? 0 : after + 1;
    for (int step = 0; step < count; ++step) {
        int i = (start + step) % count;
        const std::string &item = items[static_cast<std::size_t>(i)];
        // Without exact, text need only be the beginning of the item, so an empty text hits the
        // first item tried.
        bool hit = exact ? strcasecmp(item.c_str(), text.c_str()) == 0
                         : strncasecmp(item.c_str(), text.c_str(), text.size()) == 0;
        if (hit)
            return i;
    }
    return -1;
}

} // namespace kv::user
