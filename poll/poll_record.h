// Recording to CSV: File > "Record to CSV..." writes every accepted reply to a file the
// operator chose, one line a reply under a header that names the polled variables.
#pragma once

#include "common/winsnmp.h"
#include "platform/windows.h"

#include <string>
#include <vector>

struct PollRecordState {
    HFILE file = HFILE_ERROR; // open while recording
    std::string path;
    // The columns of the header written last; none yet when empty and not written.
    bool headerWritten = false;
    std::vector<std::string> header;
};

// The menu item: turning it on opens the save dialog and creates the file (a cancelled or
// failed choice leaves it off); turning it off closes the file.
void ToggleRecording(HWND owner);
bool IsRecording();
// Start, once the run is prepared: the header, unless the file's last header names the same rows.
void RecordPollStart();
// An accepted reply: its line (the header first when the run's rows have none yet).
void RecordPollReply(const smiVALUE *values, DWORD count);
// Closes the file (Exit, or the item turned off).
void StopRecording();
