// How a typed value text becomes the value a set request carries, by the syntax that the
// variable's type keyword gives. A pure function of the text and the syntax, apart from the
// tool, so that it can be tested and fuzzed on its own.
#pragma once

#include "common/winsnmp.h"

#include <string>
#include <string_view>
#include <vector>

// The value of one binding of a set request.
struct SetValue {
    smiUINT32 syntax = SNMP_SYNTAX_NULL;
    // INTEGER (as its 32 bits), Counter32, Gauge32, TimeTicks, UInteger32.
    smiUINT32 number = 0;
    // OCTET STRING, BITS, Opaque: the text's characters, at least one byte.
    std::vector<smiBYTE> octets;
    // OBJECT IDENTIFIER: the text as typed, which the library turns into an identifier.
    std::string identifier;
};

// The value that the text gives for the syntax:
// - the number syntaxes: a decimal number (leading blanks and tabs skipped, an optional sign,
//   the digits up to the first other character, 0 without digits), wrapping modulo 2^32, so
//   "4294967295" and "-1" give the same 32 bits;
// - OCTET STRING, BITS, Opaque: the text's bytes without terminator; an empty text gives one
//   zero byte;
// - NULL: the empty value; OBJECT IDENTIFIER: the text;
// - any other syntax: the syntax with a number of 0.
SetValue ParseSetValue(std::string_view text, smiUINT32 syntax);
