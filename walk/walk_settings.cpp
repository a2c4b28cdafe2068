// Reading the walk's settings from section "Walk" of the local database.
#include "walk/walk_settings.h"

#include "database/local_database.h"
#include "database/profile_number.h"

#include <cstdio>

namespace {

namespace db = kv::database;

constexpr int kValueSize = 32;

// Falls back to defaultValue silently when the key is absent or empty, but with a message when its
// text is rejected.
LONG readSetting(LPCSTR key, long defaultValue, long largest)
{
    char value[kValueSize] = "";
    // Text beyond 31 characters is cut, as the buffer also holds the terminating null.
    GetPrivateProfileString(db::kWalk, key, "", value, sizeof value, db::kFileName);
    if (value[0] == '\0')
        return static_cast<LONG>(defaultValue);
    // Tests whether a number came back, not its value, so "0" is kept and does not become the
    // default.
    if (const auto number = db::profileNumber(value, 0, static_cast<unsigned long long>(largest)))
        return static_cast<LONG>(*number);
    std::fprintf(stderr, "kv_walk: %s [%s] %s=%s is no number from 0 to %ld; %ld is used\n", db::kFileName, db::kWalk,
                 key, value, largest, defaultValue);
    std::fflush(stderr);
    return static_cast<LONG>(defaultValue);
}

} // namespace

WalkSettings ReadWalkSettings()
{
    return WalkSettings{
        .maxRepetitions = readSetting(db::kMaxRepetitions, db::kDefaultMaxRepetitions, db::kLargestMaxRepetitions),
        .resultsLimit = readSetting(db::kResultsLimit, db::kDefaultResultsLimit, db::kLargestResultsLimit),
        .names = readSetting(db::kNames, 0, 1) == 1,
    };
}
