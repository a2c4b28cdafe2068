/*
 * Finds the helper program and runs it as a detached process that this one can still watch without
 * being its parent. The watching rests on a pipe: the helper inherits the only write end left
 * open, so the kernel closes it when the helper ends, however that happens. launchHelper gives the
 * caller the read end, helperRuns polls it without blocking, and the caller closes it when done.
 */
#include "platform/winsnmp/helper_launch.h"

#include "platform/user/program.h"
#include "platform/windows.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

extern char **environ;

namespace kv::winsnmp {

namespace {

constexpr const char *kHelperName = "kv_wsock";

// stat follows symbolic links, so a link to a program passes. The regular-file test is needed
// because directories usually carry the execute bit too.
bool isExecutableFile(const std::string &path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string findHelperExecutable()
{
    // With an error_code the call does not throw; if the link cannot be read, the search goes on
    // with PATH.
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::string beside = (self.parent_path() / kHelperName).string();
        if (isExecutableFile(beside))
            return beside;
    }
    const char *path = std::getenv("PATH");
    if (!path)
        return {};
    std::string directories = path;
    std::size_t start = 0;
    // The last entry has no colon after it, so its end is the string's size. For "/a:/b" (size 5)
    // start runs 0, 3, 6, and 6 ends the loop. Empty entries are skipped, not taken as the current
    // directory.
    while (start <= directories.size()) {
        auto end = directories.find(':', start);
        if (end == std::string::npos)
            end = directories.size();
        const std::string directory = directories.substr(start, end - start);
        if (!directory.empty()) {
            const std::string candidate = directory + "/" + kHelperName;
            if (isExecutableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

int launchHelper(const std::string &executable)
{
    char windowsDirectory[PATH_MAX] = {};
    GetWindowsDirectory(windowsDirectory, sizeof windowsDirectory);

    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    std::vector<std::string> environment;
    // The "=" is part of what is compared, so a variable whose name merely begins with this one is
    // kept. An inherited value is dropped, leaving the child just the one added below.
    const std::string startedBy = std::string(kStartedByProgramVariable) + "=";
    for (char **entry = environ; entry && *entry; ++entry)
        if (std::strncmp(*entry, "KV_AUTOMATION=", 14) != 0 && std::strncmp(*entry, startedBy.c_str(), startedBy.size()) != 0)
            environment.emplace_back(*entry);
    environment.push_back(startedBy + std::to_string(getpid()));
    // The pointers lead into the strings of environment, so they are taken only once that vector
    // has stopped growing; a reallocation would leave them dangling.
    std::vector<char *> envp;
    for (auto &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = executable;
    char *argv[] = {program.data(), nullptr};

    // Close-on-exec keeps other programs started by this process from inheriting an end; a stray
    // write end would make a dead helper look alive. Non-blocking lets helperRuns return at once.
    int lifeline[2] = {-1, -1};
    if (pipe2(lifeline, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    const pid_t child = fork();
    if (child < 0) {
        close(lifeline[0]);
        close(lifeline[1]);
        return -1;
    }
    // The child leaves as soon as it has forked again, so the helper is no child of this process
    // and never becomes its zombie. Not leading the new session, the helper cannot pick up a
    // controlling terminal either.
    if (child == 0) {
        setsid();
        const pid_t grandchild = fork();
        if (grandchild != 0)
            _exit(grandchild < 0 ? 1 : 0);
        if (windowsDirectory[0])
            (void)chdir(windowsDirectory);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
        }
        // The helper keeps the pipe's write end open, unknowingly, for its whole life.
        const int maxFd = static_cast<int>(sysconf(_SC_OPEN_MAX));
        // Descriptors inherited from the program are closed up to 4095, the read end of the pipe
        // among them; the write end is spared.
        for (int fd = 3; fd < maxFd && fd < 4096; ++fd)
            if (fd != lifeline[1])
                close(fd);
        // Clears close-on-exec on the write end, which would otherwise close at execve and make a
        // running helper look gone.
        fcntl(lifeline[1], F_SETFD, 0);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    // This process must drop its own write end, or the read end would never see the pipe close.
    close(lifeline[1]);
    int status = 0;
    // The wait is short, as the child exits right after its fork. Its status tells only whether
    // that second fork worked; a failed execve shows later, when helperRuns sees the pipe closed.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        close(lifeline[0]);
        return -1;
    }
    return lifeline[0];
}

// An open but empty pipe fails with EAGAIN, which means the helper lives. A read of 0 means the
// write end is closed, and any other error counts as gone too.
bool helperRuns(int lifeline)
{
    char byte = 0;
    const ssize_t count = read(lifeline, &byte, 1);
    return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

} // namespace kv::winsnmp
