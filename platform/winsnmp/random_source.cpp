#include "platform/winsnmp/random_source.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace kv::winsnmp {

namespace {

// Words are taken from the kernel a batch at a time, so a request id costs no system call of
// its own; each word is handed out once.
constexpr std::size_t kBatchWords = 64;

std::uint32_t randomWord()
{
    static std::uint32_t batch[kBatchWords];
    static std::size_t next = kBatchWords;
    if (next == kBatchWords) {
        // getrandom never returns short for up to 256 bytes once the pool is ready; an
        // interrupted call is asked again. Without a random source the ids would be guessable:
        // nothing sane is left.
        while (getrandom(batch, sizeof batch, 0) != static_cast<ssize_t>(sizeof batch)) {
            if (errno != EINTR)
                std::abort();
        }
        next = 0;
    }
    const std::uint32_t word = batch[next];
    batch[next++] = 0;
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
