// The "Trap PDU Setup" dialog (GETPDU): the stored texts and the defaults in its fields, a
// fresh time stamp at each opening, the alarm names of "pbx_alarms"; "Send" reads the fields
// into the stored values and sends the trap.
#include "trapsend/alert_tool.h"

#include "common/section_lists.h"
#include "common/tool_frame.h"
#include "database/local_database.h"
#include "trapsend/trap_numbers.h"

namespace {

namespace db = kv::database;

// Each field takes no more than its stored text holds, so what the field shows is what is sent.
struct FieldLimit {
    int id;
    int size; // of the text it is read into, terminator included
};
constexpr FieldLimit kFieldLimits[] = {
    {.id = IDC_COMMUNITY, .size = kCommunitySize},
    {.id = IDC_ENTERPRISE, .size = kEnterpriseSize},
    {.id = IDC_AGENT_ADDRESS, .size = kAgentAddressSize},
    {.id = IDC_GENERIC, .size = kTrapNumberTextSize},
    {.id = IDC_SPECIFIC, .size = kTrapNumberTextSize},
    {.id = IDC_TIME_STAMP, .size = kTimeStampTextSize},
    {.id = IDC_MANAGER_ADDRESS, .size = kManagerAddressSize},
};

void fillAlarmNames(HWND dialog)
{
    FillListFromSection(dialog, db::kPbxAlarms, IDC_ALARM, kAlertToolName);
    SendDlgItemMessage(dialog, IDC_ALARM, CB_SETCURSEL, 0, 0);
}

void initDialog(HWND dialog)
{
    for (const FieldLimit &field : kFieldLimits)
        SendDlgItemMessage(dialog, field.id, EM_LIMITTEXT, field.size - 1, 0);
    SendDlgItemMessage(dialog, IDC_ALARM, CB_LIMITTEXT, kAlarmTextSize - 1, 0);

    SetDlgItemText(dialog, IDC_COMMUNITY, gAlert.community);
    SetDlgItemText(dialog, IDC_ENTERPRISE, gAlert.enterprise);
    SetDlgItemText(dialog, IDC_AGENT_ADDRESS, gAlert.agentAddress);
    SetDlgItemText(dialog, IDC_GENERIC, gAlert.genericDefault);
    SetDlgItemText(dialog, IDC_SPECIFIC, gAlert.specificDefault);

    // Hundredths of a second since the system started, taken anew at every opening.
    char timeStamp[kTimeStampTextSize];
    wsprintf(timeStamp, "%lu", static_cast<unsigned long>(GetTickCount() / 10));
    SetDlgItemText(dialog, IDC_TIME_STAMP, timeStamp);

    SetDlgItemText(dialog, IDC_MANAGER_ADDRESS, gAlert.managerAddress);
    fillAlarmNames(dialog);
    gAlert.built = true;
}

// A number the trap cannot carry: the dialog stays open on the field, nothing is stored.
void refuseNumber(HWND dialog, int field, LPCSTR text, LPCSTR caption)
{
    MessageBox(dialog, text, caption, MB_OK);
    SetFocus(GetDlgItem(dialog, field));
    SendDlgItemMessage(dialog, field, EM_SETSEL, 0, MAKELPARAM(0, -1));
}

smiUINT32 fieldNumber(HWND dialog, int field)
{
    char text[kTrapNumberTextSize];
    GetDlgItemText(dialog, field, text, sizeof text);
    return ReadTrapNumber(text);
}

// The alarm text of the chosen (or typed) alarm name: its value under "pbx_alarms", else the
// TrapText default.
void readAlarmText(HWND dialog)
{
    char alarmName[kAlarmTextSize];
    GetDlgItemText(dialog, IDC_ALARM, alarmName, sizeof alarmName);
    GetPrivateProfileString(db::kPbxAlarms, alarmName, "", gAlert.alarmText, kAlarmTextSize, kAlertDatabaseFile);
    if (gAlert.alarmText[0] == '\0')
        GetPrivateProfileString(db::kDefaultValues, db::kTrapText, "", gAlert.alarmText, kAlarmTextSize,
                                kAlertDatabaseFile);
}

// Reads the fields into the stored values and sends; false when a number is refused or the
// trap did not go out, and the dialog then stays open for the operator to mend the fields.
bool pressSend(HWND dialog)
{
    const smiUINT32 generic = fieldNumber(dialog, IDC_GENERIC);
    if (generic > kHighestGenericTrap) {
        refuseNumber(dialog, IDC_GENERIC, "Generic must be a number from 0 to 6", "Generic");
        return false;
    }
    const smiUINT32 specific = SpecificForGeneric(generic, fieldNumber(dialog, IDC_SPECIFIC));
    if (specific > kHighestSpecificTrap) {
        refuseNumber(dialog, IDC_SPECIFIC, "Specific must be a number from 0 to 2147483647", "Specific");
        return false;
    }

    GetDlgItemText(dialog, IDC_COMMUNITY, gAlert.community, kCommunitySize);
    GetDlgItemText(dialog, IDC_ENTERPRISE, gAlert.enterprise, kEnterpriseSize);
    GetDlgItemText(dialog, IDC_AGENT_ADDRESS, gAlert.agentAddress, kAgentAddressSize);
    gAlert.generic = static_cast<smiINT32>(generic);
    gAlert.specific = static_cast<smiINT32>(specific);
    if (specific != 0)
        readAlarmText(dialog);
    // The destination is whatever the field shows, for every trap.
    GetDlgItemText(dialog, IDC_MANAGER_ADDRESS, gAlert.managerAddress, kManagerAddressSize);
    GetDlgItemText(dialog, IDC_TIME_STAMP, gAlert.timeStampText, kTimeStampTextSize);
    gAlert.timeStamp = ReadTimeStamp(gAlert.timeStampText);

    return SendTrap() != 0;
}

} // namespace

BOOL DOGETPDU(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        initDialog(dialog);
        return TRUE; // the focus goes to the first field
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (pressSend(dialog))
                EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 1);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_KEYDOWN:
        if (wParam != VK_F1)
            return FALSE;
        ShowHelpSection(dialog, "alert#sending");
        return TRUE;
    default:
        return FALSE;
    }
}
