// What the kit's tools would refuse in an entry the editor is about to write: an agent name
// longer than their agent texts hold, an "Entities" value the WinSNMP library cannot read, a
// "Users" value the SNMPv3 code refuses. The checks are the tools' own readings of the values
// (database/entity_entry.h, database/user_entry.h), so the editor warns of exactly what the
// tools refuse.
#pragma once

#include "platform/windows.h"

#include <optional>
#include <string>

// Why the tools cannot take the name in the section, in a sentence; nullopt when they can.
std::optional<std::string> EntryNameProblem(LPCSTR section, LPCSTR name);

// Why the tools will refuse the entry's value in the section, naming the field; nullopt when
// they take it, and for the sections whose values the editor does not check. An empty
// "Entities" value stands for the address the name spells, which is checked then.
std::optional<std::string> EntryValueProblem(LPCSTR section, LPCSTR name, LPCSTR value);
