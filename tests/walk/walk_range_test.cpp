// The walk's range: names looked up in "MIB Variables" (the whole MIB for names it lacks), and
// the start that must lie below the end.
#include "walk/walk_range.h"

#include "tests/walk/walk_library.h"

#include <gtest/gtest.h>

namespace {

TEST(WalkRange, NamesGiveTheirIdentifiersAndTheStartMustLieBelowTheEnd)
{
    walk_test::StartedLibrary library("[MIB Variables]\n"
                                      "sysDescr=1.3.6.1.2.1.1.1.0,ds,ro\n"
                                      "sysName=,,1.3.6.1.2.1.1.5.0,ds,rw\n"
                                      "system=1.3.6.1.2.1.1\n"
                                      "ifSpeed.9=1.3.6.1.2.1.2.2.1.5.9\n"
                                      "ifSpeed.10=1.3.6.1.2.1.2.2.1.5.10\n"
                                      "Empty=\n");
    const struct {
        const char *start;
        const char *end;
        bool below;
    } cases[] = {
        {"sysDescr", "sysName", true},
        {"sysName", "sysDescr", false},
        {"sysDescr", "sysDescr", false},      // the same variable
        {"system", "sysDescr", true},         // a prefix lies below
        {"ifSpeed.10", "ifSpeed.9", false},   // by number, not by text
        {"", "", true},                       // no names: 0.0 to 9.9
        {"1.3.6.1.2.1.1.1.0", "sysDescr", true}, // a typed identifier is no key: 0.0
        {"sysDescr", "1.3.6.1.2.1.1.1.0", true},  // ... and as the end, 9.9
        {"SYSNAME", "sysdescr", false},       // keys without regard to case
    };
    smiOID start{}, end{};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.start) + " .. " + c.end);
        ReadWalkBound(c.start, "0.0", start);
        ReadWalkBound(c.end, "9.9", end);
        EXPECT_EQ(StartBelowEnd(start, end), c.below);
    }
    // An entry without an identifier leaves the bound empty.
    ReadWalkBound("Empty", "0.0", start);
    EXPECT_EQ(start.len, 0u);
    EXPECT_EQ(start.ptr, nullptr);
    ReleaseOid(start);
    ReleaseOid(end);
}

} // namespace
