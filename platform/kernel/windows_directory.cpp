// The Windows directory: where profile files without a directory of their own live.
#include "platform/windows.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

std::string windowsDirectoryPath()
{
    if (const char *windir = std::getenv("KV_WINDIR"); windir && *windir)
        return windir;
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/kv_wsnmp";
    const char *home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/kv_wsnmp";
}

} // namespace

namespace kv::kernel {

// The directory as a path, created (with the user's usual mode) when missing.
std::string windowsDirectory()
{
    std::string path = windowsDirectoryPath();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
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
