// The save-file dialog: a modal dialog of kind FileDialog with the file-name field, the
// files of the current folder that match the chosen filter, the filter list, and OK, Cancel
// and (OFN_SHOWHELP) Help. On OK the default extension is added to a name without one, and
// with OFN_OVERWRITEPROMPT an existing file is confirmed in a Yes/No box owned by the dialog.
//
// Relative names are taken relative to the folder the dialog shows, which starts as the
// current directory (or lpstrInitialDir). The dialog never changes the process's current
// directory, so relative paths elsewhere in the program keep their meaning. The chosen
// path is returned absolute; when that does not fit the caller's buffer but the name typed
// relative to the current directory does, the relative name is returned instead, and when
// neither fits the dialog says so and stays open rather than failing silently.
#include "platform/windows.h"

#include "platform/user/controls.h"
#include "platform/user/dialog_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

#include <cstring>
#include <map>

namespace {

using namespace kv::user;

constexpr int kNameLabel = 1090;
constexpr int kNameEdit = 1152;
constexpr int kFileList = 1120;
constexpr int kFolderLabel = 1089;
constexpr int kFolderText = 1088;
constexpr int kTypeLabel = 1091;
constexpr int kTypeCombo = 1136;
constexpr int kHelpButton = 1038;

constexpr DWORD CDERR_INITIALIZATION = 0x0002;

DWORD g_lastError = 0;

struct SaveDialog {
    OPENFILENAME *ofn = nullptr;
    QDir folder;
    std::vector<std::string> descriptions;
    std::vector<QStringList> patterns;
};

std::map<HWND, SaveDialog> &openDialogs() {
    static std::map<HWND, SaveDialog> table;
    return table;
}

std::vector<std::string> parseFilter(LPCSTR filter) {
    std::vector<std::string> texts;
    if (!filter)
        return texts;
    for (const char *p = filter; *p; p += std::strlen(p) + 1)
        texts.emplace_back(p);
    if (texts.size() % 2)
        texts.pop_back(); // a description without its pattern
    return texts;
}

std::string dialogText(HWND dialog, int id) {
    char buffer[1024];
    GetDlgItemText(dialog, id, buffer, sizeof buffer);
    return buffer;
}

void fillFileList(HWND dialog, SaveDialog &state) {
    SendDlgItemMessage(dialog, kFileList, LB_RESETCONTENT, 0, 0);
    int chosen = static_cast<int>(SendDlgItemMessage(dialog, kTypeCombo, CB_GETCURSEL, 0, 0));
    QStringList patterns = chosen >= 0 && chosen < static_cast<int>(state.patterns.size())
                               ? state.patterns[static_cast<std::size_t>(chosen)]
                               : QStringList{QStringLiteral("*")};
    const QStringList files = state.folder.entryList(patterns, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString &file : files) {
        std::string name = fromQt(file);
        SendDlgItemMessage(dialog, kFileList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    std::string folder = fromQt(QDir::toNativeSeparators(state.folder.absolutePath()));
    SetDlgItemText(dialog, kFolderText, folder.c_str());
}

std::size_t filterPairs(const OPENFILENAME &ofn) { return parseFilter(ofn.lpstrFilter).size() / 2; }

bool hasWildcard(const std::string &name) { return name.find_first_of("*?") != std::string::npos; }

std::string trimmed(const std::string &text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool copyResult(OPENFILENAME &ofn, const std::string &path) {
    if (!ofn.lpstrFile || path.size() + 1 > ofn.nMaxFile)
        return false;
    std::memcpy(ofn.lpstrFile, path.c_str(), path.size() + 1);
    std::size_t slash = path.find_last_of('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    ofn.nFileOffset = static_cast<WORD>(nameStart);
    std::size_t dot = path.find_last_of('.');
    ofn.nFileExtension = static_cast<WORD>(dot != std::string::npos && dot > nameStart ? dot + 1 : 0);
    if (ofn.lpstrFileTitle && ofn.nMaxFileTitle > 0) {
        std::string title = path.substr(nameStart);
        std::size_t n = std::min<std::size_t>(title.size(), ofn.nMaxFileTitle - 1);
        std::memcpy(ofn.lpstrFileTitle, title.data(), n);
        ofn.lpstrFileTitle[n] = '\0';
    }
    return true;
}

void refuse(HWND dialog, const std::string &text) {
    MessageBox(dialog, text.c_str(), "Save As", MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, kNameEdit));
}

void confirm(HWND dialog, SaveDialog &state) {
    OPENFILENAME &ofn = *state.ofn;
    std::string typed = trimmed(dialogText(dialog, kNameEdit));
    if (typed.empty()) {
        MessageBeep(0);
        SetFocus(GetDlgItem(dialog, kNameEdit));
        return;
    }
    if (hasWildcard(typed)) {
        // A pattern typed as the name filters the list, as on the original.
        std::size_t slash = typed.find_last_of('/');
        if (slash != std::string::npos) {
            QDir folder(state.folder.absoluteFilePath(toQt(typed.substr(0, slash + 1))));
            if (!folder.exists())
                return refuse(dialog, typed + "\nThe folder does not exist.\nCheck the name and try again.");
            state.folder = folder;
        }
        QStringList patterns = toQt(typed.substr(slash == std::string::npos ? 0 : slash + 1)).split(QLatin1Char(';'));
        state.patterns.push_back(patterns);
        state.descriptions.push_back(typed);
        SendDlgItemMessage(dialog, kTypeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(typed.c_str()));
        SendDlgItemMessage(dialog, kTypeCombo, CB_SETCURSEL, state.patterns.size() - 1, 0);
        fillFileList(dialog, state);
        return;
    }
    QFileInfo chosen(state.folder.absoluteFilePath(toQt(typed)));
    if (chosen.isDir()) {
        state.folder = QDir(chosen.absoluteFilePath());
        SetDlgItemText(dialog, kNameEdit, "");
        fillFileList(dialog, state);
        return;
    }
    QString path = chosen.absoluteFilePath();
    std::string relative = typed;
    if (!chosen.fileName().contains(QLatin1Char('.')) && ofn.lpstrDefExt && *ofn.lpstrDefExt) {
        path += QLatin1Char('.') + toQt(ofn.lpstrDefExt);
        relative += std::string(".") + ofn.lpstrDefExt;
    }
    QFileInfo target(path);
    std::string shown = fromQt(QDir::toNativeSeparators(path));
    if (!target.absoluteDir().exists())
        return refuse(dialog, shown + "\nThe folder does not exist.\nCheck the name and try again.");
    if (target.isDir())
        return refuse(dialog, shown + "\nis a folder, not a file.\nType a file name.");
    if ((ofn.Flags & OFN_OVERWRITEPROMPT) && target.exists()) {
        std::string question = shown + " already exists.\nDo you want to replace it?";
        if (MessageBox(dialog, question.c_str(), "Save As", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
            SetFocus(GetDlgItem(dialog, kNameEdit));
            return;
        }
    }
    bool relativeUsable = !typed.starts_with('/') && state.folder.absolutePath() == QDir::currentPath();
    if (!copyResult(ofn, fromQt(path)) && !(relativeUsable && copyResult(ofn, relative)))
        return refuse(dialog, shown + "\nThe path is too long for the program.\nChoose a shorter one.");
    LRESULT type = SendDlgItemMessage(dialog, kTypeCombo, CB_GETCURSEL, 0, 0);
    if (type >= 0 && type < static_cast<LRESULT>(filterPairs(ofn)))
        ofn.nFilterIndex = static_cast<DWORD>(type + 1);
    EndDialog(dialog, 1);
}

BOOL saveDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto it = openDialogs().find(dialog);
    if (it == openDialogs().end() || msg != WM_COMMAND)
        return FALSE;
    SaveDialog &state = it->second;
    WORD id = LOWORD(wParam);
    WORD code = HIWORD(lParam);
    switch (id) {
    case IDOK:
        confirm(dialog, state);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, 0);
        return TRUE;
    case kHelpButton:
        WinHelp(dialog, "KV_WSNMP.HLP", HELP_CONTENTS, 0);
        return TRUE;
    case kTypeCombo:
        if (code == CBN_SELCHANGE)
            fillFileList(dialog, state);
        return TRUE;
    case kFileList:
        if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
            int index = static_cast<int>(SendDlgItemMessage(dialog, kFileList, LB_GETCURSEL, 0, 0));
            char name[512];
            if (index >= 0 && SendDlgItemMessage(dialog, kFileList, LB_GETTEXTLEN, index, 0) < static_cast<LRESULT>(sizeof name)) {
                SendDlgItemMessage(dialog, kFileList, LB_GETTEXT, index, reinterpret_cast<LPARAM>(name));
                SetDlgItemText(dialog, kNameEdit, name);
                if (code == LBN_DBLCLK)
                    confirm(dialog, state);
            }
        }
        return TRUE;
    default:
        return FALSE;
    }
}

struct Item {
    const char *className;
    int id;
    const char *text;
    DWORD style;
    int x, y, cx, cy;
};

} // namespace

BOOL GetSaveFileName(OPENFILENAME *ofn) {
    g_lastError = 0;
    if (!ofn || (ofn->hwndOwner && !IsWindow(ofn->hwndOwner))) {
        g_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    HWND previousFocus = GetFocus();
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    BaseUnits base = baseUnits(font);
    QPoint position = ownerOrigin(ofn->hwndOwner) + QPoint(dialogToPixelsX(20, base), dialogToPixelsY(20, base));
    QSize size(dialogToPixelsX(266, base), dialogToPixelsY(136, base));
    std::string title = ofn->lpstrTitle ? ofn->lpstrTitle : "Save As";
    HWND dialog = createDialogWindow(kv::inspect::WindowKind::FileDialog, ofn->hwndOwner, title,
                                     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, position, size, font,
                                     saveDialogProc, 0);
    if (!dialog) {
        g_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    SaveDialog &state = openDialogs()[dialog];
    state.ofn = ofn;
    state.folder = QDir::current();
    if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir && QDir(toQt(ofn->lpstrInitialDir)).exists())
        state.folder = QDir(toQt(ofn->lpstrInitialDir));
    std::vector<std::string> filter = parseFilter(ofn->lpstrFilter);
    for (std::size_t i = 0; i + 1 < filter.size(); i += 2) {
        state.descriptions.push_back(filter[i]);
        state.patterns.push_back(toQt(filter[i + 1]).split(QLatin1Char(';')));
    }
    auto info = std::make_unique<kv::inspect::FileDialogInfo>();
    info->filter = filter;
    info->defext = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    info->overwritePrompt = (ofn->Flags & OFN_OVERWRITEPROMPT) != 0;
    findWindow(dialog)->fileDialog = std::move(info);

    const DWORD tab = WS_TABSTOP;
    std::vector<Item> items = {
        {"Static", kNameLabel, "File &Name:", SS_LEFT, 6, 6, 90, 9},
        {"Edit", kNameEdit, "", WS_BORDER | ES_AUTOHSCROLL | tab, 6, 16, 90, 12},
        {"ListBox", kFileList, "", LBS_NOTIFY | LBS_SORT | WS_BORDER | WS_VSCROLL | tab, 6, 32, 90, 68},
        {"Static", kFolderLabel, "Folder:", SS_LEFT, 104, 6, 96, 9},
        {"Static", kFolderText, "", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 104, 16, 96, 20},
        {"Static", kTypeLabel, "Save File as &Type:", SS_LEFT, 6, 104, 90, 9},
        {"ComboBox", kTypeCombo, "", CBS_DROPDOWNLIST | WS_VSCROLL | tab, 6, 114, 90, 60},
        {"Button", IDOK, "OK", BS_DEFPUSHBUTTON | tab, 208, 6, 50, 14},
        {"Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | tab, 208, 24, 50, 14},
    };
    if (ofn->Flags & OFN_SHOWHELP)
        items.push_back({"Button", kHelpButton, "&Help", BS_PUSHBUTTON | tab, 208, 46, 50, 14});
    for (const Item &item : items)
        CreateWindow(item.className, item.text, item.style | WS_CHILD | WS_VISIBLE, dialogToPixelsX(item.x, base),
                     dialogToPixelsY(item.y, base), dialogToPixelsX(item.cx, base), dialogToPixelsY(item.cy, base),
                     dialog, static_cast<HMENU>(item.id), 0, nullptr);
    for (const std::string &description : state.descriptions)
        SendDlgItemMessage(dialog, kTypeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(description.c_str()));
    int first = ofn->nFilterIndex > 0 ? static_cast<int>(ofn->nFilterIndex) - 1 : 0;
    SendDlgItemMessage(dialog, kTypeCombo, CB_SETCURSEL, first, 0);
    if (ofn->lpstrFile && ofn->nMaxFile > 0 && *ofn->lpstrFile) {
        std::string initial(ofn->lpstrFile, ::strnlen(ofn->lpstrFile, ofn->nMaxFile));
        SetDlgItemText(dialog, kNameEdit, initial.c_str());
    }
    fillFileList(dialog, state);
    SetFocus(GetDlgItem(dialog, kNameEdit));
    int result = runDialog(dialog, ofn->hwndOwner, previousFocus);
    openDialogs().erase(dialog);
    return result == 1 ? TRUE : FALSE;
}

DWORD CommDlgExtendedError() { return g_lastError; }

namespace kv::inspect {

bool saveFile(HWND fileDialog, const std::string &path) {
    if (kindOf(fileDialog) != WindowKind::FileDialog)
        return false;
    if (!typeText(GetDlgItem(fileDialog, kNameEdit), path))
        return false;
    return clickButton(GetDlgItem(fileDialog, IDOK));
}

bool cancelFile(HWND fileDialog) {
    if (kindOf(fileDialog) != WindowKind::FileDialog)
        return false;
    return clickButton(GetDlgItem(fileDialog, IDCANCEL));
}

} // namespace kv::inspect
