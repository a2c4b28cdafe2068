// The get tool's procedures, shared between its files.
#pragma once

#include "get/get_state.h"

// Object Selection dialog procedure (template "GETOID").
BOOL GETOID(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Sends a get for the chosen rows and starts the reply timer; 0 when it failed (reported).
DWORD SendGetRequest();
// Receives the reply into the value slots; its binding count, 0 on failure (reported).
DWORD ReceiveGetResponse();
// Session notification: receive, log and show the reply.
LRESULT ShowGetResponse(WPARAM wParam, LPARAM lParam);
// WM_TIMER: the reply time-out.
LRESULT OnReplyTimer(WPARAM wParam, LPARAM lParam);
// Stops the reply timer when it runs.
void StopReplyTimer();

// Turns the response log on (asking for a file) or off; 1 when a file was chosen and created.
WORD SetResponseLog(BOOL enable, HWND owner);
void WriteReplyLine(LPCSTR agentText);
void WriteBindingLine(LPCSTR variableName, LPCSTR valueText);

// The module's resources: menu "KV_GET", dialog "GETOID", icon 106.
extern const KvModuleResources kGetResources;
// The frame table of the get tool.
extern const struct ToolFrame kGetFrame;
