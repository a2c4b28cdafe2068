// How the numeric fields of the "Trap PDU Setup" dialog become the numbers of a trap: the
// Generic and Specific fields, the TimeStamp field, and the rule that ties specific to generic.
#pragma once

#include "common/winsnmp.h"

// The highest generic-trap number (enterpriseSpecific); a higher one no receiver accepts.
constexpr smiUINT32 kHighestGenericTrap = 6;
// The highest specific-trap number: the field is an INTEGER on the wire.
constexpr smiUINT32 kHighestSpecificTrap = 0x7FFFFFFF;

// The Generic and Specific fields: leading blanks and tabs skipped, then the decimal digits up
// to the first other character; text without digits gives 0. A number past 32 bits reads as
// 0xFFFFFFFF, so that it is refused as too high instead of wrapping round to a small one.
smiUINT32 ReadTrapNumber(LPCSTR text);

// The TimeStamp field: leading blanks and tabs skipped, an optional sign, then the decimal
// digits up to the first other character; text without digits gives 0. The number is taken
// modulo 2^32, as a 32-bit count holds it (so -1 is 4294967295).
smiUINT32 ReadTimeStamp(LPCSTR text);

// A generic trap below enterpriseSpecific carries no specific number.
smiUINT32 SpecificForGeneric(smiUINT32 generic, smiUINT32 specific);
