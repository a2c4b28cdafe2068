// An X server of a test's (or a benchmark's) own: Xvfb, which picks a free display itself.
#pragma once

#include "tests/client/kv_driver.h"

#include <map>
#include <string>

namespace kvtest {

struct VirtualDisplay {
    int pid = -1;        // the server's process, to stop when done with it
    std::string name;    // ":N"; empty when the server did not say its display in time
};

// Starts Xvfb (1280x1024, 24 bits, no TCP) with the environment, in the test's working folder,
// and waits until it names its display.
VirtualDisplay startVirtualDisplay(const TestDirs &dirs, const std::map<std::string, std::string> &env);

} // namespace kvtest
