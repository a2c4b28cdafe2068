// Reading and writing the names files.
#include "mib/names/names_file.h"

#include "platform/windows.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace kv::mib {

std::optional<Oid> parseOid(const std::string &text)
{
    Oid oid;
    const char *p = text.data();
    const char *end = p + text.size();
    while (p < end) {
        std::uint32_t number = 0;
        auto [next, error] = std::from_chars(p, end, number);
        if (error != std::errc() || next == p)
            return std::nullopt;
        oid.push_back(number);
        p = next;
        if (p < end && *p++ != '.')
            return std::nullopt;
        if (p == end && text.back() == '.')
            return std::nullopt;
    }
    if (oid.empty())
        return std::nullopt;
    return oid;
}

std::string dottedOid(const Oid &oid)
{
    std::string text;
    for (std::size_t i = 0; i < oid.size(); ++i) {
        if (i)
            text += '.';
        text += std::to_string(oid[i]);
    }
    return text;
}

NameTable readNamesFile(const std::string &path)
{
    NameTable names;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos || blank + 1 >= line.size())
            continue;
        std::optional<Oid> oid = parseOid(line.substr(0, blank));
        std::string name = line.substr(blank + 1);
        if (!name.empty() && name.back() == '\r')
            name.pop_back();
        if (oid && name.find("::") != std::string::npos)
            names.emplace(std::move(*oid), std::move(name));
    }
    return names;
}

bool writeNamesFile(const std::string &path, const NameTable &names)
{
    std::ostringstream out;
    for (const auto &[oid, name] : names)
        out << dottedOid(oid) << ' ' << name << '\n';
    return kernel::replaceFile(path, out.str(), false);
}

std::string importedNamesPath()
{
    return kernel::profilePath(kNamesFileName);
}

std::string baseNamesPath()
{
    return kernel::shareDirectory() + "/mibs/" + kNamesFileName;
}

} // namespace kv::mib
