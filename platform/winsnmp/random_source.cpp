#include "platform/winsnmp/random_source.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace kv::winsnmp {

namespace {

std::uint32_t randomWord()
{
    std::uint32_t word = 0;
    // getrandom never returns short for four bytes once the pool is ready; an interrupted call
    // is asked again. Without a random source the ids would be guessable: nothing sane is left.
    while (getrandom(&word, sizeof word, 0) != static_cast<ssize_t>(sizeof word)) {
        if (errno != EINTR)
            std::abort();
    }
    return word;
}

} // namespace

std::int32_t drawUnusedId(const std::function<bool(std::int32_t)> &inUse)
{
    // The ids in use are a vanishing part of 2^31 - 1, so a draw seldom meets one; a draw of 0
    // (no id) is drawn again as well, which keeps the others equally likely.
    while (true) {
        const auto id = static_cast<std::int32_t>(randomWord() & 0x7FFFFFFFu);
        if (id != 0 && !inUse(id))
            return id;
    }
}

} // namespace kv::winsnmp
