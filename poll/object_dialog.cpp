// The Object Selection dialog (GETOID): agent, community and up to five variables from the
// local database, the frequency, Start/Stop and Cancel, the values of the latest reply and the
// "Polls:" and "Replies:" counters. While polling, what is polled cannot be changed.
#include "poll/poll_tool.h"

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
    gPoll.dialog = dialog;

    switch (gFrame.initialField) {
    case 0: SetFocus(GetDlgItem(dialog, IDC_AGENT)); break;
    case 1: SetFocus(GetDlgItem(dialog, IDC_COMMUNITY)); break;
    case 2: SetFocus(GetDlgItem(dialog, kRowCombo[0])); break;
    default: break;
    }

    FillListFromSection(dialog, kv::database::kEntities, IDC_AGENT, kPollToolName);
    gPoll.agentIndex = restoreSelection(dialog, IDC_AGENT, gPoll.agentIndex);
    GetDlgItemText(dialog, IDC_AGENT, gPoll.agentText, kAgentTextSize);
    FillListFromSection(dialog, kv::database::kContexts, IDC_COMMUNITY, kPollToolName);
    gPoll.communityIndex = restoreSelection(dialog, IDC_COMMUNITY, gPoll.communityIndex);

    FillListsFromSection(dialog, kv::database::kMibVariables, kRowCombo, kPollToolName);
    for (int row = 0; row < kRowCount; ++row)
        if (gPoll.rowIndex[row] >= 0)
            gPoll.rowIndex[row] = restoreSelection(dialog, kRowCombo[row], gPoll.rowIndex[row]);

    char seconds[8];
    wsprintf(seconds, "%u", static_cast<unsigned>(gPoll.periodMs / 1000));
    SetDlgItemText(dialog, IDC_FREQUENCY, seconds);
    // The counters themselves are reset when a run is prepared.
    SetDlgItemText(dialog, IDC_POLLS, "0");
    SetDlgItemText(dialog, IDC_REPLIES, "0");
}

void takeChoices(HWND dialog)
{
    LONG agent = static_cast<LONG>(SendDlgItemMessage(dialog, IDC_AGENT, CB_GETCURSEL, 0, 0));
    if (agent != -1)
        gPoll.agentIndex = agent;
    GetDlgItemText(dialog, IDC_AGENT, gPoll.agentText, kAgentTextSize);

    LONG community = static_cast<LONG>(SendDlgItemMessage(dialog, IDC_COMMUNITY, CB_GETCURSEL, 0, 0));
    if (community != -1)
        gPoll.communityIndex = community;
    GetDlgItemText(dialog, IDC_COMMUNITY, gPoll.communityText, kCommunityTextSize);

    // Rows chosen with gaps are gathered to the front of the request; each value still shows
    // beside its own row.
    TakeChosenRows(dialog, kRowCombo, gPoll.rowIndex, gPoll.rows);
}

// The period of the frequency field, or 0 after telling the operator it is out of range.
WORD readPeriod(HWND dialog)
{
    char text[kFrequencyFieldChars + 1];
    GetDlgItemText(dialog, IDC_FREQUENCY, text, sizeof text);
    if (std::optional<WORD> period = ParsePollFrequency(text))
        return *period;
    MessageBox(gFrame.mainWindow, "The frequency must be from 1 to 65 seconds (0 or empty: 8 seconds).",
               "Frequency", MB_OK);
    SetFocus(GetDlgItem(dialog, IDC_FREQUENCY));
    return 0;
}

BOOL start(HWND dialog)
{
    takeChoices(dialog);
    if (gPoll.rows.count == 0) {
        MessageBox(gFrame.mainWindow, "No Variables Chosen", "Please, Select At Least One Variable", MB_OK);
        return TRUE;
    }
    // An entry out of range is refused before anything changes.
    const WORD period = readPeriod(dialog);
    if (period == 0)
        return TRUE;
    gPoll.periodMs = period;

    for (int row = 0; row < kRowCount; ++row) {
        gPoll.valueText[row][0] = '\0';
        SetDlgItemText(dialog, kRowValue[row], "");
    }

    if (SetTimer(gFrame.mainWindow, kPollTimerId, gPoll.periodMs, nullptr) == 0) {
        MessageBox(gFrame.mainWindow, "Set Frequency Timer", " Error", MB_OK);
        return TRUE;
    }
    if (!PreparePollRequest()) {
        StopPollTimer();
        ReleasePollRequest();
        return TRUE;
    }
    BeginPollGraph();
    RecordPollStart();
    // The first request goes out at once, without waiting for the first tick.
    if (!SendPoll()) {
        StopPollTimer();
        ReleasePollRequest();
        SetDlgItemText(dialog, IDC_START, "Start");
        gPoll.polling = false;
        return TRUE;
    }
    SetDlgItemText(dialog, IDC_START, "Stop");
    gPoll.polling = true;
    return TRUE;
}

BOOL cancel(HWND dialog)
{
    if (gPoll.polling) {
        ReleasePollRequest();
        gPoll.polling = false;
    }
    StopPollTimer();
    gPoll.dialog = 0;
    EndDialog(dialog, 1);
    return TRUE;
}

// While polling: refuses a change of what is polled and puts the combo box back.
BOOL refuseChange(HWND dialog, int comboId, LONG remembered, LPCSTR text)
{
    MessageBox(gFrame.mainWindow, text, "Polling", MB_OK);
    SendDlgItemMessage(dialog, comboId, CB_SETCURSEL, LOWORD(remembered), 0);
    return TRUE;
}

// The row of a variable combo box, or -1.
int rowOf(int controlId)
{
    for (int row = 0; row < kRowCount; ++row)
        if (kRowCombo[row] == controlId)
            return row;
    return -1;
}

BOOL comboNotification(HWND dialog, int controlId, WORD notification)
{
    if (controlId == IDC_AGENT || controlId == IDC_COMMUNITY) {
        if (!gPoll.polling || notification != CBN_SELCHANGE)
            return FALSE;
        return controlId == IDC_AGENT
                   ? refuseChange(dialog, IDC_AGENT, gPoll.agentIndex, "Stop Polling before changing Agent Address.")
                   : refuseChange(dialog, IDC_COMMUNITY, gPoll.communityIndex,
                                  "Stop Polling before changing Community String.");
    }
    const int row = rowOf(controlId);
    if (row < 0)
        return FALSE;
    if (!gPoll.polling) {
        // Typing replaces the row's choice: it no longer has a list entry.
        if (notification == CBN_EDITUPDATE)
            gPoll.rowIndex[row] = -1;
        return FALSE;
    }
    if (notification == CBN_SELCHANGE)
        return refuseChange(dialog, controlId, gPoll.rowIndex[row], "Stop Polling before changing/adding OID.");
    if (notification == CBN_EDITUPDATE)
        return refuseChange(dialog, controlId, gPoll.rowIndex[row], "Stop Polling before changing/deleting OID.");
    return FALSE;
}

} // namespace

BOOL GETOID(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        initDialog(dialog);
        return FALSE; // keep the focus set above
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_START:
            if (gPoll.polling) {
                StopPolling();
                return TRUE;
            }
            return start(dialog);
        case IDCANCEL:
            return cancel(dialog);
        default:
            return comboNotification(dialog, LOWORD(wParam), HIWORD(lParam)); // Win16: code in lParam
        }
    case WM_KEYDOWN:
        if (wParam != VK_F1)
            return FALSE;
        ShowHelpSection(dialog, "poll#polling");
        return TRUE;
    default:
        return FALSE;
    }
}
