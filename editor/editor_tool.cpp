// The database editor on the tool frame, without WinSNMP: its section table and the five Edit
// commands that open the ENTRYBOX dialog on their section.
#include "editor/editor_state.h"

#include "common/tool_frame.h"
#include "database/local_database.h"
#include "editor/mib_import.h"

EditorState gEditor;

namespace {

struct SectionCommand {
    UINT command;
    LPCSTR section;
};

// In section-index order.
constexpr SectionCommand kSections[kSectionCount] = {
    {.command = IDM_CONTEXTS, .section = kv::database::kContexts},
    {.command = IDM_ENTITIES, .section = kv::database::kEntities},
    {.command = IDM_ENTERPRISES, .section = kv::database::kEnterprises},
    {.command = IDM_VARIABLES, .section = kv::database::kMibVariables},
    // Passphrases are hidden until the value is edited (editor_dialog.cpp).
    {.command = IDM_USERS, .section = kv::database::kUsers},
};

bool runEditCommand(UINT command, LPARAM)
{
    if (command == IDM_IMPORT_MIB) {
        ImportMibModule(gFrame.mainWindow);
        return true;
    }
    for (const SectionCommand &entry : kSections) {
        if (entry.command != command)
            continue;
        gEditor.lastCommand = command;
        DialogBox(gFrame.instance, "ENTRYBOX", gFrame.mainWindow, DOENTRY);
        return true;
    }
    return false;
}

} // namespace

int SectionOfCommand(UINT command)
{
    for (int i = 0; i < kSectionCount; ++i)
        if (kSections[i].command == command)
            return i;
    return 0;
}

LPCSTR SectionName(int section)
{
    return kSections[section].section;
}

const ToolFrame kEditorFrame = {
    .toolName = kEditorName,
    .windowTitle = kEditorTitle,
    .icon = MAKEINTRESOURCE(IDI_EDITOR),
    .notifyMessage = 0,
    .aboutCommand = IDM_ABOUT,
    .helpCommand = IDM_HELP,
    .exitCommand = IDM_EXIT,
    .addressCommand = 0,
    .stringCommand = 0,
    .oidCommand = 0,
    .dialogTemplate = "ENTRYBOX",
    .dialogProc = DOENTRY,
    .startWinSnmp = NoWinSnmp,
    .onNotify = nullptr,
    .onTimer = nullptr,
    .onInitMenu = nullptr,
    .onCommand = runEditCommand,
    .onMessage = nullptr,
    .beforeShutdown = nullptr,
};
