/*
 * Starts an Xvfb server for a test and waits until it has reported which display number it picked,
 * giving back its process id and the display name.
 */
#include "tests/client/virtual_display.h"

#include <fstream>

namespace kvtest {

VirtualDisplay startVirtualDisplay(const TestDirs &dirs, const std::map<std::string, std::string> &env)
{
    // Xvfb writes the number of the display it took to descriptor 3.
    const std::filesystem::path number = dirs.root() / "display";
    VirtualDisplay display;
    display.pid = startProcess({"/bin/sh", "-c", "exec \"$0\" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>\"$1\"",
                                findExecutable("Xvfb"), number.string()},
                               env, dirs.work());
    waitUntil([&] {
        std::ifstream file(number);
        int taken = -1;
        // The shell creates the file before Xvfb writes to it, so an empty file means not ready
        // yet. A 99 read here becomes ":99".
        if (!(file >> taken))
            return false;
        display.name = ":" + std::to_string(taken);
        return true;
    });
    return display;
}

} // namespace kvtest
