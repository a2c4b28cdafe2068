// The names files as the trap receiver last read them, with the times they were changed then.
#include "trapreceive/trap_names.h"

#include "mib/names/mib_names.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

struct LoadedNames {
    fs::file_time_type imported{};
    fs::file_time_type base{};
    bool loaded = false;
    kv::mib::MibNames names{{}};
};

LoadedNames gLoaded;

fs::file_time_type changedAt(const std::string &path)
{
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(path, error);
    return error ? fs::file_time_type{} : time;
}

const kv::mib::MibNames &currentNames()
{
    const fs::file_time_type imported = changedAt(kv::mib::importedNamesPath());
    const fs::file_time_type base = changedAt(kv::mib::baseNamesPath());
    if (!gLoaded.loaded || imported != gLoaded.imported || base != gLoaded.base) {
        gLoaded.names = kv::mib::MibNames::load();
        gLoaded.imported = imported;
        gLoaded.base = base;
        gLoaded.loaded = true;
    }
    return gLoaded.names;
}

} // namespace

std::optional<std::string> NotificationDescriptor(const std::string &trapOid)
{
    std::optional<std::string> name = currentNames().exactName(trapOid);
    if (!name)
        return std::nullopt;
    return name->substr(name->find("::") + 2);
}
