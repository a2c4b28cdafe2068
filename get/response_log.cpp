// The response log: a text file chosen by the operator, a header when it is created, then for
// each shown reply one line naming the moment and the agent and one line per shown binding.
#include "get/get_tool.h"

#include <string>

namespace {

constexpr char kLogHeader[] = "KV_GET Log\r\n";
constexpr int kLineSize = 256;
// The chosen path. Absolute paths on Linux often exceed the 127 characters a DOS name had, so
// the buffer is sized for a full path instead of cutting the name the operator chose.
constexpr int kFileNameSize = 1024;

// Nothing is written while a first log file is being chosen.
void writeLine(const char *line, int length)
{
    if (gGet.logFile != HFILE_ERROR)
        _lwrite(gGet.logFile, line, static_cast<UINT>(length));
}

} // namespace

WORD SetResponseLog(BOOL enable, HWND owner)
{
    // The flag takes the new state before the file dialog opens: a reply handled meanwhile goes
    // to the log an earlier switch-off left open, or to no file when none is. A cancelled
    // choice leaves the log off.
    gGet.logOn = enable != FALSE;
    if (!enable)
        return 0; // the file stays open until a new one replaces it

    static const char filter[] = "Kovrane Log\0*.log\0";
    char fileName[kFileNameSize] = {};
    OPENFILENAME ofn{};
    ofn.lStructSize = 72;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = fileName;
    ofn.nMaxFile = kFileNameSize;
    ofn.lpstrDefExt = "log";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_SHOWHELP;
    const BOOL chosen = GetSaveFileName(&ofn);
    gGet.logOn = false;
    if (!chosen)
        return 0;

    // Owner-only as the trap log is, an existing file chosen through the overwrite prompt
    // included (one that cannot be made so is refused).
    HFILE file = kv::kernel::createPrivateFile(fileName);
    if (file == HFILE_ERROR) {
        // A log that cannot be written is not shown as on: the operator is told and the log
        // stays off, instead of replies being dropped unseen.
        std::string text = std::string("Cannot create ") + fileName;
        MessageBox(owner, text.c_str(), "Log", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // Every line already went to the earlier file as it was made; it is complete and closed now.
    if (gGet.logFile != HFILE_ERROR)
        _lclose(gGet.logFile);
    gGet.logFile = file;
    writeLine(kLogHeader, static_cast<int>(sizeof kLogHeader - 1));
    gGet.logOn = true;
    return 1;
}

void WriteReplyLine(LPCSTR agentText)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[9];
    char clock[9];
    kv::kernel::formatLogDate(now, date);
    kv::kernel::formatLogTime(now, clock);
    char line[kLineSize];
    writeLine(line, wsprintf(line, "%s %s %s\r\n", date, clock, agentText));
}

void WriteBindingLine(LPCSTR variableName, LPCSTR valueText)
{
    char line[kLineSize];
    writeLine(line, wsprintf(line, "%-20.20s%-56.56s\r\n", variableName, valueText));
}
