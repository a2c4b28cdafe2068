// The "Button" control: push buttons, check boxes, radio buttons and group boxes. The check
// state is kept here; Qt's own toggling is switched off so that automatic styles toggle by
// the original's rules and plain check boxes only change when the program says so.
#include "platform/user/controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace kv::user {

namespace {

constexpr LRESULT kStatePushed = 0x0004;
constexpr LRESULT kStateFocus = 0x0008;

// The check value that the program reads back, from 0 to 2. The widget only mirrors it, through
// showCheck.
struct ButtonState : ControlState {
    UINT check = BST_UNCHECKED;
};

class Win16CheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Qt calls this on a click to change the check by itself. Being empty, it leaves the check
    // alone until setCheck sets it, for a click on an automatic style or for BM_SETCHECK.
    void nextCheckState() override {}
};

class Win16RadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override {}
};

DWORD kindOf(DWORD style) { return style & 0x0F; }

bool isCheckBox(DWORD kind) {
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}
bool isRadio(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
bool isPush(DWORD kind) { return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON; }

// A short-lived view of one control, looked up anew by each function. The state belongs to the
// window, so a Button must not be kept beyond it.
struct Button {
    Window *window = nullptr;
    ButtonState *state = nullptr;
    QAbstractButton *button = nullptr; // null for a group box
    // A group box also tests true although its button is null, so code that uses the button checks
    // that pointer separately.
    explicit operator bool() const { return window && state; }
    DWORD kind() const { return kindOf(window->style); }
};

Button buttonOf(HWND hwnd) {
    Button b;
    b.window = findWindow(hwnd);
    if (!b.window || b.window->control != ControlKind::Button)
        return {};
    b.state = dynamic_cast<ButtonState *>(b.window->state.get());
    b.button = qobject_cast<QAbstractButton *>(b.window->widget.data());
    return b;
}

// Qt shows "&&" as "&" and "&x" as a mnemonic, as the original does.
QString buttonText(const std::string &text) { return toQt(text); }

void showCheck(const Button &b) {
    // Changing the check from code makes Qt emit no clicked signal, so this cannot lead back into
    // clicked().
    if (auto *box = qobject_cast<QCheckBox *>(b.button)) {
        Qt::CheckState s = b.state->check == 2 ? Qt::PartiallyChecked : (b.state->check ? Qt::Checked : Qt::Unchecked);
        box->setCheckState(s);
    } else if (auto *radio = qobject_cast<QRadioButton *>(b.button)) {
        radio->setChecked(b.state->check != 0);
    }
}

void setCheck(HWND hwnd, UINT check) {
    Button b = buttonOf(hwnd);
    if (!b)
        return;
    b.state->check = check;
    showCheck(b);
}

// The radio buttons of a group: from the nearest sibling with WS_GROUP at or before this one
// up to the next sibling with WS_GROUP.
std::vector<HWND> radioGroup(HWND hwnd) {
    Window *w = findWindow(hwnd);
    Window *parent = w ? findWindow(w->parent) : nullptr;
    if (!parent)
        return {hwnd};
    const auto &siblings = parent->children;
    auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    if (at == siblings.end())
        return {hwnd};
    auto first = at;
    // The button itself is tested first, so one that has WS_GROUP starts its own group. Without
    // such a sibling the walk ends at the first child.
    while (first != siblings.begin()) {
        Window *s = findWindow(*first);
        if (s && (s->style & WS_GROUP))
            break;
        --first;
    }
    std::vector<HWND> group;
    for (auto it = first; it != siblings.end(); ++it) {
        Window *s = findWindow(*it);
        // The first member is exempt, as its own WS_GROUP opens the group. With siblings A
        // (WS_GROUP), B, C (WS_GROUP), D, a click on B gives A and B, and one on D gives C and D.
        if (it != first && s && (s->style & WS_GROUP))
            break;
        group.push_back(*it);
    }
    return group;
}

void clicked(HWND hwnd) {
    Button b = buttonOf(hwnd);
    if (!b)
        return;
    switch (b.kind()) {
    case BS_AUTOCHECKBOX:
        setCheck(hwnd, b.state->check ? BST_UNCHECKED : BST_CHECKED);
        break;
    case BS_AUTO3STATE:
        // Steps through the three states in a circle: 0, 1, 2, then 0 again.
        setCheck(hwnd, (b.state->check + 1) % 3);
        break;
    case BS_AUTORADIOBUTTON:
        for (HWND other : radioGroup(hwnd)) {
            Button o = buttonOf(other);
            // The group is made of siblings of every sort, so other controls and radio buttons
            // that are not automatic are passed over.
            if (o && o.kind() == BS_AUTORADIOBUTTON)
                setCheck(other, other == hwnd ? BST_CHECKED : BST_UNCHECKED);
        }
        break;
    default: break;
    }
    // The check is set before the parent is told, so a handler that asks for it gets the new
    // value. Styles that are not automatic come here with their check unchanged.
    notifyParent(hwnd, BN_CLICKED);
}

} // namespace

QWidget *createButtonControl(Window &window, QWidget *parent, const std::string &text) {
    window.state = std::make_unique<ButtonState>();
    DWORD kind = kindOf(window.style);
    QWidget *widget = nullptr;
    // A group box leaves early: it is no QAbstractButton, so the click connection at the end
    // cannot be made for it.
    if (kind == BS_GROUPBOX) {
        auto *group = new QGroupBox(buttonText(text), parent);
        group->setFocusPolicy(Qt::NoFocus);
        return group;
    }
    if (isCheckBox(kind)) {
        auto *box = new Win16CheckBox(buttonText(text), parent);
        box->setTristate(kind == BS_3STATE || kind == BS_AUTO3STATE);
        widget = box;
    } else if (isRadio(kind)) {
        auto *radio = new Win16RadioButton(buttonText(text), parent);
        // Qt would otherwise treat all radio buttons of one parent widget as a single group and
        // refuse to uncheck the checked one. Here radioGroup sets the bounds, and setCheck must be
        // able to clear any button.
        radio->setAutoExclusive(false);
        widget = radio;
    } else {
        // Any kind not handled above becomes a push button.
        auto *push = new QPushButton(buttonText(text), parent);
        // Enter is the dialog manager's (see the dialog's keys), not Qt's.
        push->setAutoDefault(false);
        push->setDefault(kind == BS_DEFPUSHBUTTON);
        widget = push;
    }
    if (window.style & BS_LEFTTEXT)
        widget->setLayoutDirection(Qt::RightToLeft);
    // The connection keeps the handle, not the window reference, and clicked() looks it up again.
    // The handle must therefore be set before this function is called.
    HWND hwnd = window.handle;
    QObject::connect(static_cast<QAbstractButton *>(widget), &QAbstractButton::clicked, widget, [hwnd] { clicked(hwnd); });
    return widget;
}

LRESULT buttonWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Button b = buttonOf(hwnd);
    if (!b)
        return 0;
    switch (msg) {
    case BM_GETCHECK:
        return b.state->check;
    case BM_SETCHECK:
        // Push buttons and group boxes ignore the message. A value above 2 counts as checked: 5 is
        // stored as 1, while 2 stays 2.
        if (isCheckBox(b.kind()) || isRadio(b.kind()))
            setCheck(hwnd, static_cast<UINT>(wParam > 2 ? 1 : wParam));
        return 0;
    case BM_GETSTATE: {
        // The check fills the low two bits and the flags lie above them: a checked button with the
        // focus gives 1 + 8 = 9.
        LRESULT state = b.state->check;
        if (b.button && b.button->isDown())
            state |= kStatePushed;
        if (GetFocus() == hwnd)
            state |= kStateFocus;
        return state;
    }
    case BM_SETSTATE:
        if (b.button)
            b.button->setDown(wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        DWORD kind = static_cast<DWORD>(wParam) & 0x0F;
        // Only the four kind bits are replaced, and the other style bits stay. The widget keeps
        // the class it was created with; of its look, only the default mark of a push button
        // follows.
        b.window->style = (b.window->style & ~0x0FUL) | kind;
        if (auto *push = qobject_cast<QPushButton *>(b.button))
            push->setDefault(kind == BS_DEFPUSHBUTTON);
        return 0;
    }
    case WM_SETTEXT: {
        std::string text = textArgument(lParam);
        if (b.button)
            b.button->setText(buttonText(text));
        else if (auto *group = qobject_cast<QGroupBox *>(b.window->widget.data()))
            group->setTitle(buttonText(text));
        return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        QString text;
        if (b.button)
            text = b.button->text();
        else if (auto *group = qobject_cast<QGroupBox *>(b.window->widget.data()))
            text = group->title();
        // Both messages use the converted bytes, so the length returned is that of the program's
        // text and not Qt's count of characters.
        std::string bytes = fromQt(text);
        return msg == WM_GETTEXT ? copyText(bytes, wParam, lParam) : static_cast<LRESULT>(bytes.size());
    }
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

namespace button {

bool userClicks(HWND control) {
    Button b = buttonOf(control);
    // isVisibleTo asks whether the control would show once its top-level window does, so a window
    // not yet on screen does not rule the click out.
    if (!b || !b.button || !b.window->widget->isEnabled() || !b.window->widget->isVisibleTo(b.window->widget->window()))
        return false;
    // A mouse click gives the button the focus first, as on the original.
    SetFocus(control);
    // Calls the handler directly and not through Qt's click, so the parent is notified once. It
    // looks the control up again, as the focus change can run the program's own code.
    clicked(control);
    return true;
}

bool isPushed(HWND control) {
    Button b = buttonOf(control);
    return b && b.button && b.button->isDown();
}

bool isDefault(HWND control) {
    Button b = buttonOf(control);
    return b && b.kind() == BS_DEFPUSHBUTTON;
}

bool isPushButton(HWND control) {
    Button b = buttonOf(control);
    return b && isPush(b.kind());
}

} // namespace button

} // namespace kv::user
