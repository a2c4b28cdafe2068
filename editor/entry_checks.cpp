// The editor's checks of an entry against what the tools take.
#include "editor/entry_checks.h"

#include "database/entity_entry.h"
#include "database/local_database.h"
#include "database/user_entry.h"

#include <cstring>

namespace db = kv::database;

std::optional<std::string> EntryNameProblem(LPCSTR section, LPCSTR name)
{
    const std::size_t length = std::strlen(name);
    if (std::strcmp(section, db::kEntities) != 0 || length < static_cast<std::size_t>(db::kAgentNameSize))
        return std::nullopt;
    return "An agent name may have at most " + std::to_string(db::kAgentNameSize - 1) + " characters; this one has " +
           std::to_string(length) + ".";
}

std::optional<std::string> EntryValueProblem(LPCSTR section, LPCSTR name, LPCSTR value)
{
    if (std::strcmp(section, db::kEntities) == 0) {
        const auto read = db::readEntityEntry(*value != '\0' ? value : name);
        if (const auto *problem = std::get_if<db::EntityEntryProblem>(&read))
            return problem->field + ": " + problem->reason;
        return std::nullopt;
    }
    if (std::strcmp(section, db::kUsers) == 0) {
        const auto read = db::parseUserEntry(value);
        if (const auto *reason = std::get_if<std::string>(&read))
            return *reason;
    }
    return std::nullopt;
}
