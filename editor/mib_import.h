// The editor's "Import MIB Module..." command: an open dialog for the module's file, the module
// loaded (in the loader child), then the MIBIMPORT dialog where the operator picks the objects
// to add to [MIB Variables]. Its menu command and the dialog's controls.
#pragma once

#include "platform/windows.h"

constexpr UINT IDM_IMPORT_MIB = 40014;

// Controls of the MIBIMPORT dialog.
constexpr int IDC_MIB_OBJECTS = 1101;   // the module's objects, multiple selection
constexpr int IDC_MIB_INSTANCE = 1102;  // the instance of table columns
constexpr int IDC_MIB_ENTERPRISE = 1103; // add the module's enterprise nodes to [Enterprises]
constexpr int IDC_MIB_ADD = 1104;
constexpr int IDC_MIB_RESULTS = 1105;   // what Add did, one line an entry

// Runs the whole command over the owner window.
void ImportMibModule(HWND owner);

// Dialog procedure of MIBIMPORT.
BOOL MIBIMPORT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
