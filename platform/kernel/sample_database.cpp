// The kit's sample local database, and a first local database made from it: a user who starts
// a program before having one can take the sample (a demo agent and the usual communities and
// variables) and edit it from there.
#include "platform/windows.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace kv::kernel {

std::string sampleDatabasePath()
{
    return shareDirectory() + "/demo/" + kLocalDatabaseFile;
}

std::string createLocalDatabaseFromSample()
{
    std::ifstream sample(sampleDatabasePath(), std::ios::binary);
    if (!sample)
        return "the sample " + sampleDatabasePath() + " cannot be read: " + std::strerror(errno);
    const std::string contents{std::istreambuf_iterator<char>(sample), std::istreambuf_iterator<char>()};
    if (sample.bad())
        return "the sample " + sampleDatabasePath() + " cannot be read: " + std::strerror(errno);

    // A database that appeared meanwhile (another program's first run) is kept as it is.
    const std::string path = profilePath(kLocalDatabaseFile);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::strerror(errno);
    std::size_t done = 0;
    int error = 0;
    while (done < contents.size() && error == 0) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0)
            error = errno;
        else
            done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(path.c_str()); // no half a database
        return std::strerror(error);
    }
    return {};
}

} // namespace kv::kernel
