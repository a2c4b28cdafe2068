// Error boxes for SNMP error statuses and failed WinSNMP calls, and the error log lines
// written for them.
#include "util/kv_util.h"
#include "util/util_module.h"

#include "common/winsnmp.h"
#include "database/local_database.h"
#include "platform/kernel/log_write_health.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kLookedUpTextSize = 48;
constexpr int kClassNameSize = 16;
constexpr int kSnmpTextSize = 30;  // "SNMP error in %s" with a 15-character class name
constexpr int kSnmpTitleSize = 68; // "%s in Variable #%d" with 47 characters and "-32768"
constexpr int kLogLineSize = 100;
constexpr WORD kWinSnmpTextBase = 100;

// The table's text for the id, or an empty text when the table has none.
void lookUp(UINT id, char (&text)[kLookedUpTextSize])
{
    text[0] = '\0';
    if (LoadString(kv::util::moduleInstance(), id, text, kLookedUpTextSize) <= 0)
        text[0] = '\0';
}

// Whether each error log can be written: the library's one state beyond its instance, so that
// a log that cannot be written is said once (standard error, system log), not once a report.
kv::kernel::LogWriteHealth &logHealth()
{
    static kv::kernel::LogWriteHealth health("KV_UTIL");
    return health;
}

// Appends "MM/DD/YY HH:MM:SS TAG(message)" and CR LF to the log named under "Errors", if any.
// Returns 0 when the line was written, -1 when the file could not be opened, created or
// written, and noLogResult when no log is named.
int appendErrorLog(LPCSTR key, LPCSTR tag, LPCSTR message, int noLogResult)
{
    char fileName[kv::database::kErrorLogNameSize];
    GetPrivateProfileString(kv::database::kErrors, key, "", fileName, sizeof fileName, kv::database::kFileName);
    if (fileName[0] == '\0')
        return noLogResult;

    SYSTEMTIME now {};
    GetLocalTime(&now);
    char date[9], clock[9];
    kv::kernel::formatLogDate(now, date);
    kv::kernel::formatLogTime(now, clock);
    char line[kLogLineSize];
    const int length = std::snprintf(line, sizeof line, "%s %s %s(%s)\r\n", date, clock, tag, message);
    const UINT count = static_cast<UINT>(std::min<int>(length, kLogLineSize - 1));

    // Opened, appended and closed for every line, so nothing stays open between reports.
    const HFILE file = kv::kernel::openAppend(fileName);
    if (file == HFILE_ERROR) {
        logHealth().failed(fileName, errno);
        return -1;
    }
    const bool written = _lwrite(file, line, count) == count;
    const int writeError = errno;
    const bool closed = _lclose(file) == 0;
    if (!written || !closed) {
        logHealth().failed(fileName, written ? errno : writeError);
        return -1;
    }
    logHealth().succeeded(fileName);
    return 0;
}

} // namespace

int KVSNMPERRMESSAGE(HWND window, WORD status, short index)
{
    if (status == 0)
        return 0;
    char statusName[kLookedUpTextSize];
    lookUp(status, statusName);

    char text[kSnmpTextSize] = "SNMP error";
    char className[kClassNameSize];
    const bool named = GetClassName(window, className, sizeof className) > 0;
    if (named)
        std::snprintf(text, sizeof text, "SNMP error in %s", className);

    char title[kSnmpTitleSize];
    std::snprintf(title, sizeof title, "%s in Variable #%d", statusName, index);

    const int boxResult = MessageBox(window, text, title, MB_OK);
    if (!named)
        return boxResult;
    return appendErrorLog(kv::database::kSnmpErrorLogFileName, "SNMP ERROR", title, boxResult);
}

int KVWINSNMPERRMESSAGE(HWND window, LPCSTR callName, WORD code)
{
    if (code == 0)
        return 0;
    char errorText[kLookedUpTextSize];
    lookUp(static_cast<WORD>(code + kWinSnmpTextBase), errorText);

    if (!callName)
        callName = "";
    char className[kClassNameSize];
    const bool named = GetClassName(window, className, sizeof className) > 0;
    // Sized for the call name given, so the text is never cut.
    std::vector<char> text(26 + kClassNameSize + std::strlen(callName) + 1);
    if (named)
        std::snprintf(text.data(), text.size(), "WinSNMP error in %s calling %s", className, callName);
    else
        std::snprintf(text.data(), text.size(), "WinSNMP error");

    const int boxResult = code == SNMPAPI_USER_REFUSED ? IDOK : MessageBox(window, text.data(), errorText, MB_OK);
    if (!named)
        return boxResult;
    return appendErrorLog(kv::database::kWinSnmpErrorLogFileName, "WINSNMP ERROR MESSAGE", errorText, boxResult);
}

int KVWINSNMPERRTEXT(WORD code, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    char errorText[kLookedUpTextSize];
    lookUp(static_cast<WORD>(code + kWinSnmpTextBase), errorText);
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", errorText);
    return static_cast<int>(std::strlen(buffer));
}
