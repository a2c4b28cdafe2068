// kv_mibload, the kit's MIB module loader: the one process that runs libsmi. The import starts
// it for each module and reads its answer, so that a module that crashes libsmi or keeps it
// busy ends this process only. Not for operators: kv_wsnmp --import-mib is their command.
//
//   kv_mibload SEARCHPATH FILE   writes the module's contents as one JSON object, ends 0
#include "mib/loader/smi_reading.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kv_mibload SEARCHPATH FILE\n");
        return 2;
    }
    const std::string answer = kv::mib::toJson(kv::mib::readModule(argv[2], argv[1]));
    if (std::fwrite(answer.data(), 1, answer.size(), stdout) != answer.size() || std::fflush(stdout) != 0)
        return 1;
    return 0;
}
