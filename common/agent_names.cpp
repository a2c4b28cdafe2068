// The box for an "Entities" name longer than the tools' agent texts.
#include "common/agent_names.h"

#include "common/winsnmp.h"
#include "database/local_database.h"

#include <cstring>
#include <string>
#include <strings.h>

bool SayAgentNameTooLong(HWND owner, LPCSTR agentText, LPCSTR programName)
{
    constexpr std::size_t kLongest = kv::database::kAgentNameSize - 1;
    if (std::strlen(agentText) != kLongest)
        return false;
    SectionList list{};
    KVWSNMPGETSECTION(kv::database::kEntities, &list);
    for (smiUINT32 i = 0; i < list.count; ++i) {
        const char *name = list.names[i];
        if (std::strlen(name) <= kLongest || strncasecmp(name, agentText, kLongest) != 0)
            continue;
        const std::string text = "The agent \"" + std::string(name) + "\" of " + kv::database::kFileName +
                                 " has a name of " + std::to_string(std::strlen(name)) +
                                 " characters; the tools take names of at most " + std::to_string(kLongest) +
                                 ".\nGive it a shorter name with the database editor kv_wsnmp.";
        MessageBox(owner, text.c_str(), programName, MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    return false;
}
