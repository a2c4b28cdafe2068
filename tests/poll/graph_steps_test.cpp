// What each reply adds to a row's line: values as they are, TimeTicks as seconds, counters as
// rates per second, breaks where no rate can be taken.
#include "poll/graph_steps.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Fills the unsigned member of the value union, so a negative integer has to be built by hand
// through sNumber.
smiVALUE number(smiUINT32 syntax, smiUINT32 value)
{
    smiVALUE v{};
    v.syntax = syntax;
    v.value.uNumber = value;
    return v;
}

// Splits the count into the two 32-bit halves of the SNMP type: 0x100000000 + 3000 becomes hipart
// 1 and lopart 3000.
smiVALUE counter64(std::uint64_t count)
{
    smiVALUE v{};
    v.syntax = SNMP_SYNTAX_CNTR64;
    v.value.hNumber = {.hipart = static_cast<smiUINT32>(count >> 32), .lopart = static_cast<smiUINT32>(count)};
    return v;
}

// One reply as the poller would hand it over. The arrival is a 32-bit count of milliseconds that
// may wrap, and restarted says that sysUpTime went back.
struct Reading {
    smiVALUE value;
    DWORD arrival;
    bool restarted = false;
};

struct Step {
    GraphStepKind kind;
    double value = 0;
    bool duration = false;
    bool operator==(const Step &) const = default;
};

std::vector<Step> stepsOf(const std::vector<Reading> &readings)
{
    CounterReading track;
    std::vector<Step> steps;
    for (const Reading &r : readings) {
        const GraphStep s = NextGraphStep(track, r.value, r.arrival, r.restarted);
        steps.push_back({s.kind, s.value, s.duration});
    }
    return steps;
}

constexpr auto Point = GraphStepKind::Point;
constexpr auto Gap = GraphStepKind::Gap;
constexpr auto NotNumber = GraphStepKind::NotNumber;
constexpr auto Nothing = GraphStepKind::Nothing;

TEST(GraphSteps, EachSyntaxAndCounterEvent)
{
    smiVALUE negative{};
    negative.syntax = SNMP_SYNTAX_INT;
    negative.value.sNumber = -42;
    smiVALUE text{};
    text.syntax = SNMP_SYNTAX_OCTETS;
    const struct {
        const char *what;
        std::vector<Reading> readings;
        std::vector<Step> steps;
    } cases[] = {
        {"numbers are drawn as they are, TimeTicks as the seconds they count",
         {{negative, 0}, {number(SNMP_SYNTAX_GAUGE32, 4000000000u), 1}, {number(SNMP_SYNTAX_TIMETICKS, 123), 2},
          {number(SNMP_SYNTAX_UINT32, 9), 3}},
         {{Point, -42}, {Point, 4e9}, {Point, 1.23, true}, {Point, 9}}},
        {"a counter's first reply draws no point, the next ones its rate per second",
         {{number(SNMP_SYNTAX_CNTR32, 100), 1000}, {number(SNMP_SYNTAX_CNTR32, 600), 3000},
          {number(SNMP_SYNTAX_CNTR32, 600), 3500}},
         {{Gap}, {Point, 250}, {Point, 0}}},
        {"a Counter32 going down wrapped once",
         {{number(SNMP_SYNTAX_CNTR32, 4294967000u), 0}, {number(SNMP_SYNTAX_CNTR32, 200), 1000}},
         {{Gap}, {Point, 496}}},
        {"a Counter32 going down while sysUpTime went back was reset",
         {{number(SNMP_SYNTAX_CNTR32, 5000), 0}, {number(SNMP_SYNTAX_CNTR32, 10), 1000, true},
          {number(SNMP_SYNTAX_CNTR32, 110), 2000}},
         {{Gap}, {Gap}, {Point, 100}}},
        {"a restart breaks the line even when the counter rose",
         {{number(SNMP_SYNTAX_CNTR32, 10), 0}, {number(SNMP_SYNTAX_CNTR32, 50), 1000, true}},
         {{Gap}, {Gap}}},
        {"a Counter64 going down was reset",
         {{counter64(0x100000000ull), 0}, {counter64(0x100000000ull + 3000), 1000}, {counter64(5), 2000},
          {counter64(1005), 4000}},
         {{Gap}, {Point, 3000}, {Gap}, {Point, 500}}},
        {"a reply in the same millisecond is no step: the next rate spans both",
         {{number(SNMP_SYNTAX_CNTR32, 0), 1000}, {number(SNMP_SYNTAX_CNTR32, 5), 1000},
          {number(SNMP_SYNTAX_CNTR32, 10), 2000}},
         {{Gap}, {Nothing}, {Point, 10}}},
        {"the tick count wrapping between two replies",
         {{number(SNMP_SYNTAX_CNTR32, 0), 0xFFFFFF00u}, {number(SNMP_SYNTAX_CNTR32, 512), 0x100u}},
         {{Gap}, {Point, 1000}}},
        {"a value without a number, and a counter after it begins again",
         {{number(SNMP_SYNTAX_CNTR32, 0), 0}, {text, 1000}, {number(SNMP_SYNTAX_CNTR32, 10), 2000},
          {number(SNMP_SYNTAX_NOSUCHINSTANCE, 0), 3000}},
         {{Gap}, {NotNumber}, {Gap}, {NotNumber}}},
        {"a counter changing its syntax begins again",
         {{number(SNMP_SYNTAX_CNTR32, 10), 0}, {counter64(20), 1000}}, {{Gap}, {Gap}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stepsOf(c.readings), c.steps);
    }
}

TEST(GraphSteps, OnlyTheSixNumericSyntaxesAreNumbers)
{
    for (smiUINT32 syntax : {SNMP_SYNTAX_INT, SNMP_SYNTAX_CNTR32, SNMP_SYNTAX_GAUGE32, SNMP_SYNTAX_UINT32,
                             SNMP_SYNTAX_TIMETICKS, SNMP_SYNTAX_CNTR64})
        EXPECT_TRUE(IsGraphNumber(syntax)) << syntax;
    // NOSUCHOBJECT stands in a reply where a value would be, so it must not be drawn as a number.
    for (smiUINT32 syntax : {SNMP_SYNTAX_OCTETS, SNMP_SYNTAX_NULL, SNMP_SYNTAX_OID, SNMP_SYNTAX_IPADDR,
                             SNMP_SYNTAX_OPAQUE, SNMP_SYNTAX_BITS, SNMP_SYNTAX_NOSUCHOBJECT, 0x142u})
        EXPECT_FALSE(IsGraphNumber(syntax)) << syntax;
}

} // namespace
