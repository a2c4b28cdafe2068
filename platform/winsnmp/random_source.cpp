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

std::uint32_t randomBelow(std::uint32_t bound)
{
    // Rejection of the uneven tail keeps every value equally likely.
    const std::uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    std::uint32_t word = randomWord();
    while (word >= limit)
        word = randomWord();
    return word % bound;
}

} // namespace kv::winsnmp
