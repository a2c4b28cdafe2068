// The entry of every program of the kit: sets up Qt, registers the program's resources,
// serves the automation channel when KV_AUTOMATION names a socket, and runs WinMain.
#pragma once

#include "platform/windows.h"

using WinMainProc = int (*)(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCmd);

// Each process has its own class table, so the previous-instance handle is always 0: every
// copy registers its class (and the 3-D controls) for itself.
int KvProgramMain(int argc, char **argv, LPCSTR moduleName, const KvModuleResources &resources,
                  WinMainProc winMain);
