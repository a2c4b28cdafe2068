// Filling a dialog's combo boxes or list boxes with the entry names of one section of the local
// database, as every dialog of the kit that offers a choice from the database does.
#pragma once

#include "platform/windows.h"

#include <span>

// Adds the names of the section to each control (a "ComboBox" or "ListBox" of the dialog) and
// gives the number of names the first control took. A list holds at most 65,535 entries; when
// the section has more, the names past that (in file order) are left out and a box owned by the
// dialog, captioned with the program's name, says how many.
DWORD FillListsFromSection(HWND dialog, LPCSTR section, std::span<const int> controls, LPCSTR programName);
DWORD FillListFromSection(HWND dialog, LPCSTR section, int control, LPCSTR programName);
