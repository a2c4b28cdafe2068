// Modal dialogs from templates: creation in dialog units, WM_INITDIALOG, the dialog's keys,
// the modal loop with its owner disabled, and the dialog manager's window procedure that
// hands every message to the dialog procedure first.
#include "platform/user/dialog_manager.h"
#include "platform/user/kit_look.h"
#include "platform/user/window_widgets.h"

#include "platform/user/controls.h"
#include "platform/user/gdi_objects.h"
#include "platform/user/message_queue.h"
#include "platform/user/module_resources.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <map>

namespace kv::user {

namespace {

// Runs modal dialogs from template to result. DialogBoxParam scales the template by its font,
// makes the hidden window and its controls, sends WM_INITDIALOG, and hands over to runDialog,
// which shows the dialog, loops and destroys it. The dialog procedure lives in the window record,
// where dialogWindowProc finds it for each message; EndDialog leaves the result in the same record
// for runDialog to collect. Any message sent may destroy windows, so records are looked up again
// by handle after sending.
constexpr const char *kDialogClass = "Dialog";

LRESULT dialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window *w = findWindow(hwnd);
    if (!w)
        return 0;
    // Still null while CreateWindow runs, since createDialogWindow stores it afterwards; messages
    // arriving until then take the default path.
    DLGPROC proc = w->dialogProc;
    BOOL handled = proc ? proc(hwnd, msg, wParam, lParam) : FALSE;
    // A dialog procedure answers WM_INITDIALOG (focus or not) and WM_CTLCOLOR (a brush) by
    // its return value; for the rest, TRUE means handled.
    if (msg == WM_INITDIALOG)
        return handled;
    if (handled)
        return msg == WM_CTLCOLOR ? handled : TRUE;
    // The dialog procedure may have destroyed its own window, and then there is nothing left for
    // the default handling.
    if (!findWindow(hwnd))
        return 0;
    switch (msg) {
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(hwnd, IDCANCEL);
        // Closing is turned into the Cancel command and does not destroy the window here; the
        // dialog procedure decides whether to end. The command is sent even when there is no
        // Cancel button, with 0 as its handle.
        SendMessage(hwnd, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel, BN_CLICKED));
        return 0;
    }
    case WM_CREATE:
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

bool isDialogKind(kv::inspect::WindowKind kind) { return kind != kv::inspect::WindowKind::Window; }

// Scales with rounding to the nearest, halves away from zero, for a positive denominator. 5 * 7 /
// 4 is 8.75 and gives (35 + 2) / 4 = 9; -5 gives -9. The product is held in long long so that it
// can't overflow int.
int mulDiv(int value, int numerator, int denominator) {
    long long product = static_cast<long long>(value) * numerator;
    long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

} // namespace

// Every kind other than a plain window counts as a dialog here, so a control in an ordinary window
// gives 0.
HWND dialogOf(HWND control) {
    HWND top = topLevelOf(control);
    Window *w = findWindow(top);
    return w && isDialogKind(w->kind) ? top : 0;
}

bool wantsReturn(HWND control) {
    Window *w = findWindow(control);
    return w && w->control == ControlKind::Edit && (w->style & ES_MULTILINE) && (w->style & ES_WANTRETURN);
}

bool pressDialogKey(HWND dialog, DialogKey key) {
    Window *d = findWindow(dialog);
    // A disabled dialog, such as one with another modal dialog over it, leaves the key unused.
    if (!d || !d->widget || !d->widget->isEnabled())
        return false;
    if (key == DialogKey::Escape) {
        SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(GetDlgItem(dialog, IDCANCEL), BN_CLICKED));
        return true;
    }
    HWND focus = GetFocus();
    HWND target = 0;
    // The focused button counts only as a direct child of this dialog; otherwise the first default
    // button among the children is taken.
    if (Window *f = findWindow(focus); f && f->parent == dialog && button::isPushButton(focus)) {
        target = focus;
    } else {
        for (HWND child : d->children)
            if (button::isDefault(child)) {
                target = child;
                break;
            }
    }
    if (target) {
        Window *t = findWindow(target);
        if (!t->widget->isEnabled())
            return true; // a disabled default button takes Enter and does nothing
        // The id is cut to 16 bits so that a negative one arrives as its unsigned word: -1 becomes
        // 65535.
        SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(static_cast<WORD>(t->id)), MAKELPARAM(target, BN_CLICKED));
        return true;
    }
    SendMessage(dialog, WM_COMMAND, IDOK, MAKELPARAM(GetDlgItem(dialog, IDOK), BN_CLICKED));
    return true;
}

BaseUnits baseUnits(const QFont &font) {
    // Measurements are kept per font key, so each font is measured once and its later dialogs
    // scale the same way.
    static std::map<QString, BaseUnits> cache;
    QString key = font.key();
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    QFontMetrics fm(font);
    // The average width as the original measures it: the alphabet in both cases over 52.
    int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Adding 26, half of 52, rounds to the nearest pixel: a width of 350 gives 376 / 52 = 7, where
    // plain division would give 6.
    BaseUnits units{(width + 26) / 52, fm.height()};
    cache[key] = units;
    return units;
}

// The templates name Arial; whatever they name, dialogs take the kit's one family.
QFont dialogFont(const char *, int pointSize) { return kitFont(pointSize); }

// Horizontal units are quarters of the base width and vertical ones eighths of the base height.
// With base.x = 7, 50 units give 88 pixels.
int dialogToPixelsX(int units, const BaseUnits &base) { return mulDiv(units, base.x, 4); }
int dialogToPixelsY(int units, const BaseUnits &base) { return mulDiv(units, base.y, 8); }

QPoint ownerOrigin(HWND owner) {
    Window *o = findWindow(owner);
    if (o && o->client)
        return o->client->mapToGlobal(QPoint(0, 0));
    // Without an owner the dialog is placed from the corner of the screen area left free by panels
    // and docks.
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().topLeft() : QPoint(0, 0);
}

HWND createDialogWindow(kv::inspect::WindowKind kind, HWND owner, const std::string &caption, DWORD style,
                        QPoint position, QSize size, const QFont &font, DLGPROC proc, HINSTANCE instance) {
    registerSystemClass(kDialogClass, dialogWindowProc);
    // The visible bit is dropped so that the window stays hidden until runDialog shows it, after
    // its controls exist and WM_INITDIALOG has run. Dropping the child bit keeps it a top-level
    // window even with an owner.
    DWORD windowStyle = (style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
    HWND dialog = CreateWindow(kDialogClass, caption.c_str(), windowStyle, position.x(), position.y(), size.width(),
                               size.height(), owner, 0, instance, nullptr);
    Window *w = findWindow(dialog);
    if (!w)
        return 0;
    w->kind = kind;
    w->dialogProc = proc;
    // The record keeps the font too, because MapDialogRect reads it from there to scale by the
    // same units as the template.
    w->font = fontHandle(font);
    w->widget->setFont(font);
    if (!(style & WS_CAPTION))
        w->widget->setWindowFlag(Qt::FramelessWindowHint, true);
    else
        useDialogFrame(w->widget);
    // A dialog's size is that of its client area, where the controls lie in dialog units; the
    // window manager's frame comes around it (an ordinary window's size includes its frame).
    w->frameRect = QRect();
    w->widget->move(position);
    w->widget->resize(size);
    // Qt holds back the resize event of a hidden widget until it is shown, so the frame is laid
    // out for this size directly.
    if (auto *frame = dynamic_cast<FrameWidget *>(w->widget.data()))
        frame->layoutFor(size);
    return dialog;
}

HWND firstTabStop(HWND dialog) {
    Window *d = findWindow(dialog);
    if (!d)
        return 0;
    for (HWND child : d->children) {
        Window *c = findWindow(child);
        if (c && (c->style & WS_TABSTOP) && c->widget && !c->widget->isHidden() && c->widget->isEnabled())
            return child;
    }
    return 0;
}

int runDialog(HWND dialog, HWND owner, HWND previousFocus) {
    HWND ownerTop = topLevelOf(owner);
    // Only an owner that was enabled is disabled and later enabled again. One that an outer dialog
    // had already disabled stays so when this dialog ends.
    bool disabledOwner = ownerTop && IsWindowEnabled(ownerTop);
    if (disabledOwner)
        EnableWindow(ownerTop, FALSE);
    Window *d = findWindow(dialog);
    // A dialog ended during WM_INITDIALOG is never shown.
    if (d && !d->dialogEnded)
        ShowWindow(dialog, SW_SHOW);
    runModalLoop(dialog);
    d = findWindow(dialog);
    // A dialog destroyed without EndDialog has no result and gives -1, the same value as a failed
    // creation.
    int result = d && d->dialogEnded ? d->dialogResult : -1;
    // The owner comes back before the dialog goes, so that it is the one activated.
    if (disabledOwner && findWindow(ownerTop))
        EnableWindow(ownerTop, TRUE);
    DestroyWindow(dialog);
    // This test needs the owner enabled again, or a focus inside the owner would be refused. If
    // the old focus is gone or its window is disabled, the owner is activated instead.
    if (findWindow(previousFocus) && IsWindowEnabled(topLevelOf(previousFocus)))
        SetFocus(previousFocus);
    else if (findWindow(ownerTop))
        SetActiveWindow(ownerTop);
    return result;
}

} // namespace kv::user

using namespace kv::user;

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
    return DialogBoxParam(instance, templateName, owner, proc, 0);
}

int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    const KvDialogTemplate *t = findDialogTemplate(instance, templateName);
    // An owner of 0 is allowed, but a handle that names no window is refused before anything is
    // made.
    if (!t || (owner && !findWindow(owner)))
        return -1;
    // Taken before the dialog exists, since making and showing it can move the focus.
    HWND previousFocus = GetFocus();
    QFont font = dialogFont(t->fontName, t->pointSize);
    BaseUnits base = baseUnits(font);
    // With DS_ABSALIGN the template's position counts from the screen's origin, otherwise from the
    // owner's client area.
    QPoint origin = (t->style & DS_ABSALIGN) ? QPoint(0, 0) : ownerOrigin(owner);
    QPoint position = origin + QPoint(dialogToPixelsX(t->x, base), dialogToPixelsY(t->y, base));
    QSize size(dialogToPixelsX(t->cx, base), dialogToPixelsY(t->cy, base));
    HWND dialog = createDialogWindow(kv::inspect::WindowKind::Dialog, owner, t->caption ? t->caption : "", t->style,
                                     position, size, font, proc, instance);
    if (!dialog)
        return -1;
    for (const KvDialogItem &item : t->items) {
        // Controls are made in template order, which also sets their tab order. For a child window
        // the menu argument carries the control's id.
        HWND control = CreateWindow(item.className, item.text, item.style | WS_CHILD | WS_VISIBLE,
                                    dialogToPixelsX(item.x, base), dialogToPixelsY(item.y, base),
                                    dialogToPixelsX(item.cx, base), dialogToPixelsY(item.cy, base), dialog,
                                    static_cast<HMENU>(static_cast<WORD>(item.id)), instance, nullptr);
        if (!control) {
            // One control that can't be made gives up the whole dialog, so the procedure never
            // gets WM_INITDIALOG with controls lacking.
            DestroyWindow(dialog);
            return -1;
        }
    }
    BOOL setFocus = static_cast<BOOL>(SendMessage(dialog, WM_INITDIALOG, firstTabStop(dialog), param));
    if (!findWindow(dialog))
        return -1;
    // The first tab stop is looked up again because WM_INITDIALOG may have hidden or disabled
    // controls. FALSE means the procedure placed the focus itself.
    if (setFocus)
        if (HWND first = firstTabStop(dialog))
            SetFocus(first);
    if (Window *d = findWindow(dialog))
        for (HWND child : std::vector<HWND>(d->children))
            if (Window *c = findWindow(child); c && c->control == ControlKind::Edit)
                applyControlColors(child, CTLCOLOR_EDIT);
    return runDialog(dialog, owner, previousFocus);
}

void EndDialog(HWND dialog, int result) {
    Window *w = findWindow(dialog);
    if (!w)
        return;
    // Only marks the dialog as ended; the window stays until runDialog has read the result and
    // destroys it.
    w->dialogEnded = true;
    w->dialogResult = result;
    // Wakes a modal loop that waits inside Qt's event processing.
    PostMessage(dialog, WM_NULL, 0, 0);
}

BOOL IsDialogMessage(HWND dialog, MSG *msg) {
    if (!msg || !findWindow(dialog))
        return FALSE;
    // Takes messages for the dialog itself or for a control inside it; those of other windows are
    // left to the caller.
    if (msg->hwnd != dialog && dialogOf(msg->hwnd) != dialog)
        return FALSE;
    if (msg->message == WM_KEYDOWN) {
        // Enter in an edit that wants it falls through to FALSE, so the caller passes it on as
        // ordinary input. Escape has no such exception.
        if (msg->wParam == 0x0D && !wantsReturn(msg->hwnd))
            return pressDialogKey(dialog, DialogKey::Enter) ? TRUE : FALSE;
        if (msg->wParam == 0x1B)
            return pressDialogKey(dialog, DialogKey::Escape) ? TRUE : FALSE;
    }
    return FALSE;
}
