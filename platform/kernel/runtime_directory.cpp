// The user's private runtime folder of the kit.
#include "platform/windows.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kv::kernel {

std::optional<std::string> runtimeDirectory()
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

} // namespace kv::kernel
