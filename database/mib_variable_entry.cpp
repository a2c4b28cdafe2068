/*
 * Takes the text of a variable's database entry apart at its commas and turns its keywords into
 * what a request needs. MibVariableEntry::parse stores the fields that splitMibFields finds, and
 * syntax() and writable() interpret the stored keywords at each call. mibObjectIdentifier finds
 * the first field by itself, without building the list.
 */
#include "database/mib_variable_entry.h"

#include "platform/windows.h"

namespace kv::database {

std::vector<std::string> splitMibFields(std::string_view value)
{
    std::vector<std::string> fields;
    std::size_t position = 0;
    while (position < value.size()) {
        const std::size_t start = value.find_first_not_of(',', position);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = value.find(',', start);
        fields.emplace_back(value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        // After the last field this is npos, which is not below size() and so ends the loop.
        position = end;
    }
    return fields;
}

std::string mibObjectIdentifier(std::string_view value)
{
    const std::size_t start = value.find_first_not_of(',');
    if (start == std::string_view::npos)
        return {};
    // Without a further comma the count is npos - start, which substr cuts to the end of the
    // value.
    return std::string(value.substr(start, value.find(',', start) - start));
}

MibVariableEntry MibVariableEntry::parse(std::string_view value)
{
    // Positions count after empty fields are dropped: "1.3,,rw" gives type "rw" and no access, so
    // syntax() is NULL and writable() false.
    const std::vector<std::string> fields = splitMibFields(value);
    MibVariableEntry entry;
    if (fields.size() > 0)
        entry.oid = fields[0];
    if (fields.size() > 1)
        entry.type = fields[1];
    if (fields.size() > 2)
        entry.access = fields[2];
    return entry;
}

smiUINT32 MibVariableEntry::syntax() const { return syntaxOfTypeKeyword(type); }

bool MibVariableEntry::writable() const { return kv::kernel::equalsIgnoringCase(access, "rw"); }

smiUINT32 syntaxOfTypeKeyword(std::string_view keyword)
{
    struct Keyword {
        const char *text;
        smiUINT32 syntax;
    };
    static constexpr Keyword keywords[] = {
        {"int", SNMP_SYNTAX_INT},    {"os", SNMP_SYNTAX_OCTETS},   {"ds", SNMP_SYNTAX_OCTETS},
        {"oid", SNMP_SYNTAX_OID},    {"c32", SNMP_SYNTAX_CNTR32}, {"tt", SNMP_SYNTAX_TIMETICKS},
    };
    for (const Keyword &k : keywords)
        if (kv::kernel::equalsIgnoringCase(keyword, k.text))
            return k.syntax;
    return SNMP_SYNTAX_NULL;
}

} // namespace kv::database
