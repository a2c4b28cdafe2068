// Scales and texts of the graph control's value axes.
#include "platform/user/graph_scale.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace kv::user {

namespace {

// Numbers from this size up are written with an SI prefix.
constexpr double kPrefixFrom = 10000;
constexpr std::array<const char *, 7> kPrefixes = {"", "k", "M", "G", "T", "P", "E"};

struct Prefixed {
    double scaled;
    const char *prefix;
};

// The prefix whose power of a thousand brings the magnitude under a thousand.
int prefixIndexFor(double magnitude)
{
    if (!(magnitude >= kPrefixFrom))
        return 0;
    const int index = static_cast<int>(std::floor(std::log10(magnitude) / 3));
    return std::clamp(index, 0, static_cast<int>(kPrefixes.size()) - 1);
}

double powerOf(int prefixIndex)
{
    return std::pow(1000.0, prefixIndex);
}

QString unitSuffix(const char *prefix, GraphUnit unit)
{
    QString suffix;
    if (*prefix)
        suffix = QStringLiteral(" ") + QString::fromLatin1(prefix);
    if (unit == GraphUnit::PerSecond)
        suffix += *prefix ? QStringLiteral("/s") : QStringLiteral(" /s");
    return suffix;
}

// Drops the zeros a fixed number of decimals leaves at the end ("1.20" to "1.2", "3.0" to "3").
QString withoutTrailingZeros(QString text)
{
    if (!text.contains(QLatin1Char('.')))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString fixed(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    if (text.startsWith(QLatin1Char('-')) && text.mid(1).toDouble() == 0)
        text.remove(0, 1); // no "-0"
    return text;
}

// ---- durations -----------------------------------------------------------------------------

constexpr double kMinute = 60;
constexpr double kHour = 3600;
constexpr double kDay = 86400;

// Round steps of a duration axis, in seconds; past the last one, days in steps of 1, 2 or 5
// times a power of ten.
constexpr double kDurationSteps[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30,
                                     kMinute, 2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute,
                                     kHour, 2 * kHour, 3 * kHour, 6 * kHour, 12 * kHour, kDay};

double niceDecimalStep(double raw)
{
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double n = raw / magnitude;
    return (n <= 1 ? 1 : n <= 2 ? 2 : n <= 5 ? 5 : 10) * magnitude;
}

double niceDurationStep(double raw)
{
    for (double step : kDurationSteps)
        if (step >= raw * (1 - 1e-12))
            return step;
    return niceDecimalStep(raw / kDay) * kDay;
}

// "3 d 4 h 5 min": the parts from days down to the smallest one, leaving out those that are
// zero; seconds with the decimals given.
QString durationText(double seconds, const char *smallest, int decimals)
{
    const bool negative = seconds < 0;
    double rest = std::fabs(seconds);
    // Rounded first, so that 59.999 s is a minute, not "60 s".
    const double unit = std::pow(10.0, -decimals);
    rest = std::round(rest / unit) * unit;
    QStringList parts;
    struct Part {
        const char *name;
        double size;
    };
    static constexpr Part kParts[] = {{"d", kDay}, {"h", kHour}, {"min", kMinute}};
    for (const Part &part : kParts) {
        const double count = std::floor(rest / part.size + 1e-9);
        rest = std::max(0.0, rest - count * part.size);
        if (count > 0)
            parts << QStringLiteral("%1 %2").arg(static_cast<qint64>(count)).arg(QString::fromLatin1(part.name));
        if (std::string_view(smallest) == part.name)
            return (negative ? QStringLiteral("-") : QString()) + (parts.isEmpty() ? QStringLiteral("0 ") + QString::fromLatin1(part.name) : parts.join(QLatin1Char(' ')));
    }
    if (rest > unit / 2 || parts.isEmpty())
        parts << withoutTrailingZeros(fixed(rest, decimals)) + QStringLiteral(" s");
    return (negative ? QStringLiteral("-") : QString()) + parts.join(QLatin1Char(' '));
}

const char *smallestPartFor(double step)
{
    if (step >= kDay)
        return "d";
    if (step >= kHour)
        return "h";
    if (step >= kMinute)
        return "min";
    return "s";
}

int decimalsFor(double step)
{
    return step >= 1 ? 0 : std::min(9, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

} // namespace

GraphScale graphScaleFor(double low, double high, GraphUnit unit)
{
    // Values too close together for a step that doubles can tell apart count as one value.
    if (!(high - low > std::fabs(high) * 1e-9)) {
        const double pad = std::max(std::fabs(low) * 0.01, 1.0);
        low -= pad;
        high += pad;
    }
    const double raw = (high - low) / 4;
    const double step = unit == GraphUnit::Seconds ? niceDurationStep(raw) : niceDecimalStep(raw);
    const double lo = std::floor(low / step) * step;
    const int steps = std::clamp(static_cast<int>(std::ceil((high - lo) / step - 1e-9)), 1, 10);
    return {.lo = lo, .hi = lo + steps * step, .step = step, .steps = steps};
}

QString graphMarkText(double value, const GraphScale &scale, GraphUnit unit)
{
    if (std::fabs(value) < scale.step / 2)
        value = 0;
    if (unit == GraphUnit::Seconds)
        return durationText(value, smallestPartFor(scale.step), decimalsFor(scale.step));
    const int prefix = prefixIndexFor(std::max(std::fabs(scale.lo), std::fabs(scale.hi)));
    const double power = powerOf(prefix);
    if (value == 0)
        return QStringLiteral("0") + unitSuffix("", unit);
    return fixed(value / power, decimalsFor(scale.step / power)) + unitSuffix(kPrefixes[prefix], unit);
}

QString graphValueText(double value, GraphUnit unit)
{
    if (unit == GraphUnit::Seconds)
        return std::fabs(value) < kMinute ? durationText(value, "s", 2) : durationText(value, "s", 0);
    int prefix = prefixIndexFor(std::fabs(value));
    if (prefix == 0) {
        const bool whole = std::fabs(value - std::round(value)) < 1e-9;
        return (whole ? fixed(value, 0) : QString::number(value, 'g', 4)) + unitSuffix("", unit);
    }
    // Three significant digits; 999.96 k is written 1 M.
    auto scaledText = [&](int index) {
        const double scaled = value / powerOf(index);
        const double size = std::fabs(scaled);
        return fixed(scaled, size >= 99.95 ? 0 : size >= 9.995 ? 1 : 2);
    };
    QString text = scaledText(prefix);
    if (text.remove(QLatin1Char('-')).size() >= 4 && !text.contains(QLatin1Char('.')) &&
        prefix + 1 < static_cast<int>(kPrefixes.size()))
        ++prefix;
    return withoutTrailingZeros(scaledText(prefix)) + unitSuffix(kPrefixes[prefix], unit);
}

} // namespace kv::user
