// The walk's settings in section "Walk" of the local database, read anew at every OK of the
// setup dialog: how many variables a get-bulk request asks for (0: the walk goes by get-next)
// and how many bytes of result text a walk collects before it stops (0: no limit).
#pragma once

#include "platform/windows.h"

struct WalkSettings {
    LONG maxRepetitions = 0;
    LONG resultsLimit = 0;
};

// A value that is no whole number in its range leaves that setting's default, and is named in
// one line on standard error.
WalkSettings ReadWalkSettings();
