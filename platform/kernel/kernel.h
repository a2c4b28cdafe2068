// KERNEL: private-profile files, DOS file calls, tick count, local date and time, and the
// Windows directory. Included through platform/windows.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---- private-profile files ---------------------------------------------------------------
// A file name without a directory lies in the Windows directory ($KV_WINDIR, else
// $XDG_CONFIG_HOME/kv_wsnmp, else ~/.config/kv_wsnmp) and is matched there without regard to
// case. Section and key names are matched without regard to case; a value is the text after
// the first '='; lines outside any section are never read. A missing file reads as empty.
// A read copies at most bufferSize - 1 characters, always terminated, and returns the count.
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                            int bufferSize, LPCSTR fileName);
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
// Replaces or adds the entry, creating section and file as needed; a null value deletes the
// key, a null key deletes the section. The file is rewritten atomically (new file, rename),
// every other line kept as it was.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// The Windows directory, without a trailing slash; created when missing.
UINT GetWindowsDirectory(LPSTR buffer, UINT bufferSize);

namespace kv::kernel {
// The local database's file name, in the Windows directory.
inline constexpr char kLocalDatabaseFile[] = "KV_WSNMP.INI";
// The helper's SNMP engine state (its engine ID and boots), in the Windows directory.
inline constexpr char kEngineStateFile[] = "KV_ENGINE.INI";
// Full path of a profile file as the profile calls resolve it (existing file matched without
// regard to case, else the name as given in the Windows directory).
std::string profilePath(const std::string &fileName);
// Several entries of one profile file written with one replacement of the file, all or none:
// false, and the file as it was, when an entry cannot be stored or the file not replaced.
struct ProfileEntry {
    std::string section;
    std::string key;
    std::string value;
};
bool writeProfileEntries(const std::string &fileName, const std::vector<ProfileEntry> &entries);
// Writes contents to path through a new file renamed over it, so that a reader sees the old file
// or the new one, never a part (ownerOnly: mode 0600). False when the file was not replaced.
bool replaceFile(const std::string &path, const std::string &contents, bool ownerOnly);
// Key names of one section in file order (empty when the file or section is missing).
std::vector<std::string> profileSectionKeys(const std::string &section, const std::string &fileName);
// Whether a profile file may hold community strings or what an engine's keys are made from (the
// local database KV_WSNMP.INI and the engine state KV_ENGINE.INI, in any case): such a file is
// created and rewritten readable by its owner only.
bool isPrivateProfile(const std::string &fileName);
// The Windows directory as GetWindowsDirectory gives it, without a length limit; created
// (private to its user) when missing.
std::string windowsDirectory();
// Where the Windows directory lies, without creating it.
std::string windowsDirectoryLocation();
// The folder of the running program's executable.
std::string programDirectory();
// The user's private runtime folder of the kit, where what the programs of one user share
// while they run lives (the hub, the cascade of new windows): $XDG_RUNTIME_DIR/kv_wsnmp, else
// /tmp/kv_wsnmp-<uid>, else (when that one is not this user's own and private) the cache
// folder's kv_wsnmp; created with mode 0700 when missing (chooseRuntimeDirectory tells how).
// nullopt when there is none that only this user can reach; why, and a change of folder, is
// said once on standard error.
std::optional<std::string> runtimeDirectory();
// The kit's shared files (help pages, icons, the sample local database): $KV_SHARE_DIR, else
// share/kv-winsnmp beside the program's bin/ folder, in an installed prefix as in the build tree.
std::string shareDirectory();
// The kit's sample local database (demo/KV_WSNMP.INI in the shared files).
std::string sampleDatabasePath();
// Copies the sample to where the local database belongs, readable by its owner only, never
// over a file that exists. Empty on success, else what went wrong.
std::string createLocalDatabaseFromSample();
// What a program says at its start about the local database: where it was expected when it
// is missing, and a warning when users other than its owner may read it (it holds community
// strings). One line each, empty when all is well.
std::vector<std::string> localDatabaseNotices();
// ASCII comparison without regard to case, as profile names and keywords are compared.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
} // namespace kv::kernel

// ---- DOS file calls ----------------------------------------------------------------------
constexpr int OF_READ = 0x0000;
constexpr int OF_WRITE = 0x0001;
constexpr int OF_READWRITE = 0x0002;
constexpr int OF_SHARE_DENY_NONE = 0x0040;
constexpr int FILE_BEGIN = 0;
constexpr int FILE_CURRENT = 1;
constexpr int FILE_END = 2;

// A relative name is relative to the current directory. Attribute 0 is a normal file.
HFILE _lcreat(LPCSTR path, int attribute);
HFILE _lopen(LPCSTR path, int mode);
LONG _llseek(HFILE file, LONG offset, int origin);
UINT _lwrite(HFILE file, const void *buffer, UINT count); // (UINT)-1 on failure
LONG _hwrite(HFILE file, const void *buffer, LONG count); // beyond 64 KB; -1 on failure
UINT _lread(HFILE file, void *buffer, UINT count);
HFILE _lclose(HFILE file);

namespace kv::kernel {
// Opens a file for writing at its end, creating it (normal attributes) when missing. Every
// write lands at the end even while another program appends to the same file, so log lines
// of several programs never overwrite each other.
HFILE openAppend(LPCSTR path);
// Files created by _lcreat after this call, until it is called with false, are readable by
// their owner only (trap logs, which may hold community strings).
void setPrivateFileCreation(bool ownerOnly);
// _lcreat of a file readable by its owner only, an existing one too (or refused when it cannot
// be made so): the trap log, the response log and recordings, which hold what agents and
// senders said.
HFILE createPrivateFile(LPCSTR path);
} // namespace kv::kernel

// ---- time --------------------------------------------------------------------------------
DWORD GetTickCount(); // milliseconds since the system started, wrapping at 2^32

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
void GetLocalTime(SYSTEMTIME *time);

namespace kv::kernel {
// "MM/DD/YY" and "HH:MM:SS" of the local clock, as the kit's logs write them (9-byte buffers).
void formatLogDate(const SYSTEMTIME &time, char date[9]);
void formatLogTime(const SYSTEMTIME &time, char clock[9]);

// A moment of the local clock with its offset from UTC, "YYYY-MM-DDTHH:MM:SS.mmm+hh:mm"
// (29 characters and the terminator), for files other programs read.
constexpr int kLocalTimestampSize = 30;
// The moment given in milliseconds since 1970-01-01 UTC, in the local time zone.
void formatLocalTimestamp(std::int64_t unixMilliseconds, char stamp[kLocalTimestampSize]);
// Now.
void formatLocalTimestampNow(char stamp[kLocalTimestampSize]);
} // namespace kv::kernel

// ---- global memory -----------------------------------------------------------------------
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
void *GlobalAllocPtr(UINT flags, DWORD size);
void GlobalFreePtr(void *block);
