// The value axis of a graph panel: a scale of round steps that covers the panel's values, the
// texts of its marks and of the latest value. Large numbers take SI prefixes ("350 k",
// "1.2 M/s"), a rate its unit, a duration (TimeTicks, in seconds) days, hours, minutes and
// seconds ("3 d 4 h", "12 min", "45 s").
#pragma once

#include <QString>

namespace kv::user {

enum class GraphUnit {
    None,     // a number as it is
    PerSecond, // a rate
    Seconds,  // a duration
};

// Marks at lo + k * step for k from 0 to steps; every value lies between lo and hi.
struct GraphScale {
    double lo = 0;
    double hi = 1;
    double step = 1;
    int steps = 1;
    double mark(int k) const { return lo + k * step; }
    bool operator==(const GraphScale &) const = default;
};

// The scale for values from low to high: steps of 1, 2 or 5 times a power of ten, or for a
// duration of whole seconds, minutes, hours or days; some four steps in all.
GraphScale graphScaleFor(double low, double high, GraphUnit unit);

// The text of a mark of the scale: all marks of one scale take the same SI prefix and as many
// decimals as its step needs.
QString graphMarkText(double value, const GraphScale &scale, GraphUnit unit);

// The text of one value as the panel's title shows the latest: some three significant digits
// with an SI prefix from 10,000 up, a duration to the second (to the hundredth under a minute).
QString graphValueText(double value, GraphUnit unit);

} // namespace kv::user
