// KV_WSNMP: the editor of four sections of the local database.
#include "common/tool_frame.h"
#include "editor/editor_state.h"
#include "mib/command_line_import.h"
#include "platform/user/program.h"

int main(int argc, char **argv)
{
    // --import-mib works without a window (and without a display).
    if (auto status = kv::mib::importFromCommandLine(argc, argv))
        return *status;
    UseToolFrame(kEditorFrame);
    return KvProgramMain(argc, argv, kEditorName, kEditorResources, WinMain);
}
