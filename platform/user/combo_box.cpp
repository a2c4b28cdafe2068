// The "ComboBox" control over a QComboBox. The list and the selection are kept here, as the
// original keeps them: typing into the edit field of a drop-down combo box clears the list
// selection (CB_GETCURSEL then gives -1) while the typed text stays, and leaving the field
// selects nothing, even when the text equals an entry.
#include "platform/user/controls.h"

#include <QComboBox>
#include <QLineEdit>

namespace kv::user {

namespace {

// items and data run in parallel, one data value for each item, so every insert and erase must
// touch both. The selection is an index into them or -1, and the widget holds the same items in
// the same order.
struct ComboState : ControlState {
    std::vector<std::string> items;
    std::vector<LPARAM> data;
    int selection = -1;
    bool dropped = false;
};

class Win16ComboBox : public QComboBox {
public:
    Win16ComboBox(HWND hwnd, QWidget *parent) : QComboBox(parent), hwnd_(hwnd) {}
    void showPopup() override {
        // The parent is told before the list opens, so items it adds in its handler are already
        // there when the list shows. The dropped state is set only after that.
        notifyParent(hwnd_, CBN_DROPDOWN);
        setDropped(true);
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        // Cleared before the notification, so a program that asks for the dropped state on
        // CBN_CLOSEUP is told that the list is closed.
        setDropped(false);
        notifyParent(hwnd_, CBN_CLOSEUP);
    }

private:
    void setDropped(bool dropped) {
        // The state is looked up at each call because it is attached only after the widget is
        // built; without one nothing is recorded.
        if (Window *w = findWindow(hwnd_))
            if (auto *s = dynamic_cast<ComboState *>(w->state.get()))
                s->dropped = dropped;
    }
    HWND hwnd_;
};

struct Combo {
    Window *window = nullptr;
    ComboState *state = nullptr;
    QComboBox *box = nullptr;
    // The widget is part of the test here, so code that has checked a Combo may use all three
    // pointers. editable() needs that check first, as it reads the box.
    explicit operator bool() const { return window && state && box; }
    bool editable() const { return box->isEditable(); }
};

Combo comboOf(HWND hwnd) {
    Combo c;
    c.window = findWindow(hwnd);
    if (!c.window || c.window->control != ControlKind::ComboBox)
        return {};
    c.state = dynamic_cast<ComboState *>(c.window->state.get());
    c.box = qobject_cast<QComboBox *>(c.window->widget.data());
    return c;
}

// Shows the kept selection in the widget without any notification; a drop-down combo box
// without a selection keeps the text of its edit field.
void showSelection(const Combo &c, bool clearText) {
    // This silences the box only, not its edit field. That is enough, since setText emits no
    // textEdited and so never reaches userEdited.
    QSignalBlocker block(c.box);
    // Read before setCurrentIndex, which can overwrite the edit field. With "abc" typed and no
    // selection, the field holds "abc" again afterwards unless clearText is set.
    QString text = c.editable() ? c.box->lineEdit()->text() : QString();
    c.box->setCurrentIndex(c.state->selection);
    if (c.editable() && c.state->selection < 0)
        c.box->lineEdit()->setText(clearText ? QString() : text);
}

std::string comboText(const Combo &c) {
    if (c.editable())
        return fromQt(c.box->lineEdit()->text());
    int sel = c.state->selection;
    return sel >= 0 ? c.state->items[static_cast<std::size_t>(sel)] : std::string();
}

LRESULT insertItem(const Combo &c, int position, const std::string &text) {
    auto &items = c.state->items;
    // A position outside the list means its end, so -1 appends.
    if (position < 0 || position > static_cast<int>(items.size()))
        position = static_cast<int>(items.size());
    items.insert(items.begin() + position, text);
    c.state->data.insert(c.state->data.begin() + position, 0);
    // An item put at or before the selected one moves it down: with selection 2, an insert at 1
    // makes it 3, and one at 3 leaves it. A selection of -1 is below every position and stays.
    if (c.state->selection >= position)
        ++c.state->selection;
    // Qt makes the first item of an empty box current and shows it in the edit field; the
    // field keeps what it held before.
    QString typed = c.editable() ? c.box->lineEdit()->text() : QString();
    {
        QSignalBlocker block(c.box);
        c.box->insertItem(position, toQt(text));
        if (c.editable())
            c.box->lineEdit()->setText(typed);
    }
    showSelection(c, false);
    return position;
}

LRESULT setSelection(const Combo &c, int index) {
    int count = static_cast<int>(c.state->items.size());
    // Clearing the selection takes this path too, so a program that passes -1 gets CB_ERR although
    // the selection and the edit text have been cleared.
    if (index < 0 || index >= count) {
        c.state->selection = -1;
        showSelection(c, true);
        return CB_ERR;
    }
    c.state->selection = index;
    showSelection(c, false);
    return index;
}

void userEdited(HWND hwnd) {
    Combo c = comboOf(hwnd);
    if (!c)
        return;
    // Dropped before the parent is told, so its handler already reads -1 as the selection.
    c.state->selection = -1;
    notifyParent(hwnd, CBN_EDITUPDATE);
    notifyParent(hwnd, CBN_EDITCHANGE);
}

void userPicked(HWND hwnd, int index) {
    Combo c = comboOf(hwnd);
    // The kept list decides which indexes are valid; the check keeps the selection from pointing
    // outside it.
    if (!c || index < 0 || index >= static_cast<int>(c.state->items.size()))
        return;
    c.state->selection = index;
    showSelection(c, false);
    // Only a pick by the user is announced. setSelection, which serves the program's own messages,
    // sends nothing.
    notifyParent(hwnd, CBN_SELCHANGE);
}

} // namespace

QWidget *createComboBoxControl(Window &window, QWidget *parent, const std::string &) {
    auto *box = new Win16ComboBox(window.handle, parent);
    DWORD kind = window.style & 0x3;
    if (kind == CBS_DROPDOWN || kind == CBS_SIMPLE) {
        // A simple combo box (list always shown) is served as a drop-down one.
        box->setEditable(true);
        // Otherwise Enter would add the typed text to the widget's list alone, and its indexes
        // would no longer match the kept items.
        box->setInsertPolicy(QComboBox::NoInsert);
        // Qt's completer would fill in the rest of an entry while the user types, giving text that
        // was never typed.
        box->setCompleter(nullptr);
        // Qt makes an entry equal to the edited text current when the field loses the focus
        // or takes Enter; here typed text stays text, and only picking an entry selects it.
        QObject::disconnect(box->lineEdit(), &QLineEdit::editingFinished, box, nullptr);
        HWND hwnd = window.handle;
        // textEdited comes from the user's editing and not from setText, so text set by the
        // program sends no edit notifications.
        QObject::connect(box->lineEdit(), &QLineEdit::textEdited, box, [hwnd] { userEdited(hwnd); });
    }
    window.state = std::make_unique<ComboState>();
    HWND hwnd = window.handle;
    // activated reports a choice by the user, even of the item that is already current, and is not
    // emitted by setCurrentIndex. Changes made by the program therefore do not come back as picks.
    QObject::connect(box, &QComboBox::activated, box, [hwnd](int index) { userPicked(hwnd, index); });
    box->setCurrentIndex(-1);
    return box;
}

LRESULT comboBoxWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Combo c = comboOf(hwnd);
    if (!c)
        return 0;
    auto &items = c.state->items;
    // Taken before the message changes the list, which is why CB_DELETESTRING answers with count -
    // 1 for the items left.
    int count = static_cast<int>(items.size());
    switch (msg) {
    case CB_ADDSTRING: {
        if (count >= kListControlCapacity)
            return CB_ERRSPACE;
        std::string text = textArgument(lParam);
        int position = (c.window->style & CBS_SORT) ? sortedPosition(items, text) : count;
        return insertItem(c, position, text);
    }
    case CB_INSERTSTRING: {
        int index = indexArgument(wParam);
        // Only an index above the count is refused. One equal to it appends, as does a negative
        // one in insertItem. CBS_SORT plays no part here.
        if (index > count)
            return CB_ERR;
        if (count >= kListControlCapacity)
            return CB_ERRSPACE;
        return insertItem(c, index, textArgument(lParam));
    }
    case CB_DELETESTRING: {
        int index = indexArgument(wParam);
        if (index < 0 || index >= count)
            return CB_ERR;
        items.erase(items.begin() + index);
        c.state->data.erase(c.state->data.begin() + index);
        // Keeps the selection on the same item: with selection 3, deleting 1 makes it 2, deleting
        // 5 leaves it, and deleting 3 itself makes it -1.
        if (c.state->selection == index)
            c.state->selection = -1;
        else if (c.state->selection > index)
            --c.state->selection;
        {
            QSignalBlocker block(c.box);
            c.box->removeItem(index);
        }
        // Qt may make another item current when the current one goes; this puts the kept selection
        // back.
        showSelection(c, false);
        return count - 1;
    }
    case CB_RESETCONTENT:
        items.clear();
        c.state->data.clear();
        c.state->selection = -1;
        {
            QSignalBlocker block(c.box);
            c.box->clear();
        }
        // Unlike a deletion, a reset also empties the edit field.
        showSelection(c, true);
        return CB_OKAY;
    case CB_GETCOUNT:
        return count;
    case CB_GETCURSEL:
        return c.state->selection;
    case CB_SETCURSEL:
        return setSelection(c, indexArgument(wParam));
    case CB_GETLBTEXT: {
        int index = indexArgument(wParam);
        if (index < 0 || index >= count)
            return CB_ERR;
        // The caller's buffer is as large as CB_GETLBTEXTLEN said, plus the terminator.
        const std::string &text = items[static_cast<std::size_t>(index)];
        return copyText(text, text.size() + 1, lParam);
    }
    case CB_GETLBTEXTLEN: {
        int index = indexArgument(wParam);
        if (index < 0 || index >= count)
            return CB_ERR;
        return static_cast<LRESULT>(items[static_cast<std::size_t>(index)].size());
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: {
        int found = findItem(items, indexArgument(wParam), textArgument(lParam), msg == CB_FINDSTRINGEXACT);
        return found < 0 ? CB_ERR : found;
    }
    case CB_SELECTSTRING: {
        int found = findItem(items, indexArgument(wParam), textArgument(lParam), false);
        if (found < 0)
            return CB_ERR;
        // Returns the index found and sends no CBN_SELCHANGE.
        return setSelection(c, found);
    }
    case CB_GETITEMDATA: {
        int index = indexArgument(wParam);
        if (index < 0 || index >= count)
            return CB_ERR;
        return c.state->data[static_cast<std::size_t>(index)];
    }
    case CB_SETITEMDATA: {
        int index = indexArgument(wParam);
        if (index < 0 || index >= count)
            return CB_ERR;
        c.state->data[static_cast<std::size_t>(index)] = lParam;
        return CB_OKAY;
    }
    case CB_SHOWDROPDOWN:
        // Goes through the overridden showPopup and hidePopup, so the parent gets the same
        // notifications as when the user opens or closes the list.
        if (wParam)
            c.box->showPopup();
        else
            c.box->hidePopup();
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return c.state->dropped ? TRUE : FALSE;
    case CB_LIMITTEXT:
        // Zero asks for the largest limit, 32767, which is also Qt's default. Without an edit
        // field the message has no effect but still succeeds.
        if (c.editable())
            c.box->lineEdit()->setMaxLength(wParam == 0 ? 32767 : static_cast<int>(wParam));
        return TRUE;
    case CB_GETEDITSEL: {
        if (!c.editable())
            return CB_ERR;
        QLineEdit *line = c.box->lineEdit();
        // Without selected text both ends are the cursor: at position 3 the answer is 3 and 3. Two
        // characters selected from position 1 give 1 and 3.
        int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        int end = start + static_cast<int>(line->selectedText().size());
        return MAKELONG(start, end);
    }
    case CB_SETEDITSEL: {
        if (!c.editable())
            return CB_ERR;
        QLineEdit *line = c.box->lineEdit();
        int length = static_cast<int>(line->text().size());
        // 0xFFFF stands for the end of the text, and larger positions are cut to its length. With
        // five characters, 2 and 0xFFFF give start 2 and end 5, so three are selected.
        int start = LOWORD(lParam) == 0xFFFF ? length : std::min<int>(LOWORD(lParam), length);
        int end = HIWORD(lParam) == 0xFFFF ? length : std::min<int>(HIWORD(lParam), length);
        line->setSelection(start, end - start);
        return TRUE;
    }
    case WM_SETTEXT: {
        std::string text = textArgument(lParam);
        if (c.editable()) {
            QSignalBlocker block(c.box);
            c.box->lineEdit()->setText(toQt(text));
            return TRUE;
        }
        // A drop-down list shows only its items: the text selects the matching one.
        int found = findItem(items, -1, text, true);
        if (found < 0)
            return CB_ERR;
        // The result is not needed, since the index found is valid. The parent gets no
        // CBN_SELCHANGE.
        setSelection(c, found);
        return TRUE;
    }
    case WM_GETTEXT:
        return copyText(comboText(c), wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(comboText(c).size());
    case WM_SETFOCUS:
        notifyParent(hwnd, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        notifyParent(hwnd, CBN_KILLFOCUS);
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

namespace combo {

bool userTypes(HWND control, const std::string &text) {
    Combo c = comboOf(control);
    if (!c || !c.editable() || !c.box->isEnabled())
        return false;
    SetFocus(control);
    // The focus change can run the program's handlers, which may destroy the control, so the
    // pointers from before it are not used again.
    c = comboOf(control);
    if (!c)
        return false;
    {
        QSignalBlocker block(c.box);
        c.box->lineEdit()->setText(toQt(text));
    }
    // setText does not count as typing for Qt, so the step that clears the selection and notifies
    // the parent is called by hand.
    userEdited(control);
    return true;
}

bool userSelects(HWND control, int index, bool doubleClick) {
    Combo c = comboOf(control);
    if (!c || !c.box->isEnabled() || index < 0 || index >= static_cast<int>(c.state->items.size()))
        return false;
    SetFocus(control);
    // Looks the control up and checks the index once more, in case a handler run by the focus
    // change has shortened the list.
    userPicked(control, index);
    if (doubleClick)
        notifyParent(control, CBN_DBLCLK);
    return true;
}

std::vector<std::string> items(HWND control) {
    Combo c = comboOf(control);
    return c ? c.state->items : std::vector<std::string>();
}

int selection(HWND control) {
    Combo c = comboOf(control);
    // -1 means either that nothing is selected or that the handle is no combo box.
    return c ? c.state->selection : -1;
}

} // namespace combo

} // namespace kv::user
