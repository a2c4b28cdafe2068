// The walk tool's procedures, shared between its files.
#pragma once

#include "walk/walk_state.h"

// MIB Walk Setup dialog procedure (template "GETOID").
BOOL GETOID(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Session set-up at start-up: SnmpStartup, translated mode, the session with notification
// 2024 and the manager entity "MyApp". Each failure is shown in a walk error box and start-up
// goes on.
bool StartWalkSession();

// The walk engine. StartWalk sends the first get-next for the previous OID and the binding
// list made by the dialog; WalkStep handles one reply (notification 2024); OnWalkTimer is the
// time-out; EndWalk releases the reply and the previous OID and asks for the results.
void StartWalk();
LRESULT WalkStep(WPARAM wParam, LPARAM lParam);
LRESULT OnWalkTimer(WPARAM wParam, LPARAM lParam);
void EndWalk();
// Stops the walk and releases every handle and identifier the tool holds (at shutdown).
void ReleaseWalk();

// Walk error boxes: owned by the window with the focus, an OK button only, the caption naming
// the failed call, the text formatted into the work text.
void ShowWorkText(LPCSTR caption);
// A walk box with a text of its own; ShowWorkText goes through it too. The pending status
// text is shown first, so the status line names the reply that the box is about.
void ShowWalkBox(LPCSTR text, LPCSTR caption);
void ShowWalkFailure(LPCSTR callName, HSNMP_SESSION session); // "SNMPAPI_FAILURE = %lu"
void ShowReleaseFailure(LPCSTR callName, WORD handle);         // "SNMPAPI_FAILURE = %lu %u"
void ShowSendFailure(LPCSTR callName);                         // "SNMPAPI_FAILURE = %lu %u %u"

// The results window and status line (made at WM_CREATE, sized at WM_SIZE), Snapshot and
// "Save as...". CreateResultsWindows returns false when the tool cannot work (reported).
bool CreateResultsWindows(HWND mainWindow);
void SizeResultsWindow(int width, int height);
void HideResultsWindows();
void ShowStatusLine();
void ShowStatusText(LPCSTR text);
// The status line's text for the reply being handled ("RequestID = %ld"), shown by
// ShowPendingStatus: before any box about that reply, else once the next request has gone, as
// setting a control's text lays it out and need not hold the request up.
void SetPendingStatus(LONG requestCount);
void ShowPendingStatus();
void Snapshot();
void SaveResults();

// The collected text: a result line appended for an accepted binding; emptied at OK of the
// dialog, so the next walk collects from the start; and written as CSV, one row a line
// (identifier, value), rows ended by CR LF.
void AppendResultLine(const smiOID &name, const smiVALUE &value);
void ClearResults();
std::string ResultsAsCsv();

// The module's resources: menu "KV_WALK", dialog "GETOID", icon 106.
extern const KvModuleResources kWalkResources;
// The frame table of the walk tool.
extern const struct ToolFrame kWalkFrame;
