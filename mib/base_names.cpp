// base_mib_names OUT MODULE...: the names of the kit's base modules, written at build time
// into the kit's MIB folder. Each module is read by the loader child with the modules' own folder
// as the only path, so the file holds nothing but the kit's modules; a module that does not load
// fails the build.
#include "mib/module_loader_process.h"
#include "mib/names/names_file.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: base_mib_names OUT MODULE...\n");
        return 2;
    }
    kv::mib::NameTable names;
    for (int i = 2; i < argc; ++i) {
        const std::string file = argv[i];
        const std::size_t slash = file.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
        const kv::mib::LoadOutcome outcome = kv::mib::runLoader(file, folder);
        if (outcome.status != kv::mib::LoadOutcome::Status::Loaded || outcome.contents.moduleName.empty()) {
            std::fprintf(stderr, "%s: %s\n", file.c_str(), outcome.failure.empty() ? "does not load" : outcome.failure.c_str());
            return 1;
        }
        // An error fails the build; severity 3 (such as an object-identifier index, which can
        // have no size, in a table the published module defines so) is only said.
        bool fatal = false;
        for (const kv::mib::LoadMessage &message : outcome.contents.messages) {
            if (message.severity > kv::mib::kLastErrorSeverity)
                continue;
            std::fprintf(stderr, "%s:%d: %s%s\n", message.file.c_str(), message.line,
                         message.severity == kv::mib::kLastErrorSeverity ? "note: " : "", message.text.c_str());
            fatal = fatal || message.severity < kv::mib::kLastErrorSeverity;
        }
        if (fatal)
            return 1;
        const std::string own = outcome.contents.moduleName + "::";
        for (const kv::mib::NodeName &node : outcome.contents.names)
            if (node.name.compare(0, own.size(), own) == 0)
                if (auto oid = kv::mib::parseOid(node.oid))
                    names[*oid] = node.name;
    }
    if (!kv::mib::writeNamesFile(argv[1], names)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
