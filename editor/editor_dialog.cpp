// The ENTRYBOX dialog: the entries of one section of the local database in a sorted list, the
// selected entry's name and value, and the OK, Cancel, Delete and Update buttons. A change is
// written at once and closes the dialog, so the next opening lists the section afresh; a change
// the file refuses is said, and the dialog stays open as it was. Before an entry is written,
// what the tools would refuse in it is said (entry_checks.h).
#include "editor/editor_state.h"

#include "common/section_lists.h"
#include "database/local_database.h"
#include "database/user_entry.h"
#include "editor/entry_checks.h"

#include <cstring>
#include <string>

namespace {

LPCSTR currentSection() { return SectionName(gEditor.section); }

bool showsUsers() { return std::strcmp(currentSection(), kv::database::kUsers) == 0; }

// A Users value is shown with its passphrases hidden until the operator goes into the field to
// edit it; the real value is then put there, and the hidden form is never written.
void showEntryValue(HWND dialog)
{
    if (!showsUsers() || gEditor.entryValue[0] == '\0') {
        SetDlgItemText(dialog, IDC_ENTRYVALUE, gEditor.entryValue);
        gEditor.valueHidden = false;
        return;
    }
    SetDlgItemText(dialog, IDC_ENTRYVALUE, kv::database::withPassphrasesHidden(gEditor.entryValue).c_str());
    gEditor.valueHidden = true; // after the change notification of the text just set
}

void revealEntryValue(HWND dialog)
{
    if (!gEditor.valueHidden)
        return;
    SetDlgItemText(dialog, IDC_ENTRYVALUE, gEditor.entryValue);
    gEditor.valueHidden = false;
}

// Shows the entry at the list position in both fields. A position with no entry (nothing
// selected, or past the end of a shorter list) clears both, so that no name of another
// section or an earlier list stays the current entry.
void showEntryAt(HWND dialog, LONG position)
{
    gEditor.entryName[0] = '\0';
    gEditor.entryValue[0] = '\0';
    const LRESULT length = SendDlgItemMessage(dialog, IDC_ENTRYLIST, LB_GETTEXTLEN, static_cast<WPARAM>(position), 0);
    if (position >= 0 && length != LB_ERR && length < kEntryTextSize) {
        SendDlgItemMessage(dialog, IDC_ENTRYLIST, LB_GETTEXT, static_cast<WPARAM>(position),
                           reinterpret_cast<LPARAM>(gEditor.entryName));
        GetPrivateProfileString(currentSection(), gEditor.entryName, "", gEditor.entryValue, kEntryTextSize,
                                kv::database::kFileName);
    }
    SetDlgItemText(dialog, IDC_ENTRYNAME, gEditor.entryName);
    showEntryValue(dialog);
}

void initDialog(HWND dialog)
{
    gEditor.section = SectionOfCommand(gEditor.lastCommand);
    SetWindowText(dialog, currentSection());
    FillListFromSection(dialog, currentSection(), IDC_ENTRYLIST, kEditorName);
    const LONG position = gEditor.listPosition[gEditor.section];
    const LRESULT selected =
        SendDlgItemMessage(dialog, IDC_ENTRYLIST, LB_SETCURSEL, static_cast<WPARAM>(LOWORD(position)), 0);
    showEntryAt(dialog, selected == LB_ERR ? -1 : position);
}

LONG listSelection(HWND dialog)
{
    return static_cast<LONG>(SendDlgItemMessage(dialog, IDC_ENTRYLIST, LB_GETCURSEL, 0, 0));
}

// OK, a double click, and a change that was written: the list's selection is remembered.
void closeKeepingPosition(HWND dialog)
{
    gEditor.listPosition[gEditor.section] = listSelection(dialog);
    EndDialog(dialog, 1);
}

// The file was left as it was; the operator is told, and the dialog stays open.
void sayRefused(HWND dialog, LPCSTR change)
{
    char text[512];
    wsprintf(text,
             "%s - The change was refused and %s is unchanged.\n"
             "The file or its folder may be read-only, or the name cannot be kept in the file "
             "(a name may not start with '[' or ';', hold '=', or begin or end with a blank).",
             change, kv::database::kFileName);
    MessageBox(dialog, text, gEditor.entryName, MB_OK | MB_ICONSTOP);
}

void pressDelete(HWND dialog)
{
    if (gEditor.entryName[0] == '\0') {
        MessageBox(dialog, "No entry to delete!", "Invalid Request", MB_OK | MB_ICONSTOP);
        return;
    }
    if (MessageBox(dialog, "DELETE ENTRY - Are you sure?", gEditor.entryName, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!WritePrivateProfileString(currentSection(), gEditor.entryName, nullptr, kv::database::kFileName)) {
        sayRefused(dialog, "DELETE ENTRY");
        return;
    }
    closeKeepingPosition(dialog);
}

// A value the tools will refuse is said, naming the field and why; Yes writes it all the same,
// No goes back to the dialog.
bool valueWanted(HWND dialog)
{
    const auto problem = EntryValueProblem(currentSection(), gEditor.entryName, gEditor.entryValue);
    if (!problem)
        return true;
    const std::string text = std::string(currentSection()) + " entry \"" + gEditor.entryName + "\": " + *problem +
                             ".\nThe kit's tools will refuse this value.\n\nWrite it anyway?";
    return MessageBox(dialog, text.c_str(), gEditor.entryName, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

void pressUpdate(HWND dialog)
{
    GetDlgItemText(dialog, IDC_ENTRYNAME, gEditor.entryName, kEntryTextSize);
    if (gEditor.entryName[0] == '\0') {
        MessageBox(dialog, "No entry to add/update!", "Invalid Request", MB_OK | MB_ICONSTOP);
        return;
    }
    if (const auto problem = EntryNameProblem(currentSection(), gEditor.entryName)) {
        MessageBox(dialog, problem->c_str(), "Invalid Request", MB_OK | MB_ICONSTOP);
        return;
    }
    if (MessageBox(dialog, "UPDATE FILE - Are you sure?", gEditor.entryName, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // A value still shown with its passphrases hidden is the entry's own, unchanged.
    if (!gEditor.valueHidden)
        GetDlgItemText(dialog, IDC_ENTRYVALUE, gEditor.entryValue, kEntryTextSize);
    if (!valueWanted(dialog))
        return;
    if (!WritePrivateProfileString(currentSection(), gEditor.entryName, gEditor.entryValue, kv::database::kFileName)) {
        sayRefused(dialog, "UPDATE FILE");
        return;
    }
    closeKeepingPosition(dialog);
}

// Going into the value field shows the real value to edit; any change of its text makes the
// text the value.
void valueNotified(HWND dialog, WORD code)
{
    if (code == EN_SETFOCUS)
        revealEntryValue(dialog);
    else if (code == EN_CHANGE)
        gEditor.valueHidden = false;
}

void listNotified(HWND dialog, WORD code)
{
    if (code == LBN_SELCHANGE) {
        gEditor.listPosition[gEditor.section] = listSelection(dialog);
        showEntryAt(dialog, gEditor.listPosition[gEditor.section]);
    } else if (code == LBN_DBLCLK) {
        closeKeepingPosition(dialog);
    }
}

} // namespace

BOOL DOENTRY(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        initDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_ENTRYLIST:
            listNotified(dialog, HIWORD(lParam));
            return TRUE;
        case IDC_ENTRYVALUE:
            valueNotified(dialog, HIWORD(lParam));
            return TRUE;
        case IDOK:
            closeKeepingPosition(dialog);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case IDC_DELETE:
            pressDelete(dialog);
            return TRUE;
        case IDC_UPDATE:
            pressUpdate(dialog);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}
