// Looking a program up in the table that the build writes from cmake/KitPrograms.cmake.
#include "platform/user/kit_programs.h"

#include <cstring>

namespace kv::user {

const KitProgram *findKitProgram(const char *module)
{
    if (!module)
        return nullptr;
    for (std::size_t i = 0; i < kKitProgramCount; ++i)
        if (std::strcmp(kKitPrograms[i].module, module) == 0)
            return &kKitPrograms[i];
    return nullptr;
}

} // namespace kv::user
