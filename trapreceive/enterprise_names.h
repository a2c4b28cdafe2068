// The names of enterprises from section "Enterprises" of the local database, as the trap
// receiver shows them.
#pragma once

#include "platform/windows.h"

// Reads the name of the enterprise with the number (decimal text) into the buffer, cut to its
// size; "0" when the database does not list it or does not exist.
void ReadEnterpriseName(LPCSTR number, LPSTR name, int size);
