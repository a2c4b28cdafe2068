#include "platform/winsnmp/hub_paths.h"

#include "platform/windows.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kv::winsnmp {

std::optional<std::string> hubDirectory() { return kv::kernel::runtimeDirectory(); }

std::string hubSocketPath(const std::string &directory) { return directory + "/hub"; }
std::string hubLockPath(const std::string &directory) { return directory + "/hub.lock"; }

bool hubClaimed(const std::string &directory)
{
    // The lock file names the process that holds it. Trying the lock here could keep a helper
    // that claims it at that moment from serving, so the process is looked for instead.
    const int fd = ::open(hubLockPath(directory).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    char text[16] = {};
    const ssize_t count = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    const long pid = count > 0 ? std::strtol(text, nullptr, 10) : 0;
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

} // namespace kv::winsnmp
