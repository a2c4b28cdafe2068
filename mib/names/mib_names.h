// The names the walk tool and the trap receiver show: both names files read once, the
// Windows directory's (the operator's imports) before the kit's base modules'.
#pragma once

#include "mib/names/names_file.h"

namespace kv::mib {

class MibNames {
public:
    // Reads both files as they are now.
    static MibNames load();
    explicit MibNames(NameTable names) : names_(std::move(names)) {}

    // MODULE::descriptor.rest for the longest prefix a module names, or the dotted numbers
    // when none does (and for text that is not an identifier).
    std::string identifierText(const std::string &dotted) const;
    // The name of exactly this identifier, when a module names it.
    std::optional<std::string> exactName(const std::string &dotted) const;

private:
    NameTable names_;
};

} // namespace kv::mib
