// The range of a walk: the starting and ending identifiers named in the setup dialog, looked
// up in "MIB Variables", and the rule that the start must lie below the end.
#pragma once

#include "common/winsnmp.h"
#include "platform/windows.h"

// Replaces oid (released first) by the identifier of the variable `name`: the first field of
// its "MIB Variables" entry, or of defaultEntry when the section has no such key. A field the
// library cannot read (an empty entry) leaves oid empty.
void ReadWalkBound(LPCSTR name, LPCSTR defaultEntry, smiOID &oid);

// Whether start lies below end, comparing the identifiers in full.
bool StartBelowEnd(const smiOID &start, const smiOID &end);

// Releases an identifier the library made and leaves it empty.
void ReleaseOid(smiOID &oid);
