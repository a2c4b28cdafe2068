// kv_mibload, the kit's MIB module loader: the one process that runs libsmi. The import starts
// it for each module and reads its answer, so that a module that crashes libsmi or keeps it
// busy ends this process only. Not for operators: kv_wsnmp --import-mib is their command.
//
//   kv_mibload SEARCHPATH FILE   writes libsmi's messages as they come, then the module's
//                                contents (JSON lines, module_contents.h), and ends 0
#include "mib/loader/smi_reading.h"

#include <cstdio>
#include <string>

// Under AddressSanitizer: libsmi is built without frame pointers, so only the full unwinder
// shows its frames in a leak report, which the leak suppressions of the tests then match. A
// crash of libsmi on a bad module is what this process exists to take: it ends by the signal,
// which the import reports, rather than with a sanitizer report of libsmi's code.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0:handle_segv=0";
}

namespace {

bool writeAll(const std::string &text)
{
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

void writeMessage(const kv::mib::LoadMessage &message)
{
    writeAll(kv::mib::messageLine(message));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kv_mibload SEARCHPATH FILE\n");
        return 2;
    }
    return writeAll(kv::mib::contentsLine(kv::mib::readModule(argv[2], argv[1], writeMessage))) ? 0 : 1;
}
