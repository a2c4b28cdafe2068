// The trap sender's procedures, shared between its files.
#pragma once

#include "trapsend/alert_state.h"

// "Trap PDU Setup" dialog procedure (template "GETPDU").
BOOL DOGETPDU(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Sends one SNMPv1 trap with the stored values. Every failure that keeps the trap from going
// out is shown in a box owned by the window that has the focus; 1 when the trap was handed to
// the library for sending, 0 when it was not.
DWORD SendTrap();

// Reads the sender's defaults from section "default_values" of the local database.
void ReadAlertDefaults();

// The module's resources: menu "KV_ALERT", dialog "GETPDU", icon 104.
extern const KvModuleResources kAlertResources;
// The frame table of the trap sender.
extern const struct ToolFrame kAlertFrame;
