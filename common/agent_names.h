// Agent names longer than the tools take. The tools' dialogs hold an agent's name in 63
// characters (kv::database::kAgentNameSize); a longer "Entities" name reaches the library cut,
// names no entry and would fail as an unknown entity without saying which entry is at fault.
#pragma once

#include "platform/windows.h"

// When the agent text a dialog gave is not an "Entities" name but the first 63 characters of a
// longer one, says in a box owned by owner, captioned with the program's name, which entry it
// is and the limit, and returns true; false (nothing shown) otherwise.
bool SayAgentNameTooLong(HWND owner, LPCSTR agentText, LPCSTR programName);
