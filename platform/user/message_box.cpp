// Message boxes: a modal dialog of kind MessageBox with the icon, the text and the buttons
// of the type, run over its owner like any dialog. Escape and the system menu's Close give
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

// Buttons are created with their result as control id, so looking up the child shows whether that
// answer is offered.
bool hasButton(HWND box, int id) { return GetDlgItem(box, id) != 0; }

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
    // An owner that no longer exists is treated as none, which also lets the task-modal handling
    // below apply.
    if (owner && !findWindow(owner))
        owner = 0;
    // Read before the box is created and takes the focus, then handed to runDialog.
    HWND previousFocus = GetFocus();
    std::string body = text ? text : "";
    // A null caption becomes "Error", while an empty one stays empty.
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
    // Text wraps at two thirds of the screen width, but not below 200 pixels: a width of 1024
    // gives 682.
    int textLimit = std::max(200, screen.width() * 2 / 3);
    // The height of 10000 is only generous room for measuring; the returned rectangle has the
    // height the wrapped text needs.
    QRect textRect = fm.boundingRect(QRect(0, 0, textLimit, 10000), Qt::TextWordWrap | Qt::AlignLeft, toQt(body));
    int textLeft = margin + (withIcon ? iconSize + margin : 0);
    // Gaps lie between buttons only: three buttons of 80 with gaps of 8 take 3 * 80 + 2 * 8 = 256.
    int buttonsWidth = static_cast<int>(buttons.size()) * buttonWidth + (static_cast<int>(buttons.size()) - 1) * gap;
    int width = std::max(textLeft + textRect.width() + margin, buttonsWidth + 2 * margin);
    // The caption can hold the only detail of an error box: the frame shows all of it.
    width = std::max(width, widthForCaption(toQt(title), kDialogFrameButtons));
    int contentHeight = std::max(textRect.height(), withIcon ? iconSize : 0);
    // Three margins: above the content, between it and the buttons, and below the buttons.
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
    // Must be set before the loop runs, since messageBoxProc reads the button names when Escape or
    // Close arrives.
    w->messageBox = std::move(info);

    if (withIcon) {
        auto *icon = new QLabel(w->client);
        icon->setPixmap(w->client->style()->standardIcon(iconPixmap(type)).pixmap(iconSize, iconSize));
        icon->setGeometry(margin, margin, iconSize, iconSize);
    }
    // Centres text shorter than the icon: 16 pixels of text beside a 32-pixel icon starts 8 below
    // the margin.
    int textTop = margin + (contentHeight - textRect.height()) / 2;
    // SS_NOPREFIX shows an ampersand in the text as it is, instead of underlining the next letter.
    HWND label = CreateWindow("Static", body.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, textLeft, textTop,
                              textRect.width() + 2, textRect.height(), box, static_cast<HMENU>(0xFFFF), 0, nullptr);
    (void)label;
    // 0x0100 gives index 1, the second button. An index past the end falls back to the first:
    // 0x0200 with Yes and No gives 2, so Yes is the default.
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
        // Only top-level windows that are enabled now are disabled and remembered, so one the
        // program had already disabled stays that way afterwards.
        for (HWND other : allWindows())
            if (Window *o = findWindow(other); o && !o->parent && other != box && IsWindowEnabled(other)) {
                EnableWindow(other, FALSE);
                disabled.push_back(other);
            }
    }
    SetFocus(defaultButton);
    // Blocks until the box ends, serving messages meanwhile, so windows in the disabled list may
    // be gone when it returns.
    int result = runDialog(box, owner, previousFocus);
    for (HWND other : disabled)
        if (findWindow(other))
            EnableWindow(other, TRUE);
    // A negative result means the dialog gave no button's answer, and callers see it as IDCANCEL.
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
