// The trap receiver's procedures, shared between its files.
#pragma once

#include "trapreceive/traps_state.h"

// Trap Information dialog procedure (template "TRAP_DIALOG").
BOOL TRAPDIALOG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Shows the latest trap and the trap count in the open dialog.
void RefreshTrapDialog(HWND dialog);

// Session notification: receives one trap, decodes it, counts it, shows it and reports it; a
// notice that the trap port cannot be opened (KV_TRAPPORT_NOTICE) is said instead.
LRESULT ReceiveTrap(WPARAM wParam, LPARAM lParam);
// After a trap was counted: brings the dialog and the main window up to date now, or, when
// that was done a moment ago, once the refresh interval is over.
void ShowLatestTrap();

// Moves the main window into the topmost band or out of it, without moving or activating it.
void SetKeepOnTop(bool onTop);

// Turns the trap log on (asking for a file, owned by the given window) or off; 1 when a file
// was chosen and created and its header written.
WORD SetTrapLog(BOOL enable, HWND owner);
// Writes the report of the latest trap to the log.
void WriteTrapReport();
// Writes the line that counts traps lost as the receiver fell behind reading them:
// "Traps lost: 1234 (not read in time), 12/25/26 13:20:05".
void WriteLostTrapsLine(smiUINT32 lost);

// WinMain of the receiver: takes its class name and title from the string table, then runs the
// tool frame.
int TrapsWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCmd);

// The module's resources: string table, menu "KV_TRAPS", dialog "TRAP_DIALOG", icon 106.
extern const KvModuleResources kTrapsResources;
