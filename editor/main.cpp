// KV_WSNMP: the editor of four sections of the local database.
#include "common/tool_frame.h"
#include "editor/editor_state.h"
#include "platform/user/program.h"

int main(int argc, char **argv)
{
    UseToolFrame(kEditorFrame);
    return KvProgramMain(argc, argv, kEditorName, kEditorResources, WinMain);
}
