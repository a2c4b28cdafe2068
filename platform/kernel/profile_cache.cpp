// The read cache of profile files. What tells one state of a file from another is which file
// it is, its size, and when its data and its status last changed; a rewrite by rename is
// another file and changes its folder, an edit in place changes the times. A state changed
// within the last seconds is not trusted: the file system's clock may not have moved between
// two edits that close together, so such a file is read again at every call until it settles.
#include "platform/kernel/profile_cache.h"

#include "platform/windows.h"

#include <sys/stat.h>

#include <cctype>
#include <ctime>
#include <map>
#include <mutex>
#include <unordered_map>

namespace kv::kernel {

namespace {

// Longer than the coarsest time stamps a file system keeps (two seconds).
constexpr time_t kSettledSeconds = 3;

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

    bool settled(time_t now) const
    {
        return !exists || (now - modified.tv_sec > kSettledSeconds && now - changed.tv_sec > kSettledSeconds);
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

struct CachedFile {
    std::string path;      // as profilePath found it
    std::string directory; // where it lies: a file added there may be found instead
    FileStamp fileStamp;
    FileStamp directoryStamp;
    bool trusted = false; // both states had settled when the file was read
    ProfileFile file;
    // Values looked up so far, by section and key folded to lower case.
    std::unordered_map<std::string, std::optional<std::string>> values;
};

std::mutex gMutex;
std::map<std::string, CachedFile> gFiles;

// A name without a folder is the Windows directory's, which the environment chooses.
CachedFile &current(const std::string &fileName)
{
    const bool ownFolder = fileName.find('/') != std::string::npos;
    CachedFile &cached = gFiles[ownFolder ? fileName : windowsDirectoryLocation() + '/' + fileName];
    if (cached.trusted && stampOf(cached.directory) == cached.directoryStamp && stampOf(cached.path) == cached.fileStamp)
        return cached;
    cached.path = profilePath(fileName);
    const std::size_t slash = cached.path.find_last_of('/');
    cached.directory = slash == std::string::npos ? "." : cached.path.substr(0, slash);
    // The states are taken before the file is read: a change in between is seen at the next
    // call, as a state that no longer matches.
    cached.directoryStamp = stampOf(cached.directory);
    cached.fileStamp = stampOf(cached.path);
    const time_t now = std::time(nullptr);
    cached.trusted = cached.directoryStamp.settled(now) && cached.fileStamp.settled(now);
    cached.file = ProfileFile::load(cached.path);
    cached.values.clear();
    return cached;
}

std::string valueKey(std::string_view section, std::string_view key)
{
    std::string folded;
    folded.reserve(section.size() + key.size() + 1);
    for (const char c : section)
        folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    folded += '\0';
    for (const char c : key)
        folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

} // namespace

ProfileFile cachedProfile(const std::string &fileName)
{
    const std::lock_guard lock(gMutex);
    return current(fileName).file;
}

std::optional<std::string> cachedProfileValue(const std::string &fileName, std::string_view section,
                                              std::string_view key)
{
    const std::lock_guard lock(gMutex);
    CachedFile &cached = current(fileName);
    const std::string folded = valueKey(section, key);
    auto found = cached.values.find(folded);
    if (found == cached.values.end())
        found = cached.values.emplace(folded, cached.file.value(section, key)).first;
    return found->second;
}

void forgetCachedProfiles()
{
    const std::lock_guard lock(gMutex);
    gFiles.clear();
}

} // namespace kv::kernel
