// The "Static" control: a label (left, centred or right), an icon or a black frame.
#include "platform/user/controls.h"

#include "platform/user/module_resources.h"

#include <QFrame>
#include <QLabel>

namespace kv::user {

namespace {

// The text is kept as the program set it, "&" markers included; only the label shows the converted
// form.
struct StaticState : ControlState {
    std::string text;
    HICON icon = 0;
};

StaticState *stateOf(HWND hwnd) {
    Window *w = findWindow(hwnd);
    // The cast gives null for a window of another class and for one whose state is not stored yet.
    return w ? dynamic_cast<StaticState *>(w->state.get()) : nullptr;
}

// The low four bits hold one kind, not separate flags, so kinds are compared with ==. Style 0x81
// gives 1, SS_CENTER, with SS_NOPREFIX masked off.
DWORD kindOf(DWORD style) { return style & 0x0F; }

// "&" marks a mnemonic unless SS_NOPREFIX; Qt labels show "&&" as one "&" only in buddies,
// so the marker is removed and "&&" becomes "&".
QString shownText(const std::string &text, DWORD style) {
    QString t = toQt(text);
    if (style & SS_NOPREFIX)
        return t;
    QString out;
    // "&Save && exit" becomes "Save & exit": a single "&" is dropped, even at the end, and a pair
    // yields one and skips its second half.
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == QLatin1Char('&')) {
            if (i + 1 < t.size() && t[i + 1] == QLatin1Char('&'))
                out += QLatin1Char('&'), ++i;
            continue;
        }
        out += t[i];
    }
    return out;
}

void refresh(Window &w) {
    auto *state = dynamic_cast<StaticState *>(w.state.get());
    // A black frame is no QLabel, so a new text for it is stored but nothing is redrawn.
    auto *label = qobject_cast<QLabel *>(w.widget.data());
    if (!state || !label)
        return;
    if (kindOf(w.style) == SS_ICON) {
        QIcon icon = iconOf(state->icon);
        label->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(32, 32));
        return;
    }
    label->setText(shownText(state->text, w.style));
}

} // namespace

QWidget *createStaticControl(Window &window, QWidget *parent, const std::string &text) {
    auto state = std::make_unique<StaticState>();
    state->text = text;
    DWORD kind = kindOf(window.style);
    if (kind == SS_BLACKFRAME) {
        auto *frame = new QFrame(parent);
        frame->setFrameShape(QFrame::Box);
        frame->setFrameShadow(QFrame::Plain);
        window.state = std::move(state);
        return frame;
    }
    auto *label = new QLabel(parent);
    // Without this QLabel would guess the format and could render a text holding tags as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setFocusPolicy(Qt::NoFocus);
    Qt::Alignment align = Qt::AlignLeft;
    if (kind == SS_CENTER)
        align = Qt::AlignHCenter;
    else if (kind == SS_RIGHT)
        align = Qt::AlignRight;
    label->setAlignment(align | Qt::AlignTop);
    // Kinds other than these three stay on one line.
    label->setWordWrap(kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT);
    if (kind == SS_ICON) {
        // For an icon the window text names the resource, so "#106" finds number 106; an empty
        // text falls back to IDI_APPLICATION.
        state->icon = LoadIcon(window.instance, text.empty() ? IDI_APPLICATION : text.c_str());
        label->setAlignment(Qt::AlignCenter);
    }
    window.state = std::move(state);
    // refresh() reads both the state and the widget from the window, so both must be set before it
    // runs.
    window.widget = label;
    refresh(window);
    return label;
}

LRESULT staticWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    StaticState *state = stateOf(hwnd);
    Window *w = findWindow(hwnd);
    // Messages that arrive before creation has stored the state are answered with 0 and do not
    // reach DefWindowProc.
    if (!state || !w)
        return 0;
    switch (msg) {
    case WM_SETTEXT:
        // An icon control keeps the icon loaded at creation; a new text does not load another.
        state->text = textArgument(lParam);
        refresh(*w);
        return TRUE;
    case WM_GETTEXT:
        return copyText(state->text, wParam, lParam);
    case WM_GETTEXTLENGTH:
        // Counts the stored bytes, so "&Save" gives 5 although four letters show.
        return static_cast<LRESULT>(state->text.size());
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace kv::user
