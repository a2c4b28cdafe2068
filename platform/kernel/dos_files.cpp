// The DOS file calls over POSIX descriptors. Relative names are relative to the current
// directory, as they were to the task's current drive and directory.
#include "platform/windows.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool privateCreation = false;

constexpr int kReadOnlyAttribute = 0x01;

// Writes all `count` bytes, going on after a partial write; false when the file takes no more.
bool writeAll(HFILE file, const void *buffer, std::size_t count)
{
    const char *bytes = static_cast<const char *>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(file, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

namespace kv::kernel {

void setPrivateFileCreation(bool ownerOnly) { privateCreation = ownerOnly; }

HFILE createPrivateFile(LPCSTR path)
{
    setPrivateFileCreation(true);
    const HFILE file = _lcreat(path, 0);
    setPrivateFileCreation(false);
    return file;
}

HFILE openAppend(LPCSTR path)
{
    if (!path || !*path)
        return HFILE_ERROR;
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, privateCreation ? 0600 : 0666);
    return fd < 0 ? HFILE_ERROR : fd;
}

} // namespace kv::kernel

// Creates the file, or truncates an existing one, open for reading and writing. A new file
// gets the user's usual mode; the read-only attribute leaves out the write permissions.
// After setPrivateFileCreation(true) the file is readable by its owner only, an existing one
// too: it is made so before it is truncated, and one that cannot be made so is refused
// untouched. Only regular files change their mode: a device or a pipe keeps nothing, and its
// mode is the whole system's.
HFILE _lcreat(LPCSTR path, int attribute)
{
    if (!path || !*path)
        return HFILE_ERROR;
    mode_t mode = privateCreation ? 0600 : 0666;
    if (attribute & kReadOnlyAttribute)
        mode &= ~static_cast<mode_t>(0222);
    const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0)
        return HFILE_ERROR;
    struct stat opened {};
    const bool regular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    const bool modeKept = !privateCreation || !regular || ::fchmod(fd, mode) == 0;
    if (!modeKept || (regular && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return HFILE_ERROR;
    }
    return fd;
}

// Opens an existing file; the low two bits of the mode choose reading, writing or both, the
// sharing bits have no meaning here.
HFILE _lopen(LPCSTR path, int mode)
{
    if (!path || !*path)
        return HFILE_ERROR;
    int flags = O_RDONLY;
    switch (mode & 0x3) {
    case OF_WRITE:
        flags = O_WRONLY;
        break;
    case OF_READWRITE:
        flags = O_RDWR;
        break;
    default:
        break;
    }
    const int fd = ::open(path, flags | O_CLOEXEC);
    return fd < 0 ? HFILE_ERROR : fd;
}

LONG _llseek(HFILE file, LONG offset, int origin)
{
    int whence = SEEK_SET;
    if (origin == FILE_CURRENT)
        whence = SEEK_CUR;
    else if (origin == FILE_END)
        whence = SEEK_END;
    else if (origin != FILE_BEGIN)
        return HFILE_ERROR;
    const off_t position = ::lseek(file, offset, whence);
    return position < 0 ? HFILE_ERROR : static_cast<LONG>(position);
}

UINT _lwrite(HFILE file, const void *buffer, UINT count)
{
    return writeAll(file, buffer, count) ? count : static_cast<UINT>(-1);
}

LONG _hwrite(HFILE file, const void *buffer, LONG count)
{
    if (count < 0)
        return -1;
    return writeAll(file, buffer, static_cast<std::size_t>(count)) ? count : -1;
}

UINT _lread(HFILE file, void *buffer, UINT count)
{
    char *bytes = static_cast<char *>(buffer);
    UINT done = 0;
    while (done < count) {
        const ssize_t n = ::read(file, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return static_cast<UINT>(-1);
        if (n == 0)
            break;
        done = static_cast<UINT>(done + n);
    }
    return done;
}

HFILE _lclose(HFILE file) { return ::close(file) == 0 ? 0 : HFILE_ERROR; }
