// The Object Selection dialog (GETOID) of the set tool: agent, community and up to five
// variables from the local database with the values typed for them, the "Set" that sends
// them, and the value fields painted green while they take input and red once a reply shows.
#include "set/set_tool.h"

#include "common/section_lists.h"
#include "common/tool_frame.h"
#include "database/local_database.h"

namespace {

// Selects the remembered position; the combo box answers -1 when it has no such entry, and
// that becomes the remembered position.
LONG restoreSelection(HWND dialog, int comboId, LONG index)
{
    return static_cast<LONG>(SendDlgItemMessage(dialog, comboId, CB_SETCURSEL, LOWORD(index), 0));
}

void initDialog(HWND dialog)
{
    switch (gFrame.initialField) {
    case 0: SetFocus(GetDlgItem(dialog, IDC_AGENT)); break;
    case 1: SetFocus(GetDlgItem(dialog, IDC_COMMUNITY)); break;
    case 2: SetFocus(GetDlgItem(dialog, kRowCombo[0])); break;
    default: break;
    }

    FillListFromSection(dialog, kv::database::kEntities, IDC_AGENT, kSetToolName);
    gSet.agentIndex = restoreSelection(dialog, IDC_AGENT, gSet.agentIndex);
    FillListFromSection(dialog, kv::database::kContexts, IDC_COMMUNITY, kSetToolName);
    gSet.communityIndex = restoreSelection(dialog, IDC_COMMUNITY, gSet.communityIndex);
    // The variables go to each of the five rows; no row is selected.
    FillListsFromSection(dialog, kv::database::kMibVariables, kRowCombo, kSetToolName);

    // Reopened while a request is still outstanding: this dialog's button shows the wait.
    gSet.setButton = GetDlgItem(dialog, IDOK);
    if (gSet.replyTimer.running())
        SendMessage(gSet.setButton, BM_SETSTATE, TRUE, 0);
}

// Takes the chosen agent, community and rows with their value texts. A row counts only when
// its combo box has a selected list entry, even if text was typed into it. Chosen rows are the
// request's bindings in row order; an empty row between chosen ones is simply left out.
void takeChoices(HWND dialog)
{
    LONG agent = static_cast<LONG>(SendDlgItemMessage(dialog, IDC_AGENT, CB_GETCURSEL, 0, 0));
    if (agent != -1)
        gSet.agentIndex = agent;
    GetDlgItemText(dialog, IDC_AGENT, gSet.agentText, kAgentTextSize);

    LONG community = static_cast<LONG>(SendDlgItemMessage(dialog, IDC_COMMUNITY, CB_GETCURSEL, 0, 0));
    if (community != -1)
        gSet.communityIndex = community;
    GetDlgItemText(dialog, IDC_COMMUNITY, gSet.communityText, kCommunityTextSize);

    gSet.chosenRowCount = 0;
    for (int row = 0; row < kRowCount; ++row) {
        if (SendDlgItemMessage(dialog, kRowCombo[row], CB_GETCURSEL, 0, 0) == CB_ERR)
            continue;
        GetDlgItemText(dialog, kRowCombo[row], gSet.rowName[row], kRowTextSize);
        GetDlgItemText(dialog, kRowValue[row], gSet.valueText[row], kRowTextSize);
        gSet.chosenRow[gSet.chosenRowCount++] = row;
    }
}

BOOL pressSet(HWND dialog)
{
    if (gSet.replyTimer.running())
        return FALSE; // a request is outstanding
    SetReplyColours(dialog, false);
    takeChoices(dialog);
    if (gSet.chosenRowCount == 0) {
        MessageBox(dialog, "No variables chosen", "NOOP", MB_OK);
        return TRUE;
    }
    // The button shows pushed until the reply, the time-out or a failed send.
    SendMessage(gSet.setButton, BM_SETSTATE, TRUE, 0);
    gSet.requestDialog = dialog;
    if (SendSetRequest() == 0) {
        SetReplyColours(dialog, false);
        EndReplyWait();
    }
    return TRUE;
}

// Input green, a reply red, on the light grey of the dialog.
BOOL paintEdit(HDC hdc)
{
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, gSet.replyColours ? RGB(255, 0, 0) : RGB(0, 255, 0));
    return static_cast<BOOL>(GetStockObject(LTGRAY_BRUSH));
}

} // namespace

void SetReplyColours(HWND dialog, bool reply)
{
    gSet.replyColours = reply;
    // Every value field repaints in the new colour at once.
    for (int field : kRowValue)
        InvalidateRect(GetDlgItem(dialog, field), nullptr, TRUE);
}

BOOL GETOID(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        initDialog(dialog);
        return FALSE; // keep the focus set above
    case WM_CTLCOLOR:
        if (HIWORD(lParam) != CTLCOLOR_EDIT)
            return FALSE;
        return paintEdit(static_cast<HDC>(wParam));
    case WM_COMMAND:
        // Any edit field that takes the focus takes input again.
        if (HIWORD(lParam) == EN_SETFOCUS)
            SetReplyColours(dialog, false);
        switch (LOWORD(wParam)) {
        case IDOK:
            return pressSet(dialog);
        case IDCANCEL:
            // An outstanding request is not cancelled: its reply is still taken off the session.
            SetReplyColours(dialog, false);
            gSet.setButton = 0;
            gSet.requestDialog = 0;
            EndDialog(dialog, 1);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_KEYDOWN:
        if (wParam != VK_F1)
            return FALSE;
        ShowHelpSection(dialog, "set#writing");
        return TRUE;
    default:
        return FALSE;
    }
}
