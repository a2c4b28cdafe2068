#include "database/transport_section.h"

#include "database/profile_number.h"
#include "platform/windows.h"

#include <string>

namespace kv::database {

std::optional<std::uint16_t> trapPortSetting(std::string_view value)
{
    if (value.empty())
        return kStandardTrapPort;
    if (const auto port = profileNumber(value, 1, 65535))
        return static_cast<std::uint16_t>(*port);
    return std::nullopt;
}

std::uint16_t configuredTrapPort()
{
    char value[64] = "";
    GetPrivateProfileString("Transport", "TrapPort", "", value, sizeof value, kv::kernel::kLocalDatabaseFile);
    return trapPortSetting(value).value_or(kStandardTrapPort);
}

} // namespace kv::database
