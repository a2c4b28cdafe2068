// Message boxes: a modal dialog of kind MessageBox with the icon, the text and the buttons
// of the type, run over its owner like any dialog. A box is at most five eighths of the screen
// wide; its text is wrapped at word boundaries to fit, a word longer than a line broken where it
// must be, and keeps the line breaks it has. Escape and the system menu's Close give
// IDCANCEL when there is a Cancel button, IDOK for a lone OK, and nothing otherwise.
#include "platform/user/dialog_manager.h"
#include "platform/user/kit_look.h"

#include "platform/user/window_table.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>


namespace kv::user {

namespace {

// Builds a message box from the type's bit fields, measures it, creates it as a dialog window and
// runs it until a button ends it. The low four bits choose the buttons, the next four the icon and
// the next four the default button. MessageBox lays out the children and records the box's text,
// icon and button names on the window before the loop starts. While the loop runs, messageBoxProc
// turns WM_COMMAND into a result, using those recorded names to recognise a lone OK.
struct ButtonSpec {
    int id;
    const char *label; // as the window shows it
    const char *name;  // as inspection names it
};

// The order matters: it is the left-to-right placement and also what the default button index
// counts. Unlisted values get a lone OK.
std::vector<ButtonSpec> buttonsFor(UINT type) {
    switch (type & 0x0F) {
    case MB_OKCANCEL: return {{IDOK, "OK", "OK"}, {IDCANCEL, "Cancel", "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "&Abort", "Abort"}, {IDRETRY, "&Retry", "Retry"}, {IDIGNORE, "&Ignore", "Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes", "Yes"}, {IDNO, "&No", "No"}, {IDCANCEL, "Cancel", "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes", "Yes"}, {IDNO, "&No", "No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry", "Retry"}, {IDCANCEL, "Cancel", "Cancel"}};
    default: return {{IDOK, "OK", "OK"}};
    }
}

std::string iconName(UINT type) {
    switch (type & 0xF0) {
    case MB_ICONSTOP: return "stop";
    case MB_ICONQUESTION: return "question";
    case MB_ICONEXCLAMATION: return "exclamation";
    case MB_ICONINFORMATION: return "information";
    default: return "none";
    }
}

// Called only when an icon bit is set, so the default needn't stand for a box without an icon.
QStyle::StandardPixmap iconPixmap(UINT type) {
    switch (type & 0xF0) {
    case MB_ICONSTOP: return QStyle::SP_MessageBoxCritical;
    case MB_ICONQUESTION: return QStyle::SP_MessageBoxQuestion;
    case MB_ICONEXCLAMATION: return QStyle::SP_MessageBoxWarning;
    default: return QStyle::SP_MessageBoxInformation;
    }
}

// Room for a window manager's frame on the left and the right of a box.
constexpr int kFrameAllowance = 16;

// Buttons are created with their result as control id, so looking up the child shows whether that
// answer is offered.
bool hasButton(HWND box, int id) { return GetDlgItem(box, id) != 0; }

// The text as the box shows it: each of its lines wrapped to `width` pixels in the font.
QStringList wrappedLines(const QString &text, const QFont &font, int width) {
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QString unified = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString &paragraph : unified.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // The blanks a line was broken at stay at its end, and are not shown.
            QString shown = paragraph.mid(line.textStart(), line.textLength());
            while (!shown.isEmpty() && shown.back().isSpace())
                shown.chop(1);
            lines.append(shown);
            any = true;
        }
        layout.endLayout();
        if (!any)
            lines.append(QString());
    }
    return lines;
}

BOOL messageBoxProc(HWND box, UINT msg, WPARAM wParam, LPARAM) {
    if (msg != WM_COMMAND)
        return FALSE;
    int id = LOWORD(wParam);
    if (id == IDCANCEL && !hasButton(box, IDCANCEL)) {
        // Escape or Close: a lone OK answers OK; Yes/No and Abort/Retry/Ignore need a choice.
        Window *w = findWindow(box);
        // Comparing the whole list means exactly one button, named OK. Other sets without Cancel
        // swallow the command and the box stays open.
        if (!w || !w->messageBox || w->messageBox->buttons != std::vector<std::string>{"OK"})
            return TRUE;
        id = IDOK;
    }
    // Commands from ids that aren't children of the box are consumed without ending it.
    if (!hasButton(box, id))
        return TRUE;
    EndDialog(box, id);
    return TRUE;
}

} // namespace

} // namespace kv::user

using namespace kv::user;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (!QApplication::instance())
        return 0;
    if (owner && !findWindow(owner))
        owner = 0;
    HWND previousFocus = GetFocus();
    std::string body = text ? text : "";
    std::string title = caption ? caption : "Error";
    std::vector<ButtonSpec> buttons = buttonsFor(type);

    QFont font = kitFont();
    QFontMetrics fm(font);
    BaseUnits base = baseUnits(font);
    const int margin = base.x * 2;
    const int buttonWidth = dialogToPixelsX(40, base);
    const int buttonHeight = dialogToPixelsY(14, base);
    const int gap = base.x;
    const bool withIcon = (type & 0xF0) != 0;
    const int iconSize = 32;
    QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // The box with the frame a window manager puts around it.
    const int widest = screen.width() * 5 / 8 - kFrameAllowance;
    const int textLeft = margin + (withIcon ? iconSize + margin : 0);
    const QStringList lines = wrappedLines(toQt(body), font, std::max(base.x * 8, widest - textLeft - margin));
    int textWidth = 0;
    for (const QString &line : lines)
        textWidth = std::max(textWidth, fm.horizontalAdvance(line));
    const QRect textRect(0, 0, textWidth, static_cast<int>(lines.size()) * fm.lineSpacing());
    int buttonsWidth = static_cast<int>(buttons.size()) * buttonWidth + (static_cast<int>(buttons.size()) - 1) * gap;
    int width = std::max(textLeft + textRect.width() + margin, buttonsWidth + 2 * margin);
    // The caption can hold the only detail of an error box: the frame shows all of it, as far
    // as the widest box allows.
    width = std::min(std::max(width, widthForCaption(toQt(title), kDialogFrameButtons)),
                     std::max(widest, buttonsWidth + 2 * margin));
    int contentHeight = std::max(textRect.height(), withIcon ? iconSize : 0);
    int height = margin + contentHeight + margin + buttonHeight + margin;
    QPoint position = screen.center() - QPoint(width / 2, height / 2);

    HWND box = createDialogWindow(kv::inspect::WindowKind::MessageBox, owner, title,
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, position, QSize(width, height), font,
                                  messageBoxProc, 0);
    if (!box)
        return 0;
    Window *w = findWindow(box);
    auto info = std::make_unique<kv::inspect::MessageBoxInfo>();
    info->text = body;
    info->icon = iconName(type);
    for (const ButtonSpec &b : buttons)
        info->buttons.push_back(b.name);
    w->messageBox = std::move(info);

    if (withIcon) {
        auto *icon = new QLabel(w->client);
        icon->setPixmap(w->client->style()->standardIcon(iconPixmap(type)).pixmap(iconSize, iconSize));
        icon->setGeometry(margin, margin, iconSize, iconSize);
    }
    int textTop = margin + (contentHeight - textRect.height()) / 2;
    // The lines are broken here, so that the label shows them as they were measured.
    const std::string shown = fromQt(lines.join(QLatin1Char('\n')));
    CreateWindow("Static", shown.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, textLeft, textTop,
                 textRect.width() + 2, textRect.height(), box, static_cast<HMENU>(0xFFFF), 0, nullptr);
    int defaultIndex = static_cast<int>((type & 0x0F00) >> 8);
    if (defaultIndex >= static_cast<int>(buttons.size()))
        defaultIndex = 0;
    int x = (width - buttonsWidth) / 2;
    HWND defaultButton = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        bool isDefault = static_cast<int>(i) == defaultIndex;
        HWND b = CreateWindow("Button", buttons[i].label,
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), x,
                              height - margin - buttonHeight, buttonWidth, buttonHeight, box,
                              static_cast<HMENU>(buttons[i].id), 0, nullptr);
        if (isDefault)
            defaultButton = b;
        x += buttonWidth + gap;
    }
    // A box without an owner but task- or system-modal keeps every window of the task off.
    std::vector<HWND> disabled;
    if (!owner && (type & (MB_TASKMODAL | MB_SYSTEMMODAL))) {
        for (HWND other : allWindows())
            if (Window *o = findWindow(other); o && !o->parent && other != box && IsWindowEnabled(other)) {
                EnableWindow(other, FALSE);
                disabled.push_back(other);
            }
    }
    SetFocus(defaultButton);
    int result = runDialog(box, owner, previousFocus);
    for (HWND other : disabled)
        if (findWindow(other))
            EnableWindow(other, TRUE);
    return result < 0 ? IDCANCEL : result;
}

int &kv::user::beepCounter() {
    static int count = 0;
    return count;
}

void MessageBeep(UINT) {
    // Counted even without a Qt application, when no sound is made.
    ++beepCounter();
    if (QApplication::instance())
        QApplication::beep();
}
