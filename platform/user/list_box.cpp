// The "ListBox" control over a QListWidget: single selection, or with LBS_MULTIPLESEL a
// selection per item. Notifications go to the parent only with LBS_NOTIFY.
#include "platform/user/controls.h"

#include <QListWidget>

namespace kv::user {

namespace {

// Keeps the list's contents in ListState and mirrors them in the QListWidget, which serves for
// display and mouse input. Items, data and selected run in parallel, one entry per item, so an
// insertion or deletion must touch all three and the widget's row. Messages reach
// listBoxWindowProc, which changes the state first and then the widget with its signals blocked.
// Clicks and simulated picks meet in userPicked, which updates the state, shows it and notifies
// the parent. In single mode selected stays all false; in multiple mode selection stays -1.
struct ListState : ControlState {
    std::vector<std::string> items;
    std::vector<LPARAM> data;
    std::vector<bool> selected; // multiple selection
    int selection = -1;         // single selection
};

// A short-lived view of one list box, held as plain pointers it does not own. Look it up again
// with listOf after anything that runs program code, such as a notification, since the window may
// be gone by then.
struct List {
    Window *window = nullptr;
    ListState *state = nullptr;
    QListWidget *widget = nullptr;
    explicit operator bool() const { return window && state && widget; }
    // Reads window without a check, so test the List itself first.
    bool multiple() const { return (window->style & LBS_MULTIPLESEL) != 0; }
};

List listOf(HWND hwnd) {
    List l;
    l.window = findWindow(hwnd);
    if (!l.window || l.window->control != ControlKind::ListBox)
        return {};
    // Either cast gives null when the state or the widget is missing or of another type; the List
    // then tests false and callers stop there.
    l.state = dynamic_cast<ListState *>(l.window->state.get());
    l.widget = qobject_cast<QListWidget *>(l.window->widget.data());
    return l;
}

// Makes the widget's selection equal to the state's, row by row, overriding whatever Qt selected
// by itself. It relies on the widget having a row for each entry in items.
void showSelection(const List &l) {
    QSignalBlocker block(l.widget);
    int count = static_cast<int>(l.state->items.size());
    for (int i = 0; i < count; ++i) {
        bool on = l.multiple() ? l.state->selected[static_cast<std::size_t>(i)] : i == l.state->selection;
        l.widget->item(i)->setSelected(on);
    }
    // The current row follows the selection so that keyboard movement starts from it. With nothing
    // selected the current row stays where it was.
    if (!l.multiple() && l.state->selection >= 0)
        l.widget->setCurrentRow(l.state->selection, QItemSelectionModel::SelectCurrent);
}

LRESULT insertItem(const List &l, int position, const std::string &text) {
    auto &items = l.state->items;
    // A position outside the list means the end, which is how a negative index in LB_INSERTSTRING
    // appends.
    if (position < 0 || position > static_cast<int>(items.size()))
        position = static_cast<int>(items.size());
    items.insert(items.begin() + position, text);
    l.state->data.insert(l.state->data.begin() + position, 0);
    l.state->selected.insert(l.state->selected.begin() + position, false);
    // Keeps the same item selected: with selection 2, inserting at 1 or 2 makes it 3, while
    // inserting at 3 leaves it at 2. No selection, -1, is below every position and stays -1.
    if (l.state->selection >= position)
        ++l.state->selection;
    // The widget's selection moves with its items as ours does, and the new item is unselected
    // in both, so nothing else is shown anew (which would cost a pass over the whole list).
    QSignalBlocker block(l.widget);
    l.widget->insertItem(position, toQt(text));
    return position;
}

bool notifies(const List &l) { return (l.window->style & LBS_NOTIFY) != 0; }

// The order matters: the state changes first, then the display, then the parent is told, so a
// parent that asks for the selection while handling LBN_SELCHANGE gets the new one.
void userPicked(HWND hwnd, int index, bool doubleClick) {
    List l = listOf(hwnd);
    if (!l || index < 0 || index >= static_cast<int>(l.state->items.size()))
        return;
    if (l.multiple())
        l.state->selected[static_cast<std::size_t>(index)] = !l.state->selected[static_cast<std::size_t>(index)];
    else
        l.state->selection = index;
    showSelection(l);
    if (notifies(l))
        notifyParent(hwnd, LBN_SELCHANGE);
    // The parent may have destroyed the list box while handling LBN_SELCHANGE. findWindow must
    // therefore come before notifies, which reads through l.window.
    if (doubleClick && findWindow(hwnd) && notifies(l))
        notifyParent(hwnd, LBN_DBLCLK);
}

} // namespace

QWidget *createListBoxControl(Window &window, QWidget *parent, const std::string &) {
    auto *widget = new QListWidget(parent);
    bool multiple = (window.style & LBS_MULTIPLESEL) != 0;
    widget->setSelectionMode(multiple ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    widget->setFrameShape((window.style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    widget->setVerticalScrollBarPolicy((window.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    window.state = std::make_unique<ListState>();
    // The handlers keep the handle rather than the Window reference and look it up on every event,
    // so an event for a window no longer in the table is dropped.
    HWND hwnd = window.handle;
    // Qt has already changed its own selection; ours follows the clicked row.
    QObject::connect(widget, &QListWidget::itemPressed, widget,
                     [hwnd, widget](QListWidgetItem *item) { userPicked(hwnd, widget->row(item), false); });
    // The selection is left alone here: the press that began the double click has already gone
    // through userPicked.
    QObject::connect(widget, &QListWidget::itemDoubleClicked, widget, [hwnd](QListWidgetItem *) {
        List l = listOf(hwnd);
        if (l && notifies(l))
            notifyParent(hwnd, LBN_DBLCLK);
    });
    return widget;
}

LRESULT listBoxWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    List l = listOf(hwnd);
    if (!l)
        return 0;
    auto &items = l.state->items;
    int count = static_cast<int>(items.size());
    auto validIndex = [count](int index) { return index >= 0 && index < count; };
    switch (msg) {
    case LB_ADDSTRING: {
        if (count >= kListControlCapacity)
            return LB_ERRSPACE;
        std::string text = textArgument(lParam);
        // LBS_SORT counts for LB_ADDSTRING; LB_INSERTSTRING puts the text where it is told, even
        // in a sorted list.
        int position = (l.window->style & LBS_SORT) ? sortedPosition(items, text) : count;
        return insertItem(l, position, text);
    }
    case LB_INSERTSTRING: {
        int index = indexArgument(wParam);
        if (index > count)
            return LB_ERR;
        if (count >= kListControlCapacity)
            return LB_ERRSPACE;
        return insertItem(l, index, textArgument(lParam));
    }
    case LB_DELETESTRING: {
        int index = indexArgument(wParam);
        if (!validIndex(index))
            return LB_ERR;
        items.erase(items.begin() + index);
        l.state->data.erase(l.state->data.begin() + index);
        l.state->selected.erase(l.state->selected.begin() + index);
        // Deleting the selected item leaves no selection. Deleting one before it moves the index
        // down: with selection 3, deleting item 1 makes it 2.
        if (l.state->selection == index)
            l.state->selection = -1;
        else if (l.state->selection > index)
            --l.state->selection;
        {
            QSignalBlocker block(l.widget);
            // takeItem hands the item over to the caller, so it must be deleted here.
            delete l.widget->takeItem(index);
        }
        // Qt may choose another row of its own when one is removed; this puts the state's
        // selection back.
        showSelection(l);
        // count was taken before the erase, so this is the number of items left.
        return count - 1;
    }
    case LB_RESETCONTENT:
        items.clear();
        l.state->data.clear();
        l.state->selected.clear();
        l.state->selection = -1;
        {
            QSignalBlocker block(l.widget);
            l.widget->clear();
        }
        return LB_OKAY;
    case LB_GETCOUNT:
        return count;
    case LB_GETCURSEL:
        if (l.multiple())
            return LB_ERR;
        return l.state->selection;
    case LB_SETCURSEL: {
        if (l.multiple())
            return LB_ERR;
        int index = indexArgument(wParam);
        // An index outside the list clears the selection and answers LB_ERR, even when the caller
        // passed -1 just to clear it. The parent gets no notification of a selection set by
        // message.
        l.state->selection = validIndex(index) ? index : -1;
        showSelection(l);
        return validIndex(index) ? index : LB_ERR;
    }
    case LB_SETSEL: {
        if (!l.multiple())
            return LB_ERR;
        // The index comes in the low word of lParam and the new state in wParam. The signed 16-bit
        // cast turns 0xFFFF into -1, which stands for all items.
        int index = static_cast<std::int16_t>(LOWORD(lParam));
        if (index == -1) {
            std::fill(l.state->selected.begin(), l.state->selected.end(), wParam != 0);
        } else if (validIndex(index)) {
            l.state->selected[static_cast<std::size_t>(index)] = wParam != 0;
        } else {
            return LB_ERR;
        }
        showSelection(l);
        return LB_OKAY;
    }
    case LB_GETSEL: {
        int index = indexArgument(wParam);
        if (!validIndex(index))
            return LB_ERR;
        return l.multiple() ? (l.state->selected[static_cast<std::size_t>(index)] ? 1 : 0) : (index == l.state->selection ? 1 : 0);
    }
    case LB_GETTEXT: {
        int index = indexArgument(wParam);
        if (!validIndex(index))
            return LB_ERR;
        const std::string &text = items[static_cast<std::size_t>(index)];
        return copyText(text, text.size() + 1, lParam);
    }
    case LB_GETTEXTLEN: {
        int index = indexArgument(wParam);
        if (!validIndex(index))
            return LB_ERR;
        return static_cast<LRESULT>(items[static_cast<std::size_t>(index)].size());
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
        int found = findItem(items, indexArgument(wParam), textArgument(lParam), msg == LB_FINDSTRINGEXACT);
        return found < 0 ? LB_ERR : found;
    }
    case LB_SELECTSTRING: {
        if (l.multiple())
            return LB_ERR;
        // Searches as LB_FINDSTRING does, not for an exact match; when nothing is found the old
        // selection stays.
        int found = findItem(items, indexArgument(wParam), textArgument(lParam), false);
        if (found < 0)
            return LB_ERR;
        l.state->selection = found;
        showSelection(l);
        return found;
    }
    case LB_GETTOPINDEX: {
        // Takes the item just inside the top left corner of the view as the first visible one; an
        // empty list answers 0.
        QListWidgetItem *top = l.widget->itemAt(2, 2);
        return top ? l.widget->row(top) : 0;
    }
    case LB_SETTOPINDEX: {
        int index = indexArgument(wParam);
        if (!validIndex(index))
            return LB_ERR;
        l.widget->scrollToItem(l.widget->item(index), QAbstractItemView::PositionAtTop);
        return LB_OKAY;
    }
    case LB_GETITEMDATA: {
        int index = indexArgument(wParam);
        if (!validIndex(index))
            return LB_ERR;
        return l.state->data[static_cast<std::size_t>(index)];
    }
    case LB_SETITEMDATA: {
        int index = indexArgument(wParam);
        if (!validIndex(index))
            return LB_ERR;
        l.state->data[static_cast<std::size_t>(index)] = lParam;
        return LB_OKAY;
    }
    case WM_SETFOCUS:
        if (notifies(l))
            notifyParent(hwnd, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (notifies(l))
            notifyParent(hwnd, LBN_KILLFOCUS);
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

namespace listbox {

bool userSelects(HWND control, int index, bool doubleClick) {
    List l = listOf(control);
    if (!l || !l.widget->isEnabled() || index < 0 || index >= static_cast<int>(l.state->items.size()))
        return false;
    // SetFocus sends focus messages to the program, which may change or destroy the list.
    // userPicked therefore gets the handle and checks it and the index afresh.
    SetFocus(control);
    userPicked(control, index, doubleClick);
    return true;
}

std::vector<std::string> items(HWND control) {
    List l = listOf(control);
    return l ? l.state->items : std::vector<std::string>();
}

std::vector<int> selections(HWND control) {
    List l = listOf(control);
    std::vector<int> picked;
    if (!l || !l.multiple())
        return picked;
    for (std::size_t i = 0; i < l.state->selected.size(); ++i)
        if (l.state->selected[i])
            picked.push_back(static_cast<int>(i));
    return picked;
}

int selection(HWND control) {
    List l = listOf(control);
    if (!l)
        return -1;
    if (!l.multiple())
        return l.state->selection;
    // With several items selected the lowest index is answered: items 1 and 4 give 1.
    for (std::size_t i = 0; i < l.state->selected.size(); ++i)
        if (l.state->selected[i])
            return static_cast<int>(i);
    return -1;
}

} // namespace listbox

} // namespace kv::user
