// The "Edit" control: a single-line field (QLineEdit) or, with ES_MULTILINE, a text window
// (QPlainTextEdit) whose lines end in CR LF as the program sees them.
#include "platform/user/controls.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <limits>

namespace kv::user {

namespace {

// The limit of a field whose limit was never set, and of EM_LIMITTEXT 0, as on the original.
constexpr int kDefaultLimit = 30000;
constexpr int kLargestLimit = 65535;

// Owned by the window once createEditControl has moved it there. The limit counts bytes of the
// program's form of the text, so a line break in a multi-line field uses two.
struct EditState : ControlState {
    int limit = kDefaultLimit;
    QString lastText;          // what the field held before the user's latest edit
    bool programChange = false; // the text is being changed by the program, not typed
};

// Marks a change of the text that is not the user's typing, so the limit is not applied.
class ProgramChange {
public:
    // Saves the old value and puts it back, so a nested guard does not end the outer one early.
    // The state must outlive the guard.
    explicit ProgramChange(EditState *state) : state_(state), before_(state->programChange) { state->programChange = true; }
    ~ProgramChange() { state_->programChange = before_; }
    ProgramChange(const ProgramChange &) = delete;
    ProgramChange &operator=(const ProgramChange &) = delete;

private:
    EditState *state_;
    bool before_;
};

// A borrowed view of one control, with either line or multi set. It owns nothing, so look it up
// again after a call that can run the program's code and destroy the window.
struct Edit {
    Window *window = nullptr;
    EditState *state = nullptr;
    QLineEdit *line = nullptr;
    QPlainTextEdit *multi = nullptr;
    explicit operator bool() const { return window && state && (line || multi); }
};

Edit editOf(HWND hwnd) {
    Edit e;
    e.window = findWindow(hwnd);
    if (!e.window || e.window->control != ControlKind::Edit)
        return {};
    e.state = dynamic_cast<EditState *>(e.window->state.get());
    e.line = qobject_cast<QLineEdit *>(e.window->widget.data());
    e.multi = qobject_cast<QPlainTextEdit *>(e.window->widget.data());
    return e;
}

QString fromProgram(const std::string &text) {
    QString t = toQt(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

std::string toProgram(const QString &text, bool multiline) {
    if (!multiline)
        return fromQt(text);
    QString t = text;
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return fromQt(t);
}

QString plainText(const Edit &e) { return e.line ? e.line->text() : e.multi->toPlainText(); }

std::string programText(const Edit &e) { return toProgram(plainText(e), e.multi != nullptr); }

void setPlainText(const Edit &e, const QString &text) {
    // The guard must stand before the change: QPlainTextEdit emits textChanged from within
    // setPlainText, and its handler would otherwise apply the limit.
    ProgramChange change(e.state);
    if (e.line) {
        e.line->setText(text);
        e.line->setCursorPosition(0); // a set text shows from its start, as on the original
    } else
        e.multi->setPlainText(text);
    e.state->lastText = text;
}

// Selection in characters of the program's text (CR LF counts two in a multi-line edit).
std::pair<int, int> selection(const Edit &e) {
    if (e.line) {
        if (!e.line->hasSelectedText())
            return {e.line->cursorPosition(), e.line->cursorPosition()};
        int start = e.line->selectionStart();
        return {start, start + static_cast<int>(e.line->selectedText().size())};
    }
    QTextCursor c = e.multi->textCursor();
    // Qt counts a line break as one character, so each break before the position adds one for its
    // CR. In "ab", break, "cd" the caret before c is at 3 in Qt and at 3 + 1 = 4 for the program.
    auto programOffset = [&](int pos) {
        QString before = e.multi->toPlainText().left(pos);
        return pos + static_cast<int>(before.count(QLatin1Char('\n')));
    };
    return {programOffset(c.selectionStart()), programOffset(c.selectionEnd())};
}

// The reverse of programOffset: walks the text counting each break as two. In "ab", break, "cd"
// offset 4 gives 3, and so does offset 3, between CR and LF, since a break is passed whole. In a
// multi-line edit, offsets past the end stop at the text's size.
int plainOffset(const Edit &e, int programOffset) {
    if (e.line)
        return programOffset;
    QString text = e.multi->toPlainText();
    int plain = 0;
    int seen = 0;
    while (plain < text.size() && seen < programOffset) {
        seen += text[plain] == QLatin1Char('\n') ? 2 : 1;
        ++plain;
    }
    return plain;
}

// Clamps both program offsets to the text; a negative end means the end of the text. The caret
// goes to end, so an end before start selects backwards.
void setSelection(const Edit &e, int start, int end) {
    int length = static_cast<int>(plainText(e).size());
    int s = std::clamp(plainOffset(e, start), 0, length);
    int t = end < 0 ? length : std::clamp(plainOffset(e, end), 0, length);
    if (e.line) {
        e.line->setSelection(s, t - s);
        return;
    }
    QTextCursor c = e.multi->textCursor();
    c.setPosition(s);
    c.setPosition(t, QTextCursor::KeepAnchor);
    e.multi->setTextCursor(c);
}

// With nothing selected the text goes in at the caret. lastText is read back from the widget,
// since the result includes what surrounded the selection.
void replaceSelection(const Edit &e, const QString &text) {
    ProgramChange change(e.state);
    if (e.line) {
        e.line->insert(text);
    } else {
        e.multi->textCursor().insertText(text);
    }
    e.state->lastText = plainText(e);
}

bool readOnly(const Edit &e) { return e.line ? e.line->isReadOnly() : e.multi->isReadOnly(); }

// A user's edit that goes past the limit is taken back, and the parent told (EN_MAXTEXT).
void enforceLimit(HWND hwnd) {
    Edit e = editOf(hwnd);
    if (!e)
        return;
    QString text = plainText(e);
    // Measured in the program's form: with a limit of 5, "ab", break, "cd" is 2 + 2 + 2 = 6 and is
    // taken back, though Qt counts 5. Text that fits becomes the one to return to next time.
    if (static_cast<int>(toProgram(text, e.multi != nullptr).size()) <= e.state->limit) {
        e.state->lastText = text;
        return;
    }
    QString previous = e.state->lastText;
    if (e.line) {
        // setText emits textChanged but not textEdited, so enforceLimit is not entered again,
        // while the parent still hears of the change.
        e.line->setText(previous);
    } else {
        // Without the blocker setPlainText would enter the textChanged handler again from inside
        // itself. The outer handler still sends EN_UPDATE and EN_CHANGE after this returns.
        QSignalBlocker block(e.multi);
        ProgramChange change(e.state);
        e.multi->setPlainText(previous);
        e.multi->moveCursor(QTextCursor::End);
    }
    notifyParent(hwnd, EN_MAXTEXT);
}

// The handlers keep the handle rather than a pointer to the window. The widget is the context
// object, so the connections end with it.
void connectSignals(HWND hwnd, QWidget *widget) {
    if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        QObject::connect(line, &QLineEdit::textChanged, line, [hwnd] {
            notifyParent(hwnd, EN_UPDATE);
            notifyParent(hwnd, EN_CHANGE);
        });
        QObject::connect(line, &QLineEdit::textEdited, line, [hwnd] { enforceLimit(hwnd); });
    } else if (auto *multi = qobject_cast<QPlainTextEdit *>(widget)) {
        QObject::connect(multi, &QPlainTextEdit::textChanged, multi, [hwnd] {
            // QPlainTextEdit has no signal for typing alone, so programChange tells the two apart.
            // The limit is applied before the notices, so a parent that reads the text on
            // EN_CHANGE gets the restored text.
            Edit e = editOf(hwnd);
            if (e && !e.state->programChange)
                enforceLimit(hwnd);
            notifyParent(hwnd, EN_UPDATE);
            notifyParent(hwnd, EN_CHANGE);
        });
    }
}

} // namespace

// Fills in window.state and hands the widget back to the caller. The text is set before the
// signals are connected, so creation sends the parent no EN_UPDATE or EN_CHANGE.
QWidget *createEditControl(Window &window, QWidget *parent, const std::string &text) {
    auto state = std::make_unique<EditState>();
    DWORD style = window.style;
    QWidget *widget = nullptr;
    if (style & ES_MULTILINE) {
        auto *multi = new QPlainTextEdit(parent);
        multi->setReadOnly(style & ES_READONLY);
        multi->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        multi->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        bool wraps = !(style & (WS_HSCROLL | ES_AUTOHSCROLL));
        multi->setLineWrapMode(wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        multi->setFrameShape((style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
        multi->setTabChangesFocus(true);
        multi->setPlainText(fromProgram(text));
        widget = multi;
    } else {
        auto *line = new QLineEdit(parent);
        // QLineEdit's own maximum, 32767 by default, would cut longer text set by the program. The
        // limit is left to enforceLimit, which also sends EN_MAXTEXT.
        line->setMaxLength(std::numeric_limits<int>::max());
        line->setReadOnly(style & ES_READONLY);
        line->setFrame(style & WS_BORDER);
        if (style & ES_PASSWORD)
            line->setEchoMode(QLineEdit::Password);
        Qt::Alignment align = Qt::AlignLeft;
        // The low two bits hold one alignment value, not separate flags, so they are masked and
        // compared.
        if ((style & 0x3) == ES_CENTER)
            align = Qt::AlignHCenter;
        else if ((style & 0x3) == ES_RIGHT)
            align = Qt::AlignRight;
        line->setAlignment(align | Qt::AlignVCenter);
        line->setText(toQt(text));
        widget = line;
    }
    state->lastText = toQt(text);
    window.state = std::move(state);
    connectSignals(window.handle, widget);
    return widget;
}

LRESULT editWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Edit e = editOf(hwnd);
    if (!e)
        return 0;
    switch (msg) {
    case WM_SETTEXT:
        // A program's text is not held to the typing limit, as on the original.
        setPlainText(e, fromProgram(textArgument(lParam)));
        if (e.line)
            e.line->setModified(false);
        else
            e.multi->document()->setModified(false);
        applyControlColors(hwnd, CTLCOLOR_EDIT);
        return TRUE;
    case WM_GETTEXT:
        return copyText(programText(e), wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(programText(e).size());
    case WM_SETFOCUS:
        notifyParent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        notifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    case EM_GETSEL: {
        auto [start, end] = selection(e);
        return MAKELONG(start, end);
    }
    // The -1 test comes first because -1 also has 0xFFFF in its low word. Any other lParam with
    // that low word drops the selection and leaves the caret at its end. MAKELONG(2, 0xFFFF)
    // selects from offset 2 to the end.
    case EM_SETSEL:
        // Win16 form: MAKELONG(start, end) in lParam, end 0xFFFF meaning the end of the text.
        // A caller that passes start in wParam and -1 in lParam means all from start.
        if (lParam == -1)
            setSelection(e, static_cast<int>(wParam), -1);
        else if (LOWORD(lParam) == 0xFFFF)
            setSelection(e, selection(e).second, selection(e).second);
        else
            setSelection(e, LOWORD(lParam), HIWORD(lParam) == 0xFFFF ? -1 : HIWORD(lParam));
        return TRUE;
    case WM_CLEAR:
        // Editing through a QTextCursor ignores the widget's read-only state, so the test is made
        // here.
        if (!readOnly(e))
            replaceSelection(e, QString());
        return 0;
    case WM_CUT:
        if (e.line && !readOnly(e))
            e.line->cut();
        else if (e.multi && !readOnly(e))
            e.multi->cut();
        return 0;
    case WM_COPY:
        if (e.line)
            e.line->copy();
        else
            e.multi->copy();
        return 0;
    // Runs without ProgramChange, so a paste counts as typing: one that goes past the limit is
    // taken back whole, not shortened to fit.
    case WM_PASTE:
        if (e.line && !readOnly(e))
            e.line->paste();
        else if (e.multi && !readOnly(e))
            e.multi->paste();
        return 0;
    case EM_REPLACESEL:
        replaceSelection(e, fromProgram(textArgument(lParam)));
        return 0;
    // Zero and values above kLargestLimit both give kLargestLimit. A lower limit does not shorten
    // the text already there.
    case EM_LIMITTEXT:
        e.state->limit = (wParam == 0 || wParam > static_cast<WPARAM>(kLargestLimit)) ? kLargestLimit : static_cast<int>(wParam);
        return 0;
    case EM_GETMODIFY:
        return e.line ? e.line->isModified() : e.multi->document()->isModified();
    case EM_SETMODIFY:
        if (e.line)
            e.line->setModified(wParam != 0);
        else
            e.multi->document()->setModified(wParam != 0);
        return 0;
    case EM_SETREADONLY:
        if (e.line)
            e.line->setReadOnly(wParam != 0);
        else
            e.multi->setReadOnly(wParam != 0);
        if (wParam)
            e.window->style |= ES_READONLY;
        else
            e.window->style &= ~ES_READONLY;
        return TRUE;
    // Blocks are the lines between breaks, so a wrapped line counts once and an empty text has one
    // line.
    case EM_GETLINECOUNT:
        return e.line ? 1 : e.multi->document()->blockCount();
    case EM_LINEINDEX: {
        if (e.line)
            return 0;
        // Read as a signed 16-bit value, so 0xFFFF becomes -1, which asks for the line with the
        // caret.
        int line = static_cast<int>(static_cast<std::int16_t>(wParam & 0xFFFF));
        QTextDocument *doc = e.multi->document();
        QTextBlock block = line < 0 ? e.multi->textCursor().block() : doc->findBlockByNumber(line);
        if (!block.isValid())
            return -1;
        return block.position() + block.blockNumber(); // each earlier line ends in CR LF
    }
    case EM_LINELENGTH: {
        if (e.line)
            return static_cast<LRESULT>(e.line->text().size());
        // wParam is a character offset, not a line number. The block's length includes its
        // separator, hence the 1 taken off below.
        QTextBlock block = e.multi->document()->findBlock(plainOffset(e, static_cast<int>(wParam)));
        return block.isValid() ? block.length() - 1 : 0;
    }
    case EM_GETLINE: {
        // The buffer's first word gives its size; the line is not terminated.
        char *buffer = reinterpret_cast<char *>(lParam);
        if (!buffer)
            return 0;
        // Read before the copy overwrites it, low byte first: bytes 80 and 0 give 80. The buffer
        // must hold at least two bytes, even for an empty line.
        WORD size = static_cast<WORD>(static_cast<unsigned char>(buffer[0]) | (static_cast<unsigned char>(buffer[1]) << 8));
        QString text = e.line ? e.line->text() : e.multi->document()->findBlockByNumber(static_cast<int>(wParam)).text();
        std::string bytes = fromQt(text);
        std::size_t n = std::min<std::size_t>(bytes.size(), size);
        std::copy_n(bytes.data(), n, buffer);
        return static_cast<LRESULT>(n);
    }
    case EM_LINESCROLL:
        if (e.multi) {
            QScrollBar *bar = e.multi->verticalScrollBar();
            bar->setValue(bar->value() + static_cast<std::int16_t>(LOWORD(lParam)));
            QScrollBar *across = e.multi->horizontalScrollBar();
            across->setValue(across->value() + static_cast<std::int16_t>(HIWORD(lParam)));
        }
        return TRUE;
    case EM_GETRECT: {
        RECT *r = reinterpret_cast<RECT *>(lParam);
        if (r)
            *r = RECT{0, 0, e.window->widget->width(), e.window->widget->height()};
        return 0;
    }
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

namespace edit {

// Stands in for the user: the text replaces all that the field held. Text past the limit is cut,
// whereas enforceLimit takes the whole edit back, and the result is true even then.
bool userTypes(HWND control, const std::string &text) {
    Edit e = editOf(control);
    if (!e || readOnly(e) || !e.window->widget->isEnabled())
        return false;
    SetFocus(control);
    // Moving the focus can run the program's code, which may destroy the control, so the earlier
    // pointers are not used again.
    e = editOf(control);
    if (!e)
        return false;
    std::string typed = text;
    bool cut = static_cast<int>(typed.size()) > e.state->limit;
    if (cut)
        typed.resize(static_cast<std::size_t>(e.state->limit));
    QString value = fromProgram(typed);
    e.state->lastText = value;
    ProgramChange change(e.state);
    if (e.line) {
        // setText clears the modified flag, so the flag is set afterwards for EM_GETMODIFY to
        // report an edit.
        e.line->setText(value);
        e.line->setModified(true);
    } else {
        e.multi->setPlainText(value);
        e.multi->document()->setModified(true);
        e.multi->moveCursor(QTextCursor::End);
    }
    if (cut)
        notifyParent(control, EN_MAXTEXT);
    return true;
}

bool isReadOnly(HWND control) {
    Edit e = editOf(control);
    return e && readOnly(e);
}

} // namespace edit

} // namespace kv::user
