// The value of a "MIB Variables" entry: object identifier, type keyword and access keyword,
// separated by commas, e.g. "1.3.6.1.2.1.1.4.0,ds,rw".
#pragma once

#include "common/winsnmp.h"

#include <string>
#include <string_view>
#include <vector>

namespace kv::database {

// The fields of a value: leading commas are skipped and a run of commas is one separator,
// so no field is ever empty (in "a,,rw" the second field is "rw").
std::vector<std::string> splitMibFields(std::string_view value);

// What the get, poll and walk tools request: the first field (leading commas skipped, ending at
// the next comma or the end of the value); empty when the value holds no field at all.
std::string mibObjectIdentifier(std::string_view value);

// The entry as the set tool reads it. Absent fields are empty.
struct MibVariableEntry {
    std::string oid;
    std::string type;   // type keyword
    std::string access; // access keyword

    static MibVariableEntry parse(std::string_view value);
    // The syntax of the value to send, by the type keyword.
    smiUINT32 syntax() const;
    // Only "rw" (any case) marks a variable writable.
    bool writable() const;
};

// Type keyword to syntax, without regard to case: "int" INTEGER, "os" and "ds" OCTET STRING,
// "oid" OBJECT IDENTIFIER, "c32" Counter32, "tt" TimeTicks; anything else NULL.
smiUINT32 syntaxOfTypeKeyword(std::string_view keyword);

} // namespace kv::database
