// Lookup of identifiers in the names files.
#include "mib/names/mib_names.h"

namespace kv::mib {

MibNames MibNames::load()
{
    NameTable names = readNamesFile(importedNamesPath());
    // The operator's imports name an identifier first; the base modules fill in the rest.
    names.merge(readNamesFile(baseNamesPath()));
    return MibNames(std::move(names));
}

std::string MibNames::identifierText(const std::string &dotted) const
{
    const std::optional<Oid> oid = parseOid(dotted);
    if (!oid)
        return dotted;
    Oid prefix = *oid;
    while (!prefix.empty()) {
        if (auto found = names_.find(prefix); found != names_.end()) {
            std::string text = found->second;
            for (std::size_t i = prefix.size(); i < oid->size(); ++i)
                text += '.' + std::to_string((*oid)[i]);
            return text;
        }
        prefix.pop_back();
    }
    return dotted;
}

std::optional<std::string> MibNames::exactName(const std::string &dotted) const
{
    const std::optional<Oid> oid = parseOid(dotted);
    if (!oid)
        return std::nullopt;
    auto found = names_.find(*oid);
    if (found == names_.end())
        return std::nullopt;
    return found->second;
}

} // namespace kv::mib
