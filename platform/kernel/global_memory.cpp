// Global memory blocks: plain heap blocks, locked for their whole life.
#include "platform/windows.h"

#include <cstdlib>

// A block of size 0 is given one byte, so that every successful allocation is a distinct
// pointer; a failed allocation gives null.
void *GlobalAllocPtr(UINT flags, DWORD size)
{
    const std::size_t bytes = size == 0 ? 1 : size;
    return (flags & GMEM_ZEROINIT) ? std::calloc(1, bytes) : std::malloc(bytes);
}

void GlobalFreePtr(void *block) { std::free(block); }
