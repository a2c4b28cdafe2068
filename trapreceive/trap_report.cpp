// The trap log: the log switch with its save dialog and header, and the report of each trap,
// composed line by line in the report buffer and written to the file in one write.
//
// Every report is composed from the beginning of the buffer: the one before it has been written
// by then, so the buffer never fills however long the receiver runs, and no report is cut.
#include "trapreceive/trap_report.h"

#include "trapreceive/traps_tool.h"

#include "common/tool_frame.h"

#include <cstring>
#include <string>

static_assert(kLongestTrapReport <= kReportBufferSize, "a report must fit the report buffer");

namespace {

constexpr char kBannerStars[] =
    "*****************************************************************************"; // 77
static_assert(sizeof kBannerStars - 1 == 77);

class ReportLines {
public:
    explicit ReportLines(char *buffer) : buffer_(buffer) {}

    // Formats one line and copies it to the write position, without its terminator.
    template <typename... Args>
    void add(LPCSTR format, Args... args)
    {
        char line[kReportLineSize];
        const int length = wsprintf(line, format, args...);
        std::memcpy(buffer_ + position_, line, static_cast<std::size_t>(length));
        position_ += static_cast<std::size_t>(length);
    }

    std::size_t length() const { return position_; }

private:
    char *buffer_;
    std::size_t position_ = 0;
};

// The column a long text continues in, from the given offset on, in lines of the given width.
void addContinuations(ReportLines &lines, LPCSTR format, LPCSTR text, std::size_t from, std::size_t width)
{
    const std::size_t length = std::strlen(text);
    for (std::size_t offset = from; offset < length; offset += width)
        lines.add(format, " ", text + offset);
}

HWND boxOwner()
{
    return gTraps.dialog != 0 && IsWindow(gTraps.dialog) ? gTraps.dialog : gFrame.mainWindow;
}

void closeLogFile()
{
    if (gTraps.logFile != HFILE_ERROR)
        _lclose(gTraps.logFile);
    gTraps.logFile = HFILE_ERROR;
}

// A write that did not go through whole (a full disk, a file gone bad) ends logging: the
// operator is told once, and later traps are not written to a file that loses them.
bool writeLog(const char *bytes, std::size_t length)
{
    if (_lwrite(gTraps.logFile, bytes, static_cast<UINT>(length)) == length)
        return true;
    gTraps.logOn = false;
    closeLogFile();
    if (gTraps.dialog != 0 && IsWindow(gTraps.dialog))
        CheckDlgButton(gTraps.dialog, IDC_LOG, BST_UNCHECKED);
    const std::string text = std::string("Cannot write ") + gTraps.logFileName + ": traps are no longer logged.";
    MessageBox(boxOwner(), text.c_str(), "Log", MB_OK | MB_ICONEXCLAMATION);
    return false;
}

} // namespace

std::size_t ComposeTrapReport(const TrapRecord &record, const SYSTEMTIME &received, char *buffer)
{
    ReportLines lines(buffer);
    char date[9];
    char clock[9];
    kv::kernel::formatLogDate(received, date);
    kv::kernel::formatLogTime(received, clock);

    lines.add("\r\n%s\r\n\r\n", kBannerStars);
    lines.add("%s %s %s", "               Trap received: ", date, clock);
    lines.add("\r\n\r\n\r\n\r\n%10.10s%15.15s%34.34s\r\n", "FIELD", "VALUE", "TRANSLATED VALUE");
    lines.add("%10.10s%15.15s%34.34s\r\n\r\n\r\n", "=====", "=====", "================");
    lines.add("%-19.19s %-21.21s \r\n", "Request ID:", record.requestId);

    const struct {
        LPCSTR label;
        LPCSTR value;
        LPCSTR translated;
    } fields[] = {
        {"Source Entity:", record.sourceNumber, record.sourceAddress},
        {"Destination Entity:", record.destinationNumber, record.destinationAddress},
        {"Community:", record.contextNumber, record.community},
        {"sysUpTime:", record.upTimeTicks, record.upTimeText},
        {"snmpTrapOID:", record.trapOid, record.trapName},
        {"Enterprise:", record.enterpriseNumber, record.enterpriseName},
    };
    for (const auto &field : fields) {
        lines.add("%-19.19s %-21.21s %-33.33s \r\n", field.label, field.value, field.translated);
        // An entity's address longer than the column (an IPv6 one) goes on under it; an IPv4
        // address always fits.
        const bool entity = field.translated == record.sourceAddress || field.translated == record.destinationAddress;
        if (entity && std::strlen(field.translated) > 33)
            lines.add("%42.42s%-33.33s\r\n", " ", field.translated + 33);
    }
    // A name of 33 characters or more gets the line (of blanks when nothing is left of it).
    if (std::strlen(record.enterpriseName) >= 33)
        lines.add("%42.42s%-33.33s\r\n", " ", record.enterpriseName + 33);

    if (record.additionalCount > 0) {
        lines.add("\r\n%40.40s\r\n", "ADDITIONAL VARBINDS");
        lines.add("%40.40s\r\n\r\n", "========== ========");
        lines.add("%9.9s%16.16s\r\n", "NAME", "VALUE");
        lines.add("%9.9s%16.16s\r\n\r\n", "====", "=====");
        for (int i = 0; i < record.additionalCount; ++i) {
            lines.add("%-20.20s%-56.56s\r\n", record.additionalName[i], record.additionalValue[i]);
            addContinuations(lines, "%20.20s%-56.56s\r\n", record.additionalValue[i], 56, 56);
        }
    }
    return lines.length();
}

WORD SetTrapLog(BOOL enable, HWND owner)
{
    // The flag takes the new state before the file dialog opens: a trap handled meanwhile goes
    // to the log an earlier switch-off left open, or to no file when none is.
    gTraps.logOn = enable != FALSE;
    if (!enable)
        return 0; // the file stays open until a new one replaces it or a choice is cancelled

    static const char filter[] = "Kovrane Log\0*.log\0";
    char fileName[kLogFileNameSize] = {};
    OPENFILENAME ofn{};
    ofn.lStructSize = 72;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = fileName;
    ofn.nMaxFile = kLogFileNameSize;
    ofn.lpstrDefExt = "log";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_SHOWHELP;
    const BOOL chosen = GetSaveFileName(&ofn);
    closeLogFile();
    gTraps.logOn = false;
    if (!chosen)
        return 0;

    // A trap log can hold community strings: it is readable by its owner only, an existing
    // file chosen through the overwrite prompt included (one that cannot be made so is refused).
    const HFILE file = kv::kernel::createPrivateFile(fileName);
    if (file == HFILE_ERROR) {
        // Not shown as on while every report would be lost: the operator is told.
        const std::string text = std::string("Cannot create ") + fileName;
        MessageBox(owner, text.c_str(), "Log", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    gTraps.logFile = file;
    std::strcpy(gTraps.logFileName, fileName);
    if (!writeLog(kTrapLogHeader, sizeof kTrapLogHeader - 1))
        return 0;
    gTraps.logOn = true;
    return 1;
}

void WriteLostTrapsLine(smiUINT32 lost)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[9];
    char clock[9];
    kv::kernel::formatLogDate(now, date);
    kv::kernel::formatLogTime(now, clock);
    char line[96];
    const int length = wsprintf(line, "Traps lost: %lu (not read in time), %s %s\r\n", static_cast<unsigned long>(lost), date, clock);
    if (gTraps.logFile != HFILE_ERROR && length > 0)
        writeLog(line, static_cast<std::size_t>(length));
}

void WriteTrapReport()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    const std::size_t length = ComposeTrapReport(gTraps.record, now, gTraps.reportBuffer);
    if (gTraps.logFile != HFILE_ERROR) // none while a first log file is being chosen
        writeLog(gTraps.reportBuffer, length);
}
