// --help, --version and the refusal of everything else, from the table of the kit's programs.
#include "platform/user/command_line.h"

#include "platform/user/kit_programs.h"
#include "platform/windows.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace kv::user {

namespace {

// Answers the arguments that the kit's programs share: handleCommandLine checks all of them first,
// and only then sends the help or the version line to standard output. Both outputs end in
// finishOutput, whose result becomes the exit status. The program's entry in the kit table
// supplies its name and texts; without an entry the name comes from argv[0] and the paragraphs
// about the program are left out.
constexpr int kUsageError = 2;

std::string baseName(const char *path)
{
    // A null path gives an empty name and a path without a slash is kept whole, so /usr/bin/tool
    // and tool both give tool.
    const char *slash = path ? std::strrchr(path, '/') : nullptr;
    return slash ? slash + 1 : (path ? path : "");
}

void printHelp(const std::string &executable, const KitProgram *program)
{
    const std::string share = kernel::shareDirectory();
    const bool hasOptions = program && program->options && *program->options;
    std::printf("Usage: %s [--help] [--version]%s%s\n", executable.c_str(), hasOptions ? " " : "",
                hasOptions ? program->usage : "");
    if (program) {
        std::printf("%s (%s): %s.\n\n", program->name, program->module, program->summary);
        if (hasOptions)
            std::printf("%s opens its window at once, unless an option below does its work without one.\n\n"
                        "Options:\n%s\n",
                        executable.c_str(), program->options);
        else if (program->operatorStarts)
            std::printf("%s opens its window at once; it takes no other options or arguments.\n",
                        executable.c_str());
        else
            std::printf("The kit's programs start %s when they need it; it takes no other options or "
                        "arguments.\n",
                        executable.c_str());
    }
    std::printf("\nFiles:\n"
                "  Windows directory: %s\n"
                "    ($KV_WINDIR, else $XDG_CONFIG_HOME/kv_wsnmp, else ~/.config/kv_wsnmp)\n"
                "  Local database: %s in the Windows directory\n"
                "    (sample: %s/demo/KV_WSNMP.INI)\n",
                kernel::windowsDirectoryLocation().c_str(), kernel::kLocalDatabaseFile, share.c_str());
    if (program && *program->files) {
        const std::string files = program->files;
        std::size_t start = 0;
        while (start < files.size()) {
            std::size_t end = files.find('\n', start);
            if (end == std::string::npos)
                end = files.size();
            std::printf("  %s\n", files.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
    std::printf("  Help pages: %s/help\n", share.c_str());
    if (program)
        std::printf("\nSee the manual page %s(1).\n", executable.c_str());
}

// Ends with 1 when standard output could not take the text (a closed pipe, a full disk).
int finishOutput(const std::string &executable)
{
    // Output is buffered, so a failed write may show only at this flush; ferror also catches one
    // that failed earlier.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write to standard output\n", executable.c_str());
        return 1;
    }
    return 0;
}

} // namespace

std::optional<int> handleCommandLine(int argc, char **argv, const char *module)
{
    const KitProgram *program = findKitProgram(module);
    const std::string executable = program ? program->executable : baseName(argc > 0 ? argv[0] : nullptr);
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            help = true;
        } else if (argument == "--version") {
            version = true;
        } else {
            // A lone dash or an empty string counts as an unexpected argument, not as an option.
            const bool option = argument.size() > 1 && argument[0] == '-';
            std::fprintf(stderr, "%s: %s '%s' (try '%s --help')\n", executable.c_str(),
                         option ? "unknown option" : "unexpected argument", argument.c_str(),
                         executable.c_str());
            return kUsageError;
        }
    }
    // Reached only when every argument was known, so --help followed by a stray word prints no
    // help. When both options are given, help wins.
    if (help) {
        printHelp(executable, program);
        return finishOutput(executable);
    }
    if (version) {
        std::printf("%s (KV WinSNMP kit) %s\n", executable.c_str(), kKitVersion);
        return finishOutput(executable);
    }
    return std::nullopt;
}

} // namespace kv::user
