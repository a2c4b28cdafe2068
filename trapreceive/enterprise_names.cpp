// ReadEnterpriseName reads through the private-profile call, and remembers each name it read
// for as long as the local database stays the same file, unchanged: a storm of traps from one
// enterprise then costs two file status checks a trap instead of finding, reading and parsing
// the database every time, and a change to the database is still seen by the next trap.
#include "trapreceive/enterprise_names.h"

#include "database/local_database.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace {

// What tells one state of a file from another: which file it is, its size, and when its data
// and its status last changed. A rewrite by rename is another file; an edit in place changes
// the times (or the size).
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileStamp &other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

FileStamp stampOf(const std::string &path)
{
    struct stat status {};
    FileStamp stamp;
    if (::stat(path.c_str(), &status) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modified = status.st_mtim;
    stamp.changed = status.st_ctim;
    return stamp;
}

struct NameCache {
    std::string path;      // the database as the profile calls find it
    std::string directory; // where it lies: a file added there may be found instead
    FileStamp fileStamp;
    FileStamp directoryStamp;
    std::map<std::string, std::string, std::less<>> names;
};

NameCache gCache;

// Forgets every name when the database may have changed since they were read.
void validate()
{
    if (!gCache.path.empty() && stampOf(gCache.directory) == gCache.directoryStamp &&
        stampOf(gCache.path) == gCache.fileStamp)
        return;
    gCache.names.clear();
    gCache.path = kv::kernel::profilePath(kv::database::kFileName);
    gCache.directory = gCache.path.substr(0, gCache.path.find_last_of('/'));
    gCache.directoryStamp = stampOf(gCache.directory);
    gCache.fileStamp = stampOf(gCache.path);
}

} // namespace

void ReadEnterpriseName(LPCSTR number, LPSTR name, int size)
{
    if (!name || size <= 0)
        return;
    validate();
    auto found = gCache.names.find(number);
    if (found == gCache.names.end()) {
        char value[kv::database::kEnterpriseNameSize];
        GetPrivateProfileString(kv::database::kEnterprises, number, kv::database::kDefaultEnterpriseName, value,
                                sizeof value, kv::database::kFileName);
        found = gCache.names.emplace(number, value).first;
    }
    const std::size_t length = std::min(found->second.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(name, found->second.data(), length);
    name[length] = '\0';
}
