#include "platform/winsnmp/random_source.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace kv::winsnmp {

namespace {

// Words are taken from the kernel a batch at a time, so a request id costs no system call of
// its own; each word is handed out once and wiped from the batch.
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

std::uint64_t drawToken()
{
    while (true) {
        const std::uint64_t token = (std::uint64_t{randomWord()} << 32) | randomWord();
        if (token != 0)
            return token;
    }
}

} // namespace kv::winsnmp
