#include "platform/winsnmp/hub_paths.h"

#include "platform/windows.h"

namespace kv::winsnmp {

std::optional<std::string> hubDirectory() { return kv::kernel::runtimeDirectory(); }

std::string hubSocketPath(const std::string &directory) { return directory + "/hub"; }
std::string hubLockPath(const std::string &directory) { return directory + "/hub.lock"; }

} // namespace kv::winsnmp
