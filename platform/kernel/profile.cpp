// The private-profile calls over ProfileFile: every read sees the file as it stands (through
// the read cache), every write rewrites it atomically.
#include "platform/windows.h"
#include "platform/kernel/profile_cache.h"
#include "platform/kernel/profile_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::kernel {

namespace {

std::string baseName(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool hasLineBreak(LPCSTR text) { return text && std::strpbrk(text, "\r\n"); }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A section or key name is read back with the blanks around it dropped, so a name with such
// blanks would never be found again.
bool hasBlanksAround(const char *name)
{
    const std::size_t length = std::strlen(name);
    return length > 0 && (isBlank(name[0]) || isBlank(name[length - 1]));
}

// Whether a section name can be written as a header and found again by that name.
bool isStorableSection(LPCSTR section)
{
    return section && *section && !hasLineBreak(section) && !std::strchr(section, ']') && !hasBlanksAround(section);
}

// Whether a key can be written as an entry line and found again: not empty, no line break, no
// '=' (which would end the name early), no blanks around it, and not starting with '[' (the
// line would open a section) or ';' (the line would be a comment).
bool isStorableKey(LPCSTR key)
{
    return *key && !hasLineBreak(key) && !std::strchr(key, '=') && !hasBlanksAround(key) && key[0] != '[' &&
           key[0] != ';';
}

// The mode a new file gets from the user's usual settings.
mode_t usualFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool writeWhole(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Copies text into a caller's buffer of the given size, cut to size - 1 and terminated.
int copyCut(const std::string &text, LPSTR buffer, int bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return 0;
    const int count = std::min(static_cast<int>(text.size()), bufferSize - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(count));
    buffer[count] = '\0';
    return count;
}

// Names one after another, each terminated, the list ended by a second terminator; a list
// that does not fit is cut and still doubly terminated. The result counts the characters
// copied without the final terminator.
int copyNameList(const std::vector<std::string> &names, LPSTR buffer, int bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return 0;
    if (bufferSize == 1) {
        buffer[0] = '\0';
        return 0;
    }
    int used = 0;
    for (const std::string &name : names) {
        const int room = bufferSize - 2 - used;
        if (room <= 0)
            break;
        const int count = std::min(static_cast<int>(name.size()), room);
        std::memcpy(buffer + used, name.data(), static_cast<std::size_t>(count));
        used += count;
        buffer[used++] = '\0';
    }
    buffer[used] = '\0';
    return used;
}

} // namespace

// Writes the new contents beside the file and renames them over it, so that a reader sees
// either the old file or the new one, never a part. An existing file keeps its mode; a file
// that may hold community strings is owner-only whether new or old.
bool replaceFile(const std::string &requestedPath, const std::string &contents, bool ownerOnly)
{
    std::string path = requestedPath;
    std::error_code error;
    if (std::filesystem::is_symlink(path, error)) {
        path = std::filesystem::canonical(path, error).string();
        if (error)
            return false;
    }

    // A file its owner may not write is not replaced: the rename would succeed in a writable
    // folder (and every check of access rights would pass for root), leaving a rewritten file.
    mode_t mode = usualFileMode();
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        if (!(existing.st_mode & S_IWUSR))
            return false;
        mode = existing.st_mode & 07777;
    }
    if (ownerOnly)
        mode = 0600;

    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string temporary = directory + "/." + baseName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::fchmod(fd, mode) == 0 && writeWhole(fd, contents) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool isPrivateProfile(const std::string &fileName)
{
    return equalsIgnoringCase(baseName(fileName), kLocalDatabaseFile) ||
           equalsIgnoringCase(baseName(fileName), kEngineStateFile);
}

std::string profilePath(const std::string &fileName)
{
    if (fileName.find('/') != std::string::npos)
        return fileName;
    const std::string directory = windowsDirectory();
    // Several spellings of one name can exist side by side on Linux; the first in byte order
    // wins whichever spelling is asked for, so that every program reaches the same file.
    std::vector<std::string> matches;
    if (DIR *dir = ::opendir(directory.c_str())) {
        while (const dirent *entry = ::readdir(dir))
            if (equalsIgnoringCase(entry->d_name, fileName))
                matches.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    if (matches.empty())
        return directory + "/" + fileName;
    std::sort(matches.begin(), matches.end());
    return directory + "/" + matches.front();
}

bool writeProfileEntries(const std::string &fileName, const std::vector<ProfileEntry> &entries)
{
    const std::string path = profilePath(fileName);
    ProfileFile file = ProfileFile::load(path);
    const std::string before = file.text();
    for (const ProfileEntry &entry : entries) {
        if (!isStorableSection(entry.section.c_str()) || !isStorableKey(entry.key.c_str()) ||
            hasLineBreak(entry.value.c_str()))
            return false;
        file.setValue(entry.section.c_str(), entry.key.c_str(), entry.value.c_str());
    }
    const std::string after = file.text();
    if (after == before && ::access(path.c_str(), F_OK) == 0)
        return true;
    const bool replaced = replaceFile(path, after, isPrivateProfile(path));
    forgetCachedProfiles();
    return replaced;
}

std::vector<std::string> profileSectionKeys(const std::string &section, const std::string &fileName)
{
    return cachedProfile(fileName).keys(section);
}

} // namespace kv::kernel

// A null section lists the section names and a null key the key names of the section, each
// terminated and the list ended by a second terminator.
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                            int bufferSize, LPCSTR fileName)
{
    if (!fileName)
        return kv::kernel::copyCut(defaultValue ? defaultValue : "", buffer, bufferSize);
    if (!section)
        return kv::kernel::copyNameList(kv::kernel::cachedProfile(fileName).sections(), buffer, bufferSize);
    if (!key)
        return kv::kernel::copyNameList(kv::kernel::cachedProfile(fileName).keys(section), buffer, bufferSize);
    const std::optional<std::string> value = kv::kernel::cachedProfileValue(fileName, section, key);
    return kv::kernel::copyCut(value ? *value : std::string(defaultValue ? defaultValue : ""), buffer,
                               bufferSize);
}

// The value read as a decimal number: leading blanks skipped, an optional minus sign, digits
// up to the first other character (none gives 0); the default when the entry is absent.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName)
{
    if (!section || !key || !fileName)
        return static_cast<UINT>(defaultValue);
    const std::optional<std::string> value = kv::kernel::cachedProfileValue(fileName, section, key);
    if (!value)
        return static_cast<UINT>(defaultValue);
    const char *p = value->c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    unsigned long number = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        number = number * 10 + static_cast<unsigned long>(*p - '0');
    return static_cast<UINT>(negative ? 0UL - number : number);
}

// A section, key or value with a line break would split into lines of its own and corrupt
// the file, and a name that reads back as something else (or as nothing) would be written but
// never found: such writes are refused, as is replacing a file its owner may not write.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    using namespace kv::kernel;
    if (!fileName || !isStorableSection(section) || (key && !isStorableKey(key)) || hasLineBreak(value))
        return FALSE;
    const std::string path = profilePath(fileName);
    ProfileFile file = ProfileFile::load(path);
    const std::string before = file.text();
    if (!key)
        file.removeSection(section);
    else if (!value)
        file.removeKey(section, key);
    else
        file.setValue(section, key, value);
    const std::string after = file.text();
    if (after == before && ::access(path.c_str(), F_OK) == 0)
        return TRUE;
    if (after.empty() && before.empty())
        return TRUE; // deleting from a missing file creates nothing
    const bool replaced = replaceFile(path, after, isPrivateProfile(path));
    forgetCachedProfiles();
    return replaced ? TRUE : FALSE;
}
