// The entry of every program of the kit: answers --help and --version (no window opens), says
// what is amiss with the local database, sets up Qt, registers the program's resources,
// serves the automation channel when KV_AUTOMATION names a socket, and runs WinMain.
#pragma once

#include "platform/windows.h"

#include <string>
#include <vector>

using WinMainProc = int (*)(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCmd);

// Each process has its own class table, so the previous-instance handle is always 0: every
// copy registers its class (and the 3-D controls) for itself.
int KvProgramMain(int argc, char **argv, LPCSTR moduleName, const KvModuleResources &resources,
                  WinMainProc winMain);

// Set in the environment of a helper a program starts on demand: the helper shares that
// program's standard error, where the program has said its own start-up notices already.
constexpr const char *kStartedByProgramVariable = "KV_STARTED_BY_PROGRAM";

// What the program found at its start about the local database (missing, or readable by
// others), one line each, said on standard error unless kStartedByProgramVariable is set, for a
// program with a log of its own to write there too.
const std::vector<std::string> &KvStartupNotices();
