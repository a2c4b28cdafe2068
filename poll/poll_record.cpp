// The CSV recording of the poll tool: the file chosen through the save dialog, a header of
// "Time" and the chosen rows' variable names, then a line of local time and values for every
// accepted reply (numbers as numbers, TimeTicks as their count of hundredths, other values as
// their text, an empty field for a row the reply did not carry).
#include "poll/poll_tool.h"

#include "common/csv_line.h"
#include "common/tool_frame.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kFileNameSize = 1024; // a full path, not a DOS name

PollRecordState &record()
{
    return gPoll.record;
}

std::vector<std::string> chosenNames()
{
    std::vector<std::string> names;
    for (DWORD i = 0; i < gPoll.rows.count; ++i)
        names.emplace_back(gPoll.rows.name[i]);
    return names;
}

// The value as the file holds it: the library's text, which writes every number in decimal
// (TimeTicks as the raw count) and any other value as the tools show it, in a buffer as long
// as the value can make its text.
std::string valueField(const smiVALUE &value)
{
    std::size_t size = 64;
    switch (value.syntax) {
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_BITS:
    case SNMP_SYNTAX_IPADDR:
        size += 3 * static_cast<std::size_t>(value.value.string.len);
        break;
    case SNMP_SYNTAX_OID:
        size += 11 * static_cast<std::size_t>(value.value.oid.len);
        break;
    default:
        break;
    }
    std::vector<char> text(size, '\0');
    KVWSNMPVALUETOSTR(&value, static_cast<smiUINT32>(size), text.data());
    return text.data();
}

// A line that cannot be written ends the recording, with a word to the operator, rather
// than replies going nowhere unseen.
void writeLine(const std::vector<std::string> &fields)
{
    const std::string line = CsvLine(fields);
    // _lwrite takes at most 65535 bytes at a time; long octet strings make longer lines.
    constexpr std::size_t kChunk = 32768;
    bool written = true;
    for (std::size_t at = 0; written && at < line.size(); at += kChunk) {
        const UINT size = static_cast<UINT>(std::min(kChunk, line.size() - at));
        written = _lwrite(record().file, line.data() + at, size) == size;
    }
    if (written)
        return;
    const std::string text = "Cannot write to " + record().path + "; recording has stopped.";
    StopRecording();
    MessageBox(gFrame.mainWindow, text.c_str(), "Record to CSV", MB_OK | MB_ICONEXCLAMATION);
}

void writeHeaderForRun()
{
    std::vector<std::string> names = chosenNames();
    if (record().headerWritten && record().header == names)
        return;
    std::vector<std::string> fields = {"Time"};
    fields.insert(fields.end(), names.begin(), names.end());
    record().header = std::move(names);
    record().headerWritten = true;
    writeLine(fields);
}

} // namespace

bool IsRecording()
{
    return record().file != HFILE_ERROR;
}

void ToggleRecording(HWND owner)
{
    if (IsRecording()) {
        StopRecording();
        return;
    }
    static const char filter[] = "CSV files\0*.csv\0";
    char fileName[kFileNameSize] = {};
    OPENFILENAME ofn{};
    ofn.lStructSize = 72;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = fileName;
    ofn.nMaxFile = kFileNameSize;
    ofn.lpstrDefExt = "csv";
    ofn.Flags = OFN_OVERWRITEPROMPT;
    if (!GetSaveFileName(&ofn))
        return;
    // Owner-only as the trap log is, an existing file chosen through the overwrite prompt
    // included (one that cannot be made so is refused).
    const HFILE file = kv::kernel::createPrivateFile(fileName);
    if (file == HFILE_ERROR) {
        const std::string text = std::string("Cannot create ") + fileName;
        MessageBox(owner, text.c_str(), "Record to CSV", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    record() = PollRecordState{.file = file, .path = fileName, .headerWritten = false, .header = {}};
}

void RecordPollStart()
{
    if (IsRecording())
        writeHeaderForRun();
}

void RecordPollReply(const smiVALUE *values, DWORD count)
{
    if (!IsRecording())
        return;
    writeHeaderForRun();
    if (!IsRecording())
        return; // the header could not be written
    char stamp[kv::kernel::kLocalTimestampSize];
    kv::kernel::formatLocalTimestampNow(stamp);
    std::vector<std::string> fields = {stamp};
    for (DWORD i = 0; i < gPoll.rows.count; ++i)
        fields.push_back(i < count ? valueField(values[i]) : std::string());
    writeLine(fields);
}

void StopRecording()
{
    if (IsRecording())
        _lclose(record().file);
    record() = PollRecordState{};
}
