/*
 * Turns one reading of the library's table usage into the text rows that the window paints, one
 * loop walking a list that pairs each row's format with the status member it shows.
 */
#include "status/status_lines.h"

#include "platform/windows.h"

namespace {

struct TableLine {
    LPCSTR format;
    KvWSnmpTableUsage KvWSnmpStatus::*table;
};

// Labels are padded to ten characters, so the used count ends in column 16, under the end of
// "Used".
const TableLine kTableLines[kStatusLineCount - 1] = {
    {.format = "Tasks:    %6u %6u", .table = &KvWSnmpStatus::tasks},
    {.format = "Sessions: %6u %6u", .table = &KvWSnmpStatus::sessions},
    {.format = "Entities: %6u %6u", .table = &KvWSnmpStatus::entities},
    {.format = "Contexts: %6u %6u", .table = &KvWSnmpStatus::contexts},
    {.format = "VBLs:     %6u %6u", .table = &KvWSnmpStatus::vbls},
    {.format = "PDUs:     %6u %6u", .table = &KvWSnmpStatus::pdus},
    {.format = "SendRecv: %6u %6u", .table = &KvWSnmpStatus::sendRecv},
    {.format = "Traps:    %6u %6u", .table = &KvWSnmpStatus::traps},
};

} // namespace

void FormatStatusLines(const KvWSnmpStatus &status, char lines[kStatusLineCount][kStatusLineSize])
{
    wsprintf(lines[0], "TableName   Used  Allocated");
    for (int i = 0; i < kStatusLineCount - 1; ++i) {
        const KvWSnmpTableUsage &usage = status.*kTableLines[i].table;
        // The casts give the variadic call the unsigned arguments that %6u expects.
        wsprintf(lines[i + 1], kTableLines[i].format, static_cast<unsigned>(usage.used),
                 static_cast<unsigned>(usage.allocated));
    }
}
