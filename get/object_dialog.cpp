// The Object Selection dialog (GETOID): agent, community and up to five variables from the
// local database, the "Get" that sends them, the returned values and the log check box.
#include "get/get_tool.h"

#include "common/tool_frame.h"
#include "database/local_database.h"

namespace {

void fillFromSection(HWND dialog, int comboId, LPCSTR section)
{
    SectionList list{};
    KVWSNMPGETSECTION(section, &list);
    for (smiUINT32 i = 0; i < (list.count & 0xFFFF); ++i)
        SendDlgItemMessage(dialog, comboId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(list.names[i]));
}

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

    fillFromSection(dialog, IDC_AGENT, kv::database::kEntities);
    gGet.agentIndex = restoreSelection(dialog, IDC_AGENT, gGet.agentIndex);
    fillFromSection(dialog, IDC_COMMUNITY, kv::database::kContexts);
    gGet.communityIndex = restoreSelection(dialog, IDC_COMMUNITY, gGet.communityIndex);

    // The variables are listed once and added to each of the five rows.
    SectionList variables{};
    KVWSNMPGETSECTION(kv::database::kMibVariables, &variables);
    for (smiUINT32 i = 0; i < (variables.count & 0xFFFF); ++i)
        for (int combo : kRowCombo)
            SendDlgItemMessage(dialog, combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(variables.names[i]));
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
    default:
        return FALSE;
    }
}
