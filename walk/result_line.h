// One result line of a walk: the dotted identifier, "=", the value's display text, CR LF,
// never more than kResultLineSize bytes.
#pragma once

#include "common/winsnmp.h"

namespace kv::mib {
class MibNames;
}

// A line with its CR LF; the text before CR LF is at most kResultLineSize - 2 characters.
constexpr int kResultLineSize = 256;
// The identifier is written into this many bytes (at most 253 characters), so "=" always
// fits behind it.
constexpr int kIdentifierTextSize = 254;
// An identifier too long for that keeps its first kCutIdentifierLength characters, followed
// by "...", so its value still has room on the line.
constexpr int kCutIdentifierLength = 200;

// Writes the line of one binding at `line`, which must have kResultLineSize + 1 bytes free:
// the line is followed by a 0 byte, so the collected text always ends with a terminator.
// Returns the line's length with CR LF, without the terminator. With names, the identifier is
// written as the names files name it (MODULE::descriptor.rest), else as dotted numbers.
int FormResultLine(char *line, const smiOID &name, const smiVALUE &value, const kv::mib::MibNames *names = nullptr);
