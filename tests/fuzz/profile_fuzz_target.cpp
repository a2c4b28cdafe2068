// Fuzz entry point of the private-profile parser: any file's bytes must parse without a fault
// and give back exactly the same text; every key a section lists must have a value; and a value
// written back into the file must read back as written while every other entry keeps its value.
#include "platform/kernel/profile_file.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>

using kv::kernel::ProfileFile;

namespace {

bool sameName(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Every (section, key) -> value the file gives, sections and keys as listed.
std::map<std::pair<std::string, std::string>, std::string> entries(const ProfileFile &file)
{
    std::map<std::pair<std::string, std::string>, std::string> all;
    for (const std::string &section : file.sections()) {
        for (const std::string &key : file.keys(section)) {
            const auto value = file.value(section, key);
            if (!value)
                std::abort(); // a listed key without a value
            all.emplace(std::make_pair(section, key), *value);
        }
    }
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view contents(reinterpret_cast<const char *>(data), size);
    ProfileFile file = ProfileFile::parse(contents);
    if (file.text() != contents)
        std::abort();
    const auto before = entries(file);

    // Write a plain entry into the first listed section (or a new one) and read the file again
    // as a program would.
    const auto sections = file.sections();
    const std::string section = sections.empty() ? "Fuzz" : sections.front();
    const std::string key = "FuzzKey" + std::to_string(size % 7);
    const std::string value = "value" + std::to_string(size);
    // Only names that read back are written; the profile calls refuse the others.
    if (section.empty() || section.find_first_of("[]\r\n;=") != std::string::npos || section.front() == ' ' ||
        section.back() == ' ' || section.front() == '\t' || section.back() == '\t')
        return 0;
    file.setValue(section, key, value);
    const ProfileFile reread = ProfileFile::parse(file.text());
    const auto written = reread.value(section, key);
    if (!written || *written != value)
        std::abort();
    for (const auto &[name, old] : before) {
        if (sameName(name.first, section) && sameName(name.second, key))
            continue; // the written key itself, in whatever case it was spelt
        const auto now = reread.value(name.first, name.second);
        if (!now || *now != old)
            std::abort();
    }

    file.removeKey(section, key);
    if (ProfileFile::parse(file.text()).value(section, key))
        std::abort();
    return 0;
}
