// The Trap Information dialog (TRAP_DIALOG): shows the latest trap and the trap count, and
// switches the log and keep on top. It only displays: traps are received whether it is open or
// not.
#include "trapreceive/traps_tool.h"

#include "common/tool_frame.h"
#include "trapreceive/trap_names.h"

#include <cstring>

namespace {

void initDialog(HWND dialog)
{
    gTraps.dialog = dialog;
    // The fields stay empty until the next trap, even one that came a moment ago.
    gTraps.refreshDue = false;
    CheckDlgButton(dialog, IDC_LOG, gTraps.logOn ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_KEEP_ON_TOP, gTraps.keepOnTop ? BST_CHECKED : BST_UNCHECKED);
}

void toggleLog(HWND dialog)
{
    if (!SetTrapLog(!gTraps.logOn, dialog)) {
        gTraps.logOn = false;
        CheckDlgButton(dialog, IDC_LOG, BST_UNCHECKED);
    }
}

// The value of the first binding whose name is the text; empty when none has it.
LPCSTR valueOfBinding(const TrapRecord &record, LPCSTR name)
{
    for (int i = 0; i < record.additionalCount; ++i)
        if (std::strcmp(record.additionalName[i], name) == 0)
            return record.additionalValue[i];
    return "";
}

} // namespace

void RefreshTrapDialog(HWND dialog)
{
    const TrapRecord &record = gTraps.record;
    // The name a loaded MIB module gives the trap, where one does; the report keeps its own.
    const std::optional<std::string> descriptor = NotificationDescriptor(record.trapOid);
    const struct {
        int id;
        LPCSTR text;
    } fields[] = {
        {IDC_REQUEST_ID, record.requestId},
        {IDC_SOURCE_NUMBER, record.sourceNumber},
        {IDC_SOURCE_ADDRESS, record.sourceAddress},
        {IDC_DESTINATION_NUMBER, record.destinationNumber},
        {IDC_DESTINATION_ADDRESS, record.destinationAddress},
        {IDC_CONTEXT_NUMBER, record.contextNumber},
        {IDC_COMMUNITY, record.community},
        {IDC_UPTIME_TICKS, record.upTimeTicks},
        {IDC_UPTIME_TEXT, record.upTimeText},
        {IDC_TRAP_OID, record.trapOid},
        {IDC_TRAP_NAME, descriptor ? descriptor->c_str() : record.trapName},
        {IDC_ENTERPRISE_NUMBER, record.enterpriseNumber},
        {IDC_ENTERPRISE_NAME, record.enterpriseName},
    };
    for (const auto &field : fields)
        SetDlgItemText(dialog, field.id, field.text);

    // The list sorts the names; the value shown is that of the binding named first.
    SendDlgItemMessage(dialog, IDC_VARIABLES, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < record.additionalCount; ++i)
        SendDlgItemMessage(dialog, IDC_VARIABLES, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(record.additionalName[i]));
    if (record.additionalCount > 0) {
        SendDlgItemMessage(dialog, IDC_VARIABLES, CB_SETCURSEL, 0, 0);
        char first[kBindingNameSize] = {};
        SendDlgItemMessage(dialog, IDC_VARIABLES, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
        SetDlgItemText(dialog, IDC_VARIABLE_VALUE, valueOfBinding(record, first));
    } else {
        SetDlgItemText(dialog, IDC_VARIABLE_VALUE, "");
    }

    // The whole count: a 16-bit field would show the 65,536th trap as 0.
    char count[16];
    wsprintf(count, "%lu", static_cast<unsigned long>(gTraps.trapCount));
    SetDlgItemText(dialog, IDC_TRAP_COUNT, count);
}

BOOL TRAPDIALOG(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        initDialog(dialog);
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDCANCEL:
            gTraps.dialog = 0;
            EndDialog(dialog, 1);
            return FALSE;
        case IDC_LOG:
            toggleLog(dialog);
            return FALSE;
        case IDC_KEEP_ON_TOP:
            SetKeepOnTop(!gTraps.keepOnTop);
            return FALSE;
        default:
            return FALSE; // choosing another name in the list changes nothing until the next trap
        }
    default:
        return FALSE;
    }
}
