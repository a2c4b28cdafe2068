// The Windows directory: where profile files without a directory of their own live.
#include "platform/windows.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace kv::kernel {

std::string windowsDirectoryLocation()
{
    std::string path;
    if (const char *windir = std::getenv("KV_WINDIR"); windir && *windir)
        path = windir;
    else if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        path = std::string(config) + "/kv_wsnmp";
    else if (const char *home = std::getenv("HOME"); home && *home)
        path = std::string(home) + "/.config/kv_wsnmp";
    else
        path = "./.config/kv_wsnmp";
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The directory as a path, created when missing: its parents with the user's usual mode, the
// directory itself private to its user (0700), as it holds the local database. A directory
// that exists keeps the mode its owner gave it.
std::string windowsDirectory()
{
    const std::string path = windowsDirectoryLocation();
    std::error_code ignored;
    if (!std::filesystem::is_directory(path, ignored)) {
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        if (!parent.empty())
            std::filesystem::create_directories(parent, ignored);
        ::mkdir(path.c_str(), 0700);
    }
    return path;
}

} // namespace kv::kernel

UINT GetWindowsDirectory(LPSTR buffer, UINT bufferSize)
{
    const std::string path = kv::kernel::windowsDirectory();
    // As on the original: when the buffer is too small, the size needed is returned and
    // nothing is copied.
    if (!buffer || path.size() + 1 > bufferSize)
        return static_cast<UINT>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<UINT>(path.size());
}
