// Local timestamps with milliseconds and the zone's offset, in zones east and west of UTC.
#include "platform/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Formats fixed instants as local timestamps under several TZ values and compares the text; InZone
// sets TZ for one scope and then puts back the old value, or its absence, so the zone does not
// leak into later tests.
class InZone {
public:
    explicit InZone(const char *zone)
    {
        // Copied, because setenv may invalidate the pointer that getenv returned.
        if (const char *old = std::getenv("TZ"))
            old_ = old, hadOld_ = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~InZone()
    {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    bool hadOld_ = false;
};

TEST(LocalTimestamp, MillisecondsAndOffsetOfTheZone)
{
    // TZ strings count the offset westward, so EST5 prints -05:00 and IST-5:30 prints +05:30.
    const struct {
        const char *zone;
        std::int64_t unixMs;
        const char *stamp;
    } cases[] = {
        {"UTC0", 1798201588123, "2026-12-25T12:26:28.123+00:00"},
        {"EST5", 1798201588005, "2026-12-25T07:26:28.005-05:00"},
        {"IST-5:30", 1798201588999, "2026-12-25T17:56:28.999+05:30"},
        {"UTC0", -1, "1969-12-31T23:59:59.999+00:00"}, // before 1970 the milliseconds still count up
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone);
        InZone zone(c.zone);
        char stamp[kv::kernel::kLocalTimestampSize];
        kv::kernel::formatLocalTimestamp(c.unixMs, stamp);
        EXPECT_STREQ(stamp, c.stamp);
    }
}

} // namespace
