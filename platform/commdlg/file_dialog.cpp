// The dialog both file dialogs are: Qt's file dialog with the kit's meaning of OK and Cancel
// (OK confirms the typed name by the dialog's rules and ends the modal dialog; Cancel, Escape and
// the frame's Close end it with nothing chosen; Qt's own overwrite question is off).
//
// Relative names are taken relative to the folder the dialog shows, which starts as the
// current directory (or lpstrInitialDir). The dialog never changes the process's current
// directory, so relative paths elsewhere in the program keep their meaning. The chosen
// path is returned absolute; when that does not fit the caller's buffer but the name typed
// relative to the current directory does, the relative name is returned instead, and when
// neither fits the dialog says so and stays open rather than failing silently.
#include "platform/commdlg/file_dialog.h"

#include "platform/user/dialog_manager.h"
#include "platform/user/kit_look.h"
#include "platform/user/qt_bridge.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <cstring>

namespace kv::commdlg {

using namespace kv::user;

namespace {

constexpr char kFileDialogClass[] = "KV_SAVEFILE";
constexpr int kHelpButton = 1038;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;

DWORD g_lastError = 0;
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

// A filter pair as the file dialog lists it: "Kovrane Log (*.log)". Patterns are separated by
// ';' in the pair and by blanks here; "*.*" means every file, names without a dot included.
QString nameFilter(const std::string &description, const std::string &patterns) {
    QStringList list = toQt(patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString &pattern : list) {
        pattern = pattern.trimmed();
        if (pattern == QLatin1String("*.*"))
            pattern = QStringLiteral("*");
    }
    return toQt(description) + QStringLiteral(" (") + list.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// A name that starts with `~` (alone or before a slash) starts in the home folder.
QString withHomeExpanded(const QString &name) {
    if (name == QLatin1String("~") || name.startsWith(QLatin1String("~/")))
        return QDir::homePath() + name.mid(1);
    return name;
}

bool hasWildcard(const QString &name) { return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?')); }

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

} // namespace

KitFileDialog::KitFileDialog(OPENFILENAME &ofn, bool opening) : ofn_(ofn), opening_(opening) {
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(opening ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Qt's ExistingFile mode rewrites a typed path to the name of an entry of the folder shown;
    // the open dialog checks the file's existence itself (confirmChosen).
    setFileMode(QFileDialog::AnyFile);
    setViewMode(QFileDialog::Detail);
}

QLineEdit *KitFileDialog::nameEdit() const { return findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); }

QDialogButtonBox *KitFileDialog::buttons() const { return findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")); }

void KitFileDialog::refuse(const std::string &text) {
    MessageBox(hwnd_, text.c_str(), opening_ ? "Open" : "Save As", MB_OK | MB_ICONEXCLAMATION);
    if (QLineEdit *edit = nameEdit())
        edit->setFocus();
}

void KitFileDialog::confirm() {
    QLineEdit *edit = nameEdit();
    const QString typed = edit ? edit->text().trimmed() : QString();
    if (typed.isEmpty()) {
        MessageBeep(0);
        return;
    }
    if (hasWildcard(typed)) {
        // A pattern typed as the name filters the list.
        QString folder = QFileInfo(typed).path();
        QString pattern = QFileInfo(typed).fileName();
        if (typed.contains(QLatin1Char('/'))) {
            QDir target(directory().absoluteFilePath(withHomeExpanded(folder)));
            if (!target.exists())
                return refuse(fromQt(typed) + "\nThe folder does not exist.\nCheck the name and try again.");
            setDirectory(target);
        }
        QStringList filters = nameFilters();
        QString filter = nameFilter(fromQt(pattern), fromQt(pattern));
        if (!filters.contains(filter))
            setNameFilters(filters << filter);
        selectNameFilter(filter);
        edit->clear();
        return;
    }
    QFileInfo chosen(directory().absoluteFilePath(withHomeExpanded(typed)));
    if (chosen.isDir()) {
        setDirectory(chosen.absoluteFilePath());
        edit->clear();
        return;
    }
    confirmChosen(typed, chosen.absoluteFilePath());
}

void KitFileDialog::choose(const QString &typed, const QString &path, const std::string &relative) {
    bool relativeUsable = !typed.startsWith(QLatin1Char('/')) && !typed.startsWith(QLatin1Char('~')) &&
                          directory().absolutePath() == QDir::currentPath();
    if (!copyResult(ofn_, fromQt(path)) && !(relativeUsable && copyResult(ofn_, relative)))
        return refuse(fromQt(QDir::toNativeSeparators(path)) + "\nThe path is too long for the program.\nChoose a shorter one.");
    const qsizetype type = nameFilters().indexOf(selectedNameFilter());
    if (type >= 0 && type < static_cast<qsizetype>(parseFilter(ofn_.lpstrFilter).size() / 2))
        ofn_.nFilterIndex = static_cast<DWORD>(type + 1);
    EndDialog(hwnd_, 1);
}

KitFileDialog *fileDialogOf(HWND hwnd) {
    Window *w = findWindow(hwnd);
    return w && w->kind == kv::inspect::WindowKind::FileDialog ? dynamic_cast<KitFileDialog *>(w->widget.data())
                                                                : nullptr;
}

namespace {

// The dialog's window procedure: its keys and its system menu's Close as in every dialog, and
// the Help button.
LRESULT fileDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    KitFileDialog *dialog = fileDialogOf(hwnd);
    if (!dialog)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_CLOSE:
        EndDialog(hwnd, 0);
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            dialog->confirm();
            return 0;
        case IDCANCEL:
            EndDialog(hwnd, 0);
            return 0;
        case kHelpButton:
            WinHelp(hwnd, "KV_WSNMP.HLP", HELP_CONTENTS, 0);
            return 0;
        default:
            return 0;
        }
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// The Help button is a button of the dialog's own (id 1038), so that a click on it reaches
// the dialog's procedure; it stands in the file dialog's row of buttons.
void addHelpButton(HWND hwnd, KitFileDialog &dialog) {
    HWND help = CreateWindow("Button", "&Help", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, hwnd,
                             static_cast<HMENU>(kHelpButton), 0, nullptr);
    auto *button = qobject_cast<QPushButton *>(widgetOf(help));
    if (QDialogButtonBox *box = dialog.buttons(); box && button)
        box->addButton(button, QDialogButtonBox::HelpRole);
}

} // namespace

BOOL runFileDialog(OPENFILENAME *ofn, KitFileDialog *dialog, const char *defaultTitle) {
    g_lastError = 0;
    if (!ofn || (ofn->hwndOwner && !IsWindow(ofn->hwndOwner))) {
        delete dialog;
        g_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    HWND previousFocus = GetFocus();
    dialog->setFont(kitFont());
    dialog->setWindowTitle(toQt(ofn->lpstrTitle ? ofn->lpstrTitle : defaultTitle));
    std::vector<std::string> filter = parseFilter(ofn->lpstrFilter);
    QStringList filters;
    for (std::size_t i = 0; i + 1 < filter.size(); i += 2)
        filters << nameFilter(filter[i], filter[i + 1]);
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
        int first = ofn->nFilterIndex > 0 ? static_cast<int>(ofn->nFilterIndex) - 1 : 0;
        dialog->selectNameFilter(filters.value(first, filters.first()));
    }
    QString folder = QDir::currentPath();
    if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir && QDir(toQt(ofn->lpstrInitialDir)).exists())
        folder = QDir(toQt(ofn->lpstrInitialDir)).absolutePath();
    dialog->setDirectory(folder);
    if (ofn->lpstrFile && ofn->nMaxFile > 0 && *ofn->lpstrFile)
        dialog->selectFile(toQt(std::string(ofn->lpstrFile, ::strnlen(ofn->lpstrFile, ofn->nMaxFile))));
    dialog->move(ownerOrigin(ofn->hwndOwner) + QPoint(24, 24));

    HWND hwnd = adoptWidget(dialog, kFileDialogClass, ofn->hwndOwner, fileDialogProc);
    if (!hwnd) {
        delete dialog;
        g_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    dialog->setHandle(hwnd);
    Window *w = findWindow(hwnd);
    w->kind = kv::inspect::WindowKind::FileDialog;
    auto info = std::make_unique<kv::inspect::FileDialogInfo>();
    info->filter = filter;
    info->defext = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    info->overwritePrompt = (ofn->Flags & OFN_OVERWRITEPROMPT) != 0;
    info->opening = dialog->opening();
    w->fileDialog = std::move(info);
    if (ofn->Flags & OFN_SHOWHELP)
        addHelpButton(hwnd, *dialog);
    if (QLineEdit *edit = dialog->nameEdit())
        edit->setFocus();
    int result = runDialog(hwnd, ofn->hwndOwner, previousFocus);
    return result == 1 ? TRUE : FALSE;
}

DWORD lastError() { return g_lastError; }

} // namespace kv::commdlg

DWORD CommDlgExtendedError() { return kv::commdlg::lastError(); }

namespace kv::inspect {

bool enterFileName(HWND fileDialog, const std::string &path) {
    kv::commdlg::KitFileDialog *dialog = kv::commdlg::fileDialogOf(fileDialog);
    QLineEdit *edit = dialog ? dialog->nameEdit() : nullptr;
    if (!edit || !dialog->isEnabled() || dialog->isHidden())
        return false;
    {
        // Qt's completion would pick an entry of the folder shown for the text and put that
        // entry's name in its place; the name entered is the one confirmed.
        const QSignalBlocker quiet(edit);
        edit->setText(kv::user::toQt(path));
    }
    dialog->confirm();
    return true;
}

bool cancelFile(HWND fileDialog) {
    kv::commdlg::KitFileDialog *dialog = kv::commdlg::fileDialogOf(fileDialog);
    if (!dialog || !dialog->isEnabled() || dialog->isHidden())
        return false;
    EndDialog(fileDialog, 0);
    return true;
}

} // namespace kv::inspect
