// The import of a MIB module from the editor. The module is loaded before its dialog opens; a
// module that does not load is said in a box and nothing is written. Add writes the picked
// objects (scalars at .0, columns at the typed instance), the enterprise nodes when asked, and
// remembers the module with its names; an entry already there is left as it is and said.
#include "editor/mib_import.h"

#include "common/tool_frame.h"
#include "editor/editor_state.h"
#include "mib/module_import.h"

#include <cstring>
#include <string>

namespace {

using namespace kv::mib;

constexpr char kImportTitle[] = "Import MIB Module";
constexpr char kModuleFilter[] = "MIB Modules\0*.txt;*.mib;*.my\0All Files\0*.*\0";
constexpr int kPathSize = 4096;
constexpr int kInstanceSize = 128;
// At most this many of libsmi's messages are shown in the refusal box; the rest are counted.
constexpr std::size_t kShownErrors = 8;

// The module of the dialog that is open.
const LoadedModule *gModule = nullptr;

// "memTotalReal  1.3.6.1.4.1.2021.4.5  Integer32  read-only  scalar": one object a line, its
// kind last so that scalars, columns and notifications are told apart.
std::string objectLine(const MibObject &object)
{
    std::string line = object.descriptor + "  " + object.oid;
    if (object.kind != ObjectKind::Notification)
        line += "  " + object.syntax + "  " + object.access;
    return line + "  " + kindName(object.kind);
}

std::string enterprisesText(const ModuleContents &contents)
{
    std::string text = "Add to Enterprises:";
    for (std::size_t i = 0; i < contents.enterprises.size(); ++i)
        text += (i ? ", " : " ") + std::to_string(contents.enterprises[i].number) + "=" +
                contents.enterprises[i].descriptor;
    return text;
}

void addResult(HWND dialog, const std::string &line)
{
    const LRESULT at = SendDlgItemMessage(dialog, IDC_MIB_RESULTS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    SendDlgItemMessage(dialog, IDC_MIB_RESULTS, LB_SETTOPINDEX, static_cast<WPARAM>(at), 0);
}

void sayChange(HWND dialog, const EntryChange &change)
{
    if (change.added)
        addResult(dialog, "added " + change.name + "=" + change.value);
    else
        addResult(dialog, "kept " + change.name + ": already in [" + change.section + "]");
}

void initDialog(HWND dialog)
{
    const ModuleContents &contents = gModule->contents;
    SetWindowText(dialog, (std::string(kImportTitle) + " - " + contents.moduleName).c_str());
    for (const MibObject &object : contents.objects)
        SendDlgItemMessage(dialog, IDC_MIB_OBJECTS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(objectLine(object).c_str()));
    SetDlgItemText(dialog, IDC_MIB_INSTANCE, "1");
    if (contents.enterprises.empty()) {
        ShowWindow(GetDlgItem(dialog, IDC_MIB_ENTERPRISE), SW_HIDE);
    } else {
        SetDlgItemText(dialog, IDC_MIB_ENTERPRISE, enterprisesText(contents).c_str());
        CheckDlgButton(dialog, IDC_MIB_ENTERPRISE, BST_CHECKED);
    }
    for (const std::string &warning : gModule->warnings)
        addResult(dialog, "warning: " + warning);
}

void pressAdd(HWND dialog)
{
    const ModuleContents &contents = gModule->contents;
    char instance[kInstanceSize] = {};
    GetDlgItemText(dialog, IDC_MIB_INSTANCE, instance, sizeof instance);
    const std::string trimmed = [&] {
        std::string text = instance;
        const std::size_t first = text.find_first_not_of(' ');
        const std::size_t last = text.find_last_not_of(' ');
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }();
    std::vector<const MibObject *> picked;
    for (std::size_t i = 0; i < contents.objects.size(); ++i)
        if (SendDlgItemMessage(dialog, IDC_MIB_OBJECTS, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
            picked.push_back(&contents.objects[i]);
    const bool withEnterprises = !contents.enterprises.empty() && IsDlgButtonChecked(dialog, IDC_MIB_ENTERPRISE);
    if (picked.empty() && !withEnterprises) {
        MessageBox(dialog, "Pick the objects to add first.", kImportTitle, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    for (const MibObject *object : picked)
        if (object->kind == ObjectKind::Column && isVariable(*object) && !isInstance(trimmed)) {
            MessageBox(dialog, "The instance of table columns must be dotted numbers, such as 1 or 2.10.", kImportTitle,
                       MB_OK | MB_ICONEXCLAMATION);
            SetFocus(GetDlgItem(dialog, IDC_MIB_INSTANCE));
            return;
        }

    // What is left is said at once; what is added is written in one go and then said.
    std::vector<EntryChange> changes;
    for (const MibObject *object : picked) {
        if (object->kind == ObjectKind::Notification)
            addResult(dialog, "left " + object->descriptor + ": a notification, not a variable");
        else if (!isVariable(*object))
            addResult(dialog, "left " + object->descriptor + ": " + object->access + ", it cannot be read");
        else
            changes.push_back(planVariable(*object, trimmed));
    }
    if (withEnterprises)
        for (const EnterpriseNode &node : contents.enterprises)
            changes.push_back(planEnterprise(node));
    if (!writeImport(contents, changes)) {
        MessageBox(dialog, "The local database or KV_MIBNAMES.TXT could not be written; nothing was added.",
                   kImportTitle, MB_OK | MB_ICONSTOP);
        return;
    }
    for (const EntryChange &change : changes)
        sayChange(dialog, change);
    if (withEnterprises)
        CheckDlgButton(dialog, IDC_MIB_ENTERPRISE, BST_UNCHECKED);
    SendDlgItemMessage(dialog, IDC_MIB_OBJECTS, LB_SETSEL, FALSE, -1);
}

std::string refusalText(const LoadedModule &module)
{
    std::string text = "The module was not imported:\n";
    for (std::size_t i = 0; i < module.errors.size() && i < kShownErrors; ++i)
        text += "\n" + module.errors[i];
    if (module.errors.size() > kShownErrors)
        text += "\n... and " + std::to_string(module.errors.size() - kShownErrors) + " more";
    return text + "\n\nThe local database is unchanged.";
}

} // namespace

void ImportMibModule(HWND owner)
{
    char path[kPathSize] = {};
    OPENFILENAME ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kModuleFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrTitle = kImportTitle;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileName(&ofn))
        return;

    const LoadedModule module = loadModuleForImport(path);
    if (module.refused) {
        MessageBox(owner, refusalText(module).c_str(), kImportTitle, MB_OK | MB_ICONSTOP);
        return;
    }
    gModule = &module;
    DialogBox(gFrame.instance, "MIBIMPORT", owner, MIBIMPORT);
    gModule = nullptr;
}

BOOL MIBIMPORT(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        initDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_MIB_ADD:
            pressAdd(dialog);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}
