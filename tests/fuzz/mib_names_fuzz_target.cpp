// Fuzz entry point of the MIB names: any bytes as a names file must read without a fault, every
// name read must be written back and read again unchanged, and every identifier in it must be
// shown by the name whose prefix it has; the same bytes as the loader child's answer must be
// read or refused (std::runtime_error), never crash.
#include "mib/module_contents.h"
#include "mib/names/mib_names.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string scratchFile()
{
    const char *dir = std::getenv("KV_FUZZ_DIR");
    std::string folder = dir && *dir ? dir : "/tmp";
    ::mkdir(folder.c_str(), 0700);
    return folder + "/names-" + std::to_string(::getpid()) + ".txt";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    bool complete = false;
    try {
        kv::mib::fromLines(text, complete);
    } catch (const std::runtime_error &) {
    }

    static const std::string path = scratchFile();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    const kv::mib::NameTable names = kv::mib::readNamesFile(path);
    if (!kv::mib::writeNamesFile(path, names) || kv::mib::readNamesFile(path) != names)
        std::abort();
    const kv::mib::MibNames lookup(names);
    for (const auto &[oid, name] : names) {
        const std::string dotted = kv::mib::dottedOid(oid);
        if (lookup.identifierText(dotted) != name || lookup.identifierText(dotted + ".7") != name + ".7")
            std::abort();
        if (kv::mib::parseOid(dotted) != oid)
            std::abort();
    }
    return 0;
}
