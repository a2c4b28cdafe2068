// The nine lines the status checker paints: a heading, then one line a table with its used and
// allocated counts right-aligned in six characters. The tables are shown in this order, which
// is not the order of the status record (Entities and Contexts come before VBLs and PDUs).
#pragma once

#include "common/winsnmp.h"

constexpr int kStatusLineCount = 9;
constexpr int kStatusLineSize = 32; // the longest line is 27 characters

void FormatStatusLines(const KvWSnmpStatus &status, char lines[kStatusLineCount][kStatusLineSize]);
