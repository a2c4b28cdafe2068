// The poll tool's procedures, shared between its files.
#pragma once

#include "poll/poll_state.h"

// Object Selection dialog procedure (template "GETOID").
BOOL GETOID(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Start-up of WinSNMP as the poll tool does it: the start and the session are not checked,
// untranslated SNMPv1 is asked for only when the library reports another mode.
bool StartPollWinSnmp();

// What became of a reply taken off the session.
enum class PollReplyOutcome {
    Accepted, // its values are in the reply values
    Refused,  // older than one already accepted, or of an earlier run: dropped, polling goes on
    Failed,   // reported, the poll timer stopped: polling ends
};

// The polling run, in the order it goes: made once at Start, one request a tick, the replies,
// and the end. Each returns nonzero on success and 0 after a failure it has reported.
BOOL PreparePollRequest();
BOOL SendPoll();
// The binding count of an accepted reply (its first values read into the reply values); 0 with
// outcome Refused or Failed otherwise.
DWORD ReceivePollReply(PollReplyOutcome &outcome);
// Session notification: receive a reply and show it.
LRESULT ShowPollReply(WPARAM wParam, LPARAM lParam);
// WM_TIMER: the next poll while polling; 1 when it was sent.
LRESULT OnPollTimer(WPARAM wParam, LPARAM lParam);
// Stops the timer, releases the run's handles, turns the button back to "Start".
void StopPolling();
// Releases every handle and identifier of the run that is set, each once.
void ReleasePollRequest();
// Kills the poll timer (the first step of the shutdown, and of every failure while polling).
void StopPollTimer();

// The module's resources: menu "KV_POLL", dialog "GETOID", icon 106.
extern const KvModuleResources kPollResources;
// The frame table of the poll tool.
extern const struct ToolFrame kPollFrame;
