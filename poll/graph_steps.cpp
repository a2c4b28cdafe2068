// The rates and breaks of the poll graph's lines.
#include "poll/graph_steps.h"

namespace {

constexpr std::uint64_t kCounter32Modulus = std::uint64_t{1} << 32;

bool isCounter(smiUINT32 syntax)
{
    return syntax == SNMP_SYNTAX_CNTR32 || syntax == SNMP_SYNTAX_CNTR64;
}

std::uint64_t countOf(const smiVALUE &value)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined;
    // hipart 1 and lopart 5 give 4294967301.
    if (value.syntax == SNMP_SYNTAX_CNTR64)
        return (std::uint64_t{value.value.hNumber.hipart} << 32) | value.value.hNumber.lopart;
    return value.value.uNumber;
}

} // namespace

bool IsGraphNumber(smiUINT32 syntax)
{
    switch (syntax) {
    case SNMP_SYNTAX_INT:
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_UINT32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_CNTR64:
        return true;
    default:
        return false;
    }
}

GraphStep NextGraphStep(CounterReading &reading, const smiVALUE &value, DWORD arrival, bool restarted)
{
    if (!isCounter(value.syntax)) {
        // A rate never spans a reply in which the row was no counter.
        reading.held = false;
        if (!IsGraphNumber(value.syntax))
            return {.kind = GraphStepKind::NotNumber};
        if (value.syntax == SNMP_SYNTAX_TIMETICKS)
            return {.kind = GraphStepKind::Point, .value = value.value.uNumber / 100.0, .duration = true};
        const double number = value.syntax == SNMP_SYNTAX_INT ? static_cast<double>(value.value.sNumber)
                                                              : static_cast<double>(value.value.uNumber);
        return {.kind = GraphStepKind::Point, .value = number};
    }

    const std::uint64_t count = countOf(value);
    const CounterReading earlier = reading;
    const DWORD elapsed = arrival - earlier.arrival; // tick counts wrap: an unsigned difference
    if (earlier.held && earlier.syntax == value.syntax && !restarted && elapsed == 0)
        return {.kind = GraphStepKind::Nothing, .rate = true};
    reading = {.held = true, .syntax = value.syntax, .count = count, .arrival = arrival};
    if (!earlier.held || earlier.syntax != value.syntax || restarted)
        return {.kind = GraphStepKind::Gap, .rate = true};

    std::uint64_t delta = 0;
    if (count >= earlier.count)
        delta = count - earlier.count;
    else if (value.syntax == SNMP_SYNTAX_CNTR32)
        delta = count + kCounter32Modulus - earlier.count;
    else
        return {.kind = GraphStepKind::Gap, .rate = true};
    return {.kind = GraphStepKind::Point, .value = static_cast<double>(delta) * 1000.0 / elapsed, .rate = true};
}
