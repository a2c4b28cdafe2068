// The MIB Walk Setup dialog (GETOID): agent, community, starting and ending variable, each in a
// combo box that takes typed text too; its OK makes the walk's handles and identifiers, checks
// that the start lies below the end and starts the walk, then closes.
#include "walk/walk_tool.h"

#include "common/agent_names.h"
#include "common/request_handles.h"
#include "common/section_lists.h"
#include "common/tool_frame.h"
#include "database/local_database.h"
#include "walk/walk_names.h"
#include "walk/walk_range.h"

#include <cstring>

namespace {

constexpr int kIdentifierCombos[] = {IDC_START_OID, IDC_END_OID};

// Selects the remembered position; the combo box answers -1 when it has no such entry, and
// that becomes the remembered position.
LONG restoreSelection(HWND dialog, int comboId, LONG index)
{
    return static_cast<LONG>(SendDlgItemMessage(dialog, comboId, CB_SETCURSEL, LOWORD(index), 0));
}

LONG selection(HWND dialog, int comboId)
{
    return static_cast<LONG>(SendDlgItemMessage(dialog, comboId, CB_GETCURSEL, 0, 0));
}

void initDialog(HWND dialog)
{
    switch (gFrame.initialField) {
    case 0: SetFocus(GetDlgItem(dialog, IDC_AGENT)); break;
    case 1: SetFocus(GetDlgItem(dialog, IDC_COMMUNITY)); break;
    case 2: SetFocus(GetDlgItem(dialog, IDC_START_OID)); break;
    default: break;
    }

    FillListFromSection(dialog, kv::database::kEntities, IDC_AGENT, kWalkToolName);
    gWalk.agentIndex = restoreSelection(dialog, IDC_AGENT, gWalk.agentIndex);
    FillListFromSection(dialog, kv::database::kContexts, IDC_COMMUNITY, kWalkToolName);
    gWalk.communityIndex = restoreSelection(dialog, IDC_COMMUNITY, gWalk.communityIndex);

    // The variables are listed once and added to both identifier boxes.
    FillListsFromSection(dialog, kv::database::kMibVariables, kIdentifierCombos, kWalkToolName);
    gWalk.startIndex = restoreSelection(dialog, IDC_START_OID, gWalk.startIndex);
    gWalk.endIndex = restoreSelection(dialog, IDC_END_OID, gWalk.endIndex);
}

// The agent's entity and the community's context, made anew for this walk.
void makeAddressing(HWND dialog)
{
    if (gWalk.agentEntity)
        SnmpFreeEntity(gWalk.agentEntity);
    gWalk.agentEntity = 0;
    gWalk.agentIndex = selection(dialog, IDC_AGENT);
    GetDlgItemText(dialog, IDC_AGENT, gWalk.agentText, kAgentTextSize);
    gWalk.agentEntity = SnmpStrToEntity(gFrame.session, gWalk.agentText);
    if (gWalk.agentEntity == 0 && !SayAgentNameTooLong(gFrame.mainWindow, gWalk.agentText, kWalkToolName))
        ShowWalkFailure("SnmpStrToEntity", gFrame.session);

    if (gWalk.context)
        SnmpFreeContext(gWalk.context);
    gWalk.context = 0;
    gWalk.communityIndex = selection(dialog, IDC_COMMUNITY);
    GetDlgItemText(dialog, IDC_COMMUNITY, gWalk.communityText, kCommunityTextSize);
    gWalk.contextOctets.len = static_cast<smiUINT32>(std::strlen(gWalk.communityText));
    gWalk.contextOctets.ptr = reinterpret_cast<smiLPBYTE>(gWalk.communityText);
    gWalk.context = SnmpStrToContext(gFrame.session, &gWalk.contextOctets);
    if (gWalk.context == 0)
        ShowWalkFailure("SnmpStrToContext", gFrame.session);
}

// The starting identifier and the first request's binding list, then the ending identifier.
void makeRange(HWND dialog)
{
    gWalk.startIndex = selection(dialog, IDC_START_OID);
    GetDlgItemText(dialog, IDC_START_OID, gWalk.nameText, kNameTextSize);
    ReadWalkBound(gWalk.nameText, kDefaultStartOid, gWalk.previousOid);

    smiVALUE nullValue = NullRequestValue();
    if (gWalk.list && SnmpFreeVbl(gWalk.list) == SNMPAPI_FAILURE)
        ShowReleaseFailure("SnmpFreeVbl", gWalk.list);
    gWalk.list = SnmpCreateVbl(gFrame.session, &gWalk.previousOid, &nullValue);
    if (gWalk.list == 0)
        ShowWalkFailure("SnmpCreateVbl", gFrame.session);

    gWalk.endIndex = selection(dialog, IDC_END_OID);
    GetDlgItemText(dialog, IDC_END_OID, gWalk.nameText, kNameTextSize);
    ReadWalkBound(gWalk.nameText, kDefaultEndOid, gWalk.endOid);
}

BOOL pressOk(HWND dialog)
{
    // The earlier walk ends here: its results and range are replaced, so a reply to its
    // outstanding request (and its time-out) no longer belong to anything, even when the new
    // range is refused below.
    gWalk.timeout.stop();
    gWalk.requestCount = 0;
    ClearResults();
    gWalk.settings = ReadWalkSettings();
    LoadWalkNames(gWalk.settings.names);
    makeAddressing(dialog);
    makeRange(dialog);
    if (!StartBelowEnd(gWalk.previousOid, gWalk.endOid)) {
        // Nothing is sent; what was made stays held and is released at the next OK.
        MessageBeep(0);
        MessageBox(GetFocus(), "Starting OID must be lower\n\rthan Ending OID", "Request Error", MB_OK);
        return FALSE;
    }
    StartWalk();
    EndDialog(dialog, 1);
    ShowStatusLine();
    return TRUE;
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
            return pressOk(dialog);
        case IDCANCEL:
            // The results window and the status line stay hidden until the next Snapshot.
            EndDialog(dialog, 1);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}
