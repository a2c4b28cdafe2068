// The user's private runtime folder of the kit.
#include "platform/kernel/runtime_directory.h"

#include "platform/windows.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kv::kernel {

namespace {

// Why the folder cannot be used as the private runtime folder (created when missing); empty
// when it can.
std::string folderProblem(const std::string &directory)
{
    // The length is checked before mkdir, so a path too long for a socket leaves no folder behind.
    // A path of exactly 100 characters still passes.
    if (directory.size() > kLongestRuntimeDirectory)
        return "its path is longer than " + std::to_string(kLongestRuntimeDirectory) +
               " characters, too long for a local socket";
    // EEXIST is no failure here: whatever already has the name is judged by the checks below. Only
    // the last level is created, so the parent must exist.
    if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string("it cannot be created: ") + std::strerror(errno);
    struct stat info {};
    // lstat does not follow a symbolic link, so a link at this path, even one to a suitable
    // folder, fails the directory test below.
    if (lstat(directory.c_str(), &info) != 0)
        return std::strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return "it is not a directory";
    if (info.st_uid != getuid())
        return "it belongs to another user";
    // The mask covers every group and other bit: 0700 passes, while 0750 leaves 0050 and is
    // refused. The mode is only read, never corrected.
    if ((info.st_mode & 0077) != 0)
        return "others may reach it";
    return {};
}

// Makes the folder's parent (the user's cache folder) when it is missing, closed to others.
void makeParent(const std::string &directory)
{
    const std::string parent = directory.substr(0, directory.rfind('/'));
    // The result can be ignored: if the parent is still missing, the mkdir in folderProblem fails
    // and gives the reason.
    if (!parent.empty())
        mkdir(parent.c_str(), 0700);
}

} // namespace

RuntimeChoice chooseRuntimeDirectory(const RuntimePlaces &places)
{
    // A runtime base that is set is the only candidate: when its folder fails, the choice ends
    // without a directory and the places below are not tried.
    if (!places.runtimeBase.empty()) {
        const std::string directory = places.runtimeBase + "/kv_wsnmp";
        if (const std::string problem = folderProblem(directory); !problem.empty())
            return {.directory = std::nullopt,
                    .notice = "the runtime folder " + directory + " is not used: " + problem};
        return {.directory = directory, .notice = {}};
    }
    const std::string shared = places.temporaryBase + "/kv_wsnmp-" + std::to_string(getuid());
    const std::string sharedProblem = folderProblem(shared);
    if (sharedProblem.empty())
        return {.directory = shared, .notice = {}};
    if (places.cacheBase.empty())
        return {.directory = std::nullopt,
                .notice = "the runtime folder " + shared + " is not used (" + sharedProblem +
                          ") and there is no cache folder to use instead (HOME is not set)"};
    const std::string cache = places.cacheBase + "/kv_wsnmp";
    makeParent(cache);
    if (const std::string problem = folderProblem(cache); !problem.empty())
        return {.directory = std::nullopt,
                .notice = "the runtime folder " + shared + " is not used (" + sharedProblem + "), nor " + cache +
                          " (" + problem + ")"};
    // The one outcome with both a directory and a notice: the folder works, but the user should
    // learn that it is not the usual one.
    return {.directory = cache,
            .notice = "the runtime folder " + shared + " is not used (" + sharedProblem + "); " + cache +
                      " is used instead"};
}

std::optional<std::string> runtimeDirectory()
{
    const auto environment = [](const char *name) {
        const char *value = std::getenv(name);
        return std::string(value ? value : "");
    };
    std::string cacheBase = environment("XDG_CACHE_HOME");
    if (cacheBase.empty() && !environment("HOME").empty())
        cacheBase = environment("HOME") + "/.cache";
    const RuntimeChoice choice = chooseRuntimeDirectory(
        {.runtimeBase = environment("XDG_RUNTIME_DIR"), .temporaryBase = "/tmp", .cacheBase = cacheBase});
    if (!choice.notice.empty()) {
        // The choice is made anew at each call, but the flag is shared by all calls, so only the
        // first notice is printed.
        static std::once_flag said;
        std::call_once(said, [&] {
            std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, choice.notice.c_str());
            std::fflush(stderr);
        });
    }
    return choice.directory;
}

} // namespace kv::kernel
