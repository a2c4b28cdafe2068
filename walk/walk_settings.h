// The walk's settings in section "Walk" of the local database, read anew at every OK of the
// setup dialog: how many variables a get-bulk request asks for (0: the walk goes by get-next)
// how many bytes of result text a walk collects before it stops (0: no limit), and whether
// identifiers are shown by name.
#pragma once

#include "platform/windows.h"

struct WalkSettings {
    LONG maxRepetitions = 0;
    LONG resultsLimit = 0;
    // Identifiers written as MODULE::descriptor.rest (walk_names.h); off by default, so that
    // saved lines stay as they always were.
    bool names = false;
};

// A value that is no whole number in its range leaves that setting's default, and is named in
// one line on standard error.
WalkSettings ReadWalkSettings();
