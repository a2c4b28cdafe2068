// Where a program finds the kit's shared files: relative to its own executable, so that an
// installed kit runs from any prefix and the build tree (which has the same layout) as well.
#include "platform/windows.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kv::kernel {

std::string programDirectory()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

std::string shareDirectory()
{
    if (const char *share = std::getenv("KV_SHARE_DIR"); share && *share)
        return share;
    return (std::filesystem::path(programDirectory()).parent_path() / "share" / "kv-winsnmp").string();
}

} // namespace kv::kernel
