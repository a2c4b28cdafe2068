// The set tool's procedures, shared between its files.
#pragma once

#include "set/set_state.h"

// Object Selection dialog procedure (template "GETOID").
BOOL GETOID(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Paints the dialog's value fields as a reply (red) or as input (green) from now on.
void SetReplyColours(HWND dialog, bool reply);

// Sends a set for the chosen rows and starts the reply timer; 0 when it failed (reported).
DWORD SendSetRequest();
// Takes the announced PDU off the session; for the reply to the outstanding request, reads
// its values into the value slots and gives its binding count, else 0 (failures reported).
DWORD ReceiveSetResponse();
// Session notification: receive the reply and show its first value.
LRESULT ShowSetResponse(WPARAM wParam, LPARAM lParam);
// WM_TIMER: the reply time-out.
LRESULT OnReplyTimer(WPARAM wParam, LPARAM lParam);
// Ends the wait for a reply: stops the reply timer and shows the "Set" button released.
void EndReplyWait();

// The module's resources: menu "KV_SET", dialog "GETOID", icon 106.
extern const KvModuleResources kSetResources;
// The frame table of the set tool.
extern const struct ToolFrame kSetFrame;
