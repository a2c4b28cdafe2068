// What one accepted reply adds to a row's line in the poll graph: a counter as its rate per
// second between two replies' arrival times, TimeTicks as the seconds they count, every other
// number as it is, and a break in the line wherever no rate can be taken.
#pragma once

#include "common/winsnmp.h"

#include <cstdint>

// The row's last counter reading, from which its next rate is taken.
struct CounterReading {
    bool held = false;
    smiUINT32 syntax = 0;
    std::uint64_t count = 0;
    DWORD arrival = 0; // GetTickCount when the reply came
};

enum class GraphStepKind {
    Point,     // value goes on the line
    Gap,       // the line breaks here (a counter's first reading, a reset)
    NotNumber, // the value has no number
    Nothing,   // no time passed since the last reading: the next rate spans both
};

struct GraphStep {
    GraphStepKind kind;
    double value = 0;
    bool rate = false;     // the value is a counter's rate
    bool duration = false; // the value is TimeTicks in seconds
};

// True for the syntaxes the graph draws: INTEGER, Counter32, Gauge32, UInteger32, TimeTicks
// and Counter64.
bool IsGraphNumber(smiUINT32 syntax);

// The step for the row's value arriving at the given time. restarted: a polled sysUpTime went
// back in the same reply, so the agent's counters began again and no rate spans the reset.
// A Counter32 below its last reading wrapped once; a Counter64 below it was reset.
GraphStep NextGraphStep(CounterReading &reading, const smiVALUE &value, DWORD arrival, bool restarted);
