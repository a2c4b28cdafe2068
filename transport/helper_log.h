// The helper's error log KV_WSOCK.LOG: one line per failure with date, time, message text and
// code, and when the code is not 0 a second line with the code's WinSock text.
#pragma once

#include "platform/windows.h"

namespace kv::wsock {

class HelperLog {
public:
    // `module` holds the string table (log file name, line format, texts).
    explicit HelperLog(HINSTANCE module) : module_(module) {}

    // Appends the entry to the log file in the current directory, creating the file on the
    // first entry. An entry that cannot be written is lost without a word: the helper has no
    // other place to report it.
    void write(UINT messageId, short code) const;
    // Appends a line of the same form with a text of the program's own and code 0: what the
    // helper found amiss at its start (the local database missing or readable by others).
    void writeNote(const char *text) const;

private:
    HINSTANCE module_;
};

} // namespace kv::wsock
