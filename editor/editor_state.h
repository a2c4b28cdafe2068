// State of the database editor between messages: the command that opened the dialog, the
// section it shows, the list position remembered for each section, and the entry last taken
// from the list or typed for an update. The ids of its menu, dialog controls and icon.
#pragma once

#include "platform/windows.h"

constexpr LPCSTR kEditorName = "KV_WSNMP";
constexpr LPCSTR kEditorTitle = "Kovrane WinSNMP Local Database Editor";

// Menu commands.
constexpr UINT IDM_ABOUT = 40001;
constexpr UINT IDM_CONTEXTS = 40002;
constexpr UINT IDM_ENTITIES = 40003;
constexpr UINT IDM_ENTERPRISES = 40008;
constexpr UINT IDM_VARIABLES = 40009;
constexpr UINT IDM_EXIT = 40011;
constexpr UINT IDM_HELP = 40012;
constexpr UINT IDM_USERS = 40013;
constexpr int IDI_EDITOR = 109;

// Controls of the ENTRYBOX dialog.
constexpr int IDC_ENTRYLIST = 1005;
constexpr int IDC_ENTRYNAME = 1003;
constexpr int IDC_ENTRYVALUE = 1002;
constexpr int IDC_DELETE = 3;
constexpr int IDC_UPDATE = 4;

constexpr int kSectionCount = 5;
constexpr int kEntryTextSize = 256;

struct EditorState {
    // The Edit command that opens the dialog picks its section.
    UINT lastCommand = 0;
    int section = 0;
    // List position of each section (-1: nothing selected): taken at every selection change
    // and when the dialog closes through OK, Delete, Update or a double click; Cancel leaves it.
    // A position, not a name, so after a change the same place may show a neighbouring entry.
    LONG listPosition[kSectionCount] = {0, 0, 0, 0, 0};
    // The entry the dialog works on.
    char entryName[kEntryTextSize] = {};
    char entryValue[kEntryTextSize] = {};
    // The value field shows entryValue with its passphrases hidden (a Users entry not yet
    // edited): the field's text is not the value.
    bool valueHidden = false;
};

extern EditorState gEditor;

// The section shown for an Edit command (0 for any other command) and its name.
int SectionOfCommand(UINT command);
LPCSTR SectionName(int section);

// Dialog procedure of ENTRYBOX.
BOOL DOENTRY(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The module's resources: menu "KV_WSNMP", dialog "ENTRYBOX", icon 109.
extern const KvModuleResources kEditorResources;
// The frame table of the editor.
extern const struct ToolFrame kEditorFrame;
