// Log lines are built from string 7, "%s %s %s(%d)\r\n": date MM/DD/YY, time HH:MM:SS, text,
// code. Texts are never cut short: the WinSock texts run up to 73 characters, so the text and
// line buffers are sized for the longest text rather than for a typical one.
#include "transport/helper_log.h"

#include "transport/resources.h"

namespace kv::wsock {

namespace {

constexpr int kFileNameSize = 16;
constexpr int kFormatSize = 32;
constexpr int kTextSize = 128;
constexpr int kLineSize = 256;

void writeLine(HFILE file, const char *format, const char *text, short code)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char date[9];
    char clock[9];
    kv::kernel::formatLogDate(now, date);
    kv::kernel::formatLogTime(now, clock);
    char line[kLineSize];
    const int length = wsprintf(line, format, date, clock, text, static_cast<int>(code));
    if (length > 0)
        _lwrite(file, line, static_cast<UINT>(length));
}

} // namespace

void HelperLog::write(UINT messageId, short code) const
{
    char fileName[kFileNameSize] = "";
    if (LoadString(module_, IDS_LOG_FILE, fileName, kFileNameSize) <= 0)
        return;
    // Opened for appending: every line lands at the end, even while another helper (one that
    // found the hub already served) writes to the same file.
    const HFILE file = kv::kernel::openAppend(fileName);
    if (file == HFILE_ERROR)
        return;

    char format[kFormatSize] = "";
    LoadString(module_, IDS_LOG_FORMAT, format, kFormatSize);
    char text[kTextSize] = "";
    LoadString(module_, messageId, text, kTextSize);
    writeLine(file, format, text, code);

    if (code != 0) {
        char errorText[kTextSize] = "";
        if (code > 0)
            LoadString(module_, static_cast<UINT>(code), errorText, kTextSize);
        writeLine(file, format, errorText, code);
    }
    _lclose(file);
}

void HelperLog::writeNote(const char *text) const
{
    // The longest line wsprintf makes: a note names paths, so it can be longer than a message.
    constexpr int kNoteLineSize = 1024;
    char fileName[kFileNameSize] = "";
    char format[kFormatSize] = "";
    if (LoadString(module_, IDS_LOG_FILE, fileName, kFileNameSize) <= 0 ||
        LoadString(module_, IDS_LOG_FORMAT, format, kFormatSize) <= 0)
        return;
    const HFILE file = kv::kernel::openAppend(fileName);
    if (file == HFILE_ERROR)
        return;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char date[9];
    char clock[9];
    kv::kernel::formatLogDate(now, date);
    kv::kernel::formatLogTime(now, clock);
    char line[kNoteLineSize];
    const int length = wsprintf(line, format, date, clock, text, 0);
    if (length > 0)
        _lwrite(file, line, static_cast<UINT>(length));
    _lclose(file);
}

} // namespace kv::wsock
