// A small program that the automation channel's own tests drive: a main window with a menu
// whose check mark WM_INITMENU sets, a dialog with every kind of control, message boxes, a
// save dialog and the help viewer. What it sees happen it paints as TextOut lines, which the
// tests read back with "painted".
#include "platform/user/program.h"
#include "platform/windows.h"
#include "tests/programs/kv_probe_ids.h"

#include <QApplication>
#include <QTextBrowser>

#include <fstream>
#include <string>

namespace {

using namespace kv_probe;

// A flat list encodes the nesting: true in the third field opens a popup, and a null text with
// true in the fourth closes it. A null text with both false is a separator, as before E&xit. Each
// popup needs its closing row, or the items after it would land inside it.
const KvMenuItem menuItems[] = {
    {"&File", 0, true, false},
    {"&Dialog...", IDM_DIALOG, false, false},
    {"&Message...", IDM_MESSAGE, false, false},
    {"&Save...", IDM_SAVE, false, false},
    {nullptr, 0, false, false},
    {"E&xit", IDM_EXIT, false, false},
    {nullptr, 0, false, true},
    {"&Options", 0, true, false},
    {"&Flag", IDM_FLAG, false, false},
    {"&Grayed", IDM_GRAYED, false, false},
    {nullptr, 0, false, true},
    {"&Help", 0, true, false},
    {"&Contents", IDM_HELP_CONTENTS, false, false},
    {"&Key", IDM_HELP_KEY, false, false},
    {"&Missing", IDM_HELP_MISSING, false, false},
    {"&Quit", IDM_HELP_QUIT, false, false},
    {nullptr, 0, false, true},
};

// Each row gives class, id, text, style, then x, y, width and height in dialog units. The combo
// box's height of 60 includes its dropped list. Neither list has a sort style, so items keep the
// order in which they are added.
const KvDialogItem dialogItems[] = {
    {"Static", -1, "&Name:", SS_LEFT, 5, 5, 40, 8},
    {"ComboBox", IDC_COMBO, "", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 5, 15, 80, 60},
    {"Edit", IDC_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 90, 15, 80, 12},
    {"Button", IDC_LOG, "&Log", BS_AUTOCHECKBOX | WS_TABSTOP, 5, 35, 50, 10},
    {"ListBox", IDC_LIST, "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 90, 35, 80, 40},
    {"Edit", IDC_ECHO, "", ES_READONLY | WS_BORDER, 5, 80, 165, 12},
    {"Button", IDC_BEEP, "&Beep", BS_PUSHBUTTON | WS_TABSTOP, 5, 98, 40, 14},
    {"Button", IDC_ASK, "&Ask", BS_PUSHBUTTON | WS_TABSTOP, 50, 98, 40, 14},
    {"Button", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 95, 98, 35, 14},
    {"Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 135, 98, 35, 14},
    {"Button", IDC_DISABLED, "&Off", BS_PUSHBUTTON | WS_DISABLED, 5, 116, 40, 14},
};

const KvDialogTemplate dialogs[] = {
    {"PROBEDLG", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 20, 20, 180, 136, "Probe Dialog", "Arial",
     8, dialogItems},
};

const KvMenuTemplate menus[] = {
    {"KV_PROBE", menuItems},
};

const KvModuleResources resources = {.dialogs = dialogs, .menus = menus};

// Kept for command(), which gets no instance handle but needs one to open the dialog.
HINSTANCE gInstance = 0;
// The dialog procedure knows only its own window, so setStatus() reaches the main window through
// this handle.
HWND gMainWindow = 0;
int gInitMenuCount = 0;
bool gFlag = false;
std::string gStatus = "idle";

// Text longer than 255 characters is cut, since the buffer also holds the terminating null.
std::string dialogText(HWND dialog, int id)
{
    char text[256] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

void echo(HWND dialog, const std::string &text)
{
    SetDlgItemText(dialog, IDC_ECHO, text.c_str());
}

// Stores the text and only marks the window for repainting; the line changes when WM_PAINT next
// runs, which can happen while a modal dialog is still open.
void setStatus(const std::string &status)
{
    gStatus = status;
    InvalidateRect(gMainWindow, nullptr, TRUE);
}

// The page the help viewer shows, as the file name of its source.
std::string helpPage()
{
    // allWidgets() covers this process only, so the viewer has to live in the probe's own process
    // to be found. Hidden browsers are skipped, and the first visible one decides the answer.
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *browser = qobject_cast<QTextBrowser *>(widget);
        if (!browser || !browser->isVisible())
            continue;
        // Tested before the source, so that a failed lookup is reported as such whatever source
        // the browser holds.
        if (browser->toPlainText().startsWith("Topic not found"))
            return "not found";
        return browser->source().fileName().toStdString();
    }
    return "none";
}

// Returning TRUE marks a message as handled; FALSE leaves it to the dialog's default handling.
BOOL PROBEDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        for (const char *item : {"alpha", "beta", "gamma"})
            SendDlgItemMessage(dialog, IDC_COMBO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        for (const char *item : {"one", "two", "three"})
            SendDlgItemMessage(dialog, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        // TRUE lets the dialog manager put the focus on the first tab stop, here the combo box.
        return TRUE;
    case WM_CTLCOLOR:
        // The message packs the control's handle into the low word of lParam and passes the device
        // context in wParam. Only the echo field is coloured.
        if (static_cast<HWND>(LOWORD(lParam)) == GetDlgItem(dialog, IDC_ECHO)) {
            SetTextColor(static_cast<HDC>(wParam), RGB(255, 0, 0));
            // The result is the background brush itself, passed back through the BOOL return
            // value.
            return static_cast<BOOL>(GetStockObject(WHITE_BRUSH));
        }
        return FALSE;
    case WM_COMMAND: {
        const int id = static_cast<int>(wParam);
        // wParam holds the control id alone, and the notification code sits in the high word of
        // lParam. Code that splits wParam instead would not match this packing.
        const WORD notification = HIWORD(lParam);
        switch (id) {
        case IDC_COMBO:
            if (notification == CBN_SELCHANGE) {
                const auto index = SendDlgItemMessage(dialog, IDC_COMBO, CB_GETCURSEL, 0, 0);
                char text[64] = {};
                // At CBN_SELCHANGE the combo's edit field may still hold the old text, so the text
                // is read from the list by index. Choosing "beta" echoes "combo sel 1 beta".
                SendDlgItemMessage(dialog, IDC_COMBO, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                   reinterpret_cast<LPARAM>(text));
                echo(dialog, "combo sel " + std::to_string(index) + " " + text);
            } else if (notification == CBN_EDITUPDATE) {
                // The edit field already holds the typed text at this notification, so it can be
                // read directly.
                echo(dialog, "combo typed " + dialogText(dialog, IDC_COMBO));
            }
            return TRUE;
        case IDC_EDIT:
            // Writing the echo line cannot loop back here: its own change notification carries
            // IDC_ECHO, which ends in the default case.
            if (notification == EN_CHANGE)
                echo(dialog, "edit " + dialogText(dialog, IDC_EDIT));
            return TRUE;
        case IDC_LIST: {
            // The index counts from zero, so "two" gives "list sel 1". On a double click the "list
            // double" text replaces any selection text echoed before it.
            const auto index = SendDlgItemMessage(dialog, IDC_LIST, LB_GETCURSEL, 0, 0);
            if (notification == LBN_SELCHANGE)
                echo(dialog, "list sel " + std::to_string(index));
            else if (notification == LBN_DBLCLK)
                echo(dialog, "list double " + std::to_string(index));
            return TRUE;
        }
        case IDC_LOG:
            echo(dialog, "log " + std::to_string(IsDlgButtonChecked(dialog, IDC_LOG)));
            return TRUE;
        case IDC_BEEP:
            MessageBeep(0);
            echo(dialog, "beeped");
            return TRUE;
        case IDC_ASK: {
            const int answer = MessageBox(dialog, "Proceed?", "Probe Question", MB_YESNO | MB_ICONQUESTION);
            // The box has no Cancel button, so "answer other" stands for a call that returned
            // neither choice, such as a failed one.
            echo(dialog, answer == IDYES ? "answer Yes" : answer == IDNO ? "answer No" : "answer other");
            return TRUE;
        }
        case IDOK:
            // The controls are read before EndDialog, while they still exist. With "x" typed,
            // "beta" chosen and the box checked, the status is "dialog ok edit=x combo=beta
            // log=1".
            setStatus("dialog ok edit=" + dialogText(dialog, IDC_EDIT) + " combo=" + dialogText(dialog, IDC_COMBO) +
                      " log=" + std::to_string(IsDlgButtonChecked(dialog, IDC_LOG)));
            EndDialog(dialog, IDOK);
            return TRUE;
        // Escape and the caption's close box arrive here too, as the dialog manager turns both
        // into IDCANCEL.
        case IDCANCEL:
            setStatus("dialog cancel");
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    }
    default:
        return FALSE;
    }
}

void saveFile(HWND hwnd)
{
    // Label and pattern alternate, each ended by a null. The last written null and the literal's
    // own form the double null that ends the list.
    static const char filter[] = "Probe Log\0*.log\0All Files\0*.*\0";
    char path[260] = {};
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd;
    ofn.lpstrFilter = filter;
    // Filters count from one, so this selects the *.log pair.
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrDefExt = "log";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    // Nothing is written to disk; only the chosen path is reported. A name typed without an
    // extension gets "log" added. A failed dialog also reads as "save cancelled".
    setStatus(GetSaveFileName(&ofn) ? std::string("saved ") + path : "save cancelled");
}

void command(HWND hwnd, UINT id)
{
    switch (id) {
    case IDM_DIALOG:
        DialogBox(gInstance, "PROBEDLG", hwnd, PROBEDLG);
        break;
    case IDM_MESSAGE: {
        const int answer = MessageBox(hwnd, "Probe message text", "Probe Message", MB_OKCANCEL | MB_ICONEXCLAMATION);
        setStatus(answer == IDOK ? "message OK" : "message Cancel");
        break;
    }
    case IDM_SAVE:
        saveFile(hwnd);
        break;
    case IDM_EXIT:
        // Leads to WM_DESTROY, whose quit message ends the loop in ProbeWinMain.
        DestroyWindow(hwnd);
        break;
    case IDM_FLAG:
        // The menu itself is not touched here; the check mark follows when the menu is next
        // opened.
        gFlag = !gFlag;
        break;
    case IDM_HELP_CONTENTS:
        WinHelp(hwnd, "KV_WSNMP.HLP", HELP_CONTENTS, 0);
        break;
    case IDM_HELP_KEY:
        // HELP_KEY takes its keyword as a pointer in the data argument, hence the cast to an
        // integer wide enough for one.
        WinHelp(hwnd, "KV_WSNMP.HLP", HELP_KEY, reinterpret_cast<std::uintptr_t>("GET"));
        break;
    case IDM_HELP_MISSING:
        WinHelp(hwnd, "KV_WSNMP.HLP", HELP_KEY, reinterpret_cast<std::uintptr_t>("../contents"));
        break;
    case IDM_HELP_QUIT:
        WinHelp(hwnd, "KV_WSNMP.HLP", HELP_QUIT, 0);
        break;
    // Unknown ids, and IDM_GRAYED, return without a repaint.
    default:
        return;
    }
    // The help commands set no status, so this is what refreshes the "help" line after them.
    InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITMENU:
        ++gInitMenuCount;
        // Done on each opening, before the menu is shown, so it reflects the current gFlag.
        CheckMenuItem(static_cast<HMENU>(wParam), IDM_FLAG, gFlag ? MF_CHECKED : MF_UNCHECKED);
        EnableMenuItem(static_cast<HMENU>(wParam), IDM_GRAYED, MF_GRAYED);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_COMMAND:
        command(hwnd, static_cast<UINT>(wParam));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint also clears the update region; without it WM_PAINT would keep coming.
        const HDC hdc = BeginPaint(hwnd, &ps);
        // Built afresh at each paint, so the help page is the one visible at that moment. The four
        // lines land at y = 10, 30, 50 and 70.
        const std::string lines[] = {"KV_PROBE", "init menu " + std::to_string(gInitMenuCount), gStatus,
                                     "help " + helpPage()};
        int y = 10;
        for (const std::string &line : lines) {
            TextOut(hdc, 10, y, line.c_str(), static_cast<int>(line.size()));
            y += 20;
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

int ProbeWinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCmd)
{
    gInstance = instance;
    WNDCLASS wc{};
    wc.lpfnWndProc = MAINWNDPROC;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // Must match the name in menus, just as "PROBEDLG" in command() must match the one in dialogs.
    wc.lpszMenuName = "KV_PROBE";
    wc.lpszClassName = "KV_PROBE";
    if (!RegisterClass(&wc))
        return 1;
    gMainWindow = CreateWindow("KV_PROBE", "KV_PROBE", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300, 0, 0, instance,
                               nullptr);
    if (!gMainWindow)
        return 1;
    ShowWindow(gMainWindow, showCmd);
    // Paints at once instead of waiting for the loop, so the first lines are drawn before the
    // ready file appears.
    UpdateWindow(gMainWindow);
    // Tells a test that runs the probe without the channel that it is up.
    std::ofstream("probe.ready") << "ready\n";

    MSG msg;
    // GetMessage returns zero on the quit message, whose wParam becomes the exit code.
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return static_cast<int>(msg.wParam);
}

} // namespace

int main(int argc, char **argv)
{
    return KvProgramMain(argc, argv, "KV_PROBE", resources, ProbeWinMain);
}
