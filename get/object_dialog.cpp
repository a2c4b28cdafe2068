// The Object Selection dialog (GETOID): agent, community and up to five variables from the
// local database, the "Get" that sends them, the returned values and the log check box.
#include "get/get_tool.h"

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
    gGet.dialog = dialog;
    CheckDlgButton(dialog, IDC_LOG, gGet.logOn ? BST_CHECKED : BST_UNCHECKED);

    switch (gFrame.initialField) {
    case 0: SetFocus(GetDlgItem(dialog, IDC_AGENT)); break;
    case 1: SetFocus(GetDlgItem(dialog, IDC_COMMUNITY)); break;
    case 2: SetFocus(GetDlgItem(dialog, kRowCombo[0])); break;
    default: break;
    }

    FillListFromSection(dialog, kv::database::kEntities, IDC_AGENT, kGetToolName);
    gGet.agentIndex = restoreSelection(dialog, IDC_AGENT, gGet.agentIndex);
    FillListFromSection(dialog, kv::database::kContexts, IDC_COMMUNITY, kGetToolName);
    gGet.communityIndex = restoreSelection(dialog, IDC_COMMUNITY, gGet.communityIndex);

    FillListsFromSection(dialog, kv::database::kMibVariables, kRowCombo, kGetToolName);
    for (int row = 0; row < kRowCount; ++row)
        if (gGet.rowIndex[row] >= 0)
            gGet.rowIndex[row] = restoreSelection(dialog, kRowCombo[row], gGet.rowIndex[row]);
}

// Takes the chosen agent, community and rows (gathered to the front of the request, each
// value still shown beside its own row).
void takeChoices(HWND dialog)
{
    LONG agent = static_cast<LONG>(SendDlgItemMessage(dialog, IDC_AGENT, CB_GETCURSEL, 0, 0));
    if (agent != -1)
        gGet.agentIndex = agent;
    GetDlgItemText(dialog, IDC_AGENT, gGet.agentText, kAgentTextSize);

    LONG community = static_cast<LONG>(SendDlgItemMessage(dialog, IDC_COMMUNITY, CB_GETCURSEL, 0, 0));
    if (community != -1)
        gGet.communityIndex = community;
    GetDlgItemText(dialog, IDC_COMMUNITY, gGet.communityText, kCommunityTextSize);

    TakeChosenRows(dialog, kRowCombo, gGet.rowIndex, gGet.rows);
}

void clearValueFields(HWND dialog)
{
    for (int field : kRowValue) {
        SendDlgItemMessage(dialog, field, EM_SETSEL, 0, MAKELPARAM(0, -1));
        SendDlgItemMessage(dialog, field, WM_CLEAR, 0, 0);
    }
}

BOOL pressGet(HWND dialog)
{
    if (gGet.replyTimer.running())
        return FALSE; // a request is outstanding
    takeChoices(dialog);
    if (gGet.rows.count == 0) {
        MessageBox(0, "No variables chosen", "NOOP", MB_OK);
        return TRUE;
    }
    clearValueFields(dialog);
    SendGetRequest();
    return TRUE;
}

void toggleLog(HWND dialog)
{
    if (!SetResponseLog(!gGet.logOn, dialog)) {
        gGet.logOn = false;
        CheckDlgButton(dialog, IDC_LOG, BST_UNCHECKED);
    }
}

} // namespace

BOOL GETOID(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        initDialog(dialog);
        return FALSE; // keep the focus set above
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            return pressGet(dialog);
        case IDCANCEL:
            // An outstanding request is not cancelled: its reply is still received and logged.
            gGet.dialog = 0;
            EndDialog(dialog, 1);
            return TRUE;
        case IDC_LOG:
            toggleLog(dialog);
            return FALSE;
        default:
            return FALSE;
        }
    case WM_KEYDOWN:
        if (wParam != VK_F1)
            return FALSE;
        ShowHelpSection(dialog, "get#reading");
        return TRUE;
    default:
        return FALSE;
    }
}
