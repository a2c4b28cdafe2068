// A window manager on a test's (or a benchmark's) X display: icewm with preferences of its
// own, kept in the test's folders.
#pragma once

#include "tests/client/kv_driver.h"

#include <string>

namespace kvtest {

// Starts icewm on the display with the preferences text (icewm's "preferences" file) and waits
// until it manages the screen: its process, to stop when done, or -1 when it did not manage the
// screen in time (it is stopped then).
int startWindowManager(const TestDirs &dirs, const std::string &display, const std::string &preferences);

} // namespace kvtest
