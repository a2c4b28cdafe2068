#include "platform/winsnmp/hub_paths.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kv::winsnmp {

std::optional<std::string> hubDirectory()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string directory = (runtime && *runtime) ? std::string(runtime) + "/kv_wsnmp"
                                                        : "/tmp/kv_wsnmp-" + std::to_string(getuid());
    if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat info {};
    if (lstat(directory.c_str(), &info) != 0)
        return std::nullopt;
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 0077) != 0)
        return std::nullopt;
    return directory;
}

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
