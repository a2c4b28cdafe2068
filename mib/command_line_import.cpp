// The command-line import: every scalar of the module (with --all every readable column too,
// at the given instance) that [MIB Variables] does not hold yet, and its enterprise nodes; one
// line per entry on standard output, libsmi's messages on standard error.
#include "mib/command_line_import.h"

#include "mib/module_import.h"
#include "mib/names/names_file.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace kv::mib {

namespace {

constexpr char kProgram[] = "kv_wsnmp";
constexpr int kUsageError = 2;

struct ImportRequest {
    std::string file;
    std::string instance = "1";
    bool allColumns = false;
};

int usageError(const std::string &text)
{
    std::fprintf(stderr, "%s: %s (try '%s --help')\n", kProgram, text.c_str(), kProgram);
    return kUsageError;
}

void say(const EntryChange &change)
{
    if (change.added)
        std::printf("added %s=%s\n", change.name.c_str(), change.value.c_str());
    else
        std::printf("kept %s\n", change.name.c_str());
}

} // namespace

std::optional<int> importFromCommandLine(int argc, char **argv)
{
    bool asked = false;
    for (int i = 1; i < argc; ++i)
        asked = asked || std::strcmp(argv[i], kImportOption) == 0;
    if (!asked)
        return std::nullopt;

    ImportRequest request;
    bool haveFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == kImportOption || argument == "--instance") {
            if (i + 1 >= argc)
                return usageError("option '" + argument + "' needs a value");
            (argument == kImportOption ? request.file : request.instance) = argv[++i];
            haveFile = haveFile || argument == kImportOption;
        } else if (argument == "--all") {
            request.allColumns = true;
        } else {
            return usageError((argument.size() > 1 && argument[0] == '-' ? "unknown option '" : "unexpected argument '") +
                              argument + "'");
        }
    }
    if (!haveFile || request.file.empty())
        return usageError("option '--import-mib' needs a file");
    if (!isInstance(request.instance))
        return usageError("the instance '" + request.instance + "' is not dotted numbers");

    const LoadedModule loaded = loadModuleForImport(request.file);
    for (const std::string &error : loaded.errors)
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    for (const std::string &warning : loaded.warnings)
        std::fprintf(stderr, "%s: warning: %s\n", kProgram, warning.c_str());
    if (loaded.refused) {
        std::fprintf(stderr, "%s: %s not imported; the local database is unchanged\n", kProgram, request.file.c_str());
        return 1;
    }

    std::vector<EntryChange> changes;
    for (const MibObject &object : loaded.contents.objects)
        if (isVariable(object) && (object.kind != ObjectKind::Column || request.allColumns))
            changes.push_back(planVariable(object, request.instance));
    for (const EnterpriseNode &node : loaded.contents.enterprises)
        changes.push_back(planEnterprise(node));
    // One write of the local database for the whole import: all of it or, failing, none.
    if (!writeImport(loaded.contents, changes)) {
        std::fprintf(stderr, "%s: the local database or %s could not be written\n", kProgram, kNamesFileName);
        return 1;
    }
    for (const EntryChange &change : changes)
        say(change);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace kv::mib
