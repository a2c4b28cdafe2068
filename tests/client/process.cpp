// Child processes of a test: start with an exact environment, wait, stop, run to completion.
#include "tests/client/kv_driver.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kvtest {

namespace {

// Follows the shell's convention for signals: a child killed by SIGKILL (9) gives 137, one ended
// by SIGTERM (15) gives 143.
int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// The pointers borrow the strings' storage, so texts must stay alive and unchanged until execve.
// The closing null is how execve finds the end of the list.
std::vector<char *> pointersTo(std::vector<std::string> &texts)
{
    std::vector<char *> pointers;
    for (std::string &text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Forks and execs. The child's standard input is /dev/null; its standard output goes to
// stdoutFd when that is given. Only async-signal-safe calls run between fork and exec.
int spawn(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
          const std::filesystem::path &cwd, int stdoutFd)
{
    if (argv.empty())
        throw std::runtime_error("startProcess: no program given");
    // All strings and pointer arrays are built before the fork, because allocating in the child
    // could block on a lock that another thread held at that moment.
    std::vector<std::string> args = argv;
    std::vector<std::string> environment;
    for (const auto &[name, value] : env)
        environment.push_back(name + "=" + value);
    std::vector<char *> argPointers = pointersTo(args);
    std::vector<char *> envPointers = pointersTo(environment);
    const std::string directory = cwd.string();

    // Tells the parent whether execve worked. Success closes the child's write end through
    // O_CLOEXEC and the parent reads end of file; failure sends errno through it first.
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        ::close(errorPipe[0]);
        const int nullFd = ::open("/dev/null", O_RDONLY);
        if (nullFd >= 0)
            ::dup2(nullFd, STDIN_FILENO);
        // The duplicate does not inherit close-on-exec, so standard output stays open across
        // execve while the pipe's own descriptors close.
        if (stdoutFd >= 0)
            ::dup2(stdoutFd, STDOUT_FILENO);
        ::setpgid(0, 0);
        // A test program that dies leaves no peer or program of the kit running.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        int error = 0;
        // An empty directory, as runCommand passes, leaves the child in the parent's working
        // directory.
        if (!directory.empty() && ::chdir(directory.c_str()) != 0)
            error = errno;
        else {
            ::execve(argPointers[0], argPointers.data(), envPointers.data());
            error = errno;
        }
        [[maybe_unused]] ssize_t written = ::write(errorPipe[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(errorPipe[1]);
    int childError = 0;
    ssize_t got;
    do {
        got = ::read(errorPipe[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    ::close(errorPipe[0]);
    // A whole int means that chdir or execve failed. The child is reaped here because the caller
    // gets an exception and no pid to wait for.
    if (got == static_cast<ssize_t>(sizeof childError)) {
        ::waitpid(pid, nullptr, 0);
        throw std::runtime_error("cannot start " + argv[0] + " in " + directory + ": " +
                                 std::strerror(childError));
    }
    return pid;
}

} // namespace

// argv[0] has to be a path, since execve does not search PATH. env replaces the parent's
// environment entirely, and standard output is inherited.
int startProcess(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
                 const std::filesystem::path &cwd)
{
    return spawn(argv, env, cwd, -1);
}

// Polls every 10 ms without blocking, so a zero timeout is a single check. Returning a code also
// reaps the child: a second call for the same pid finds nothing and gives nullopt, so callers must
// keep the code and forget the pid. nullopt therefore covers both "still running" and "no such
// child".
std::optional<int> waitProcess(int pid, std::chrono::milliseconds timeout)
{
    if (pid <= 0)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return exitCodeOf(status);
        if (done < 0 && errno != EINTR)
            return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
}

void stopProcess(int pid, std::chrono::milliseconds grace)
{
    if (pid <= 0)
        return;
    // A child that has ended but is not yet reaped still accepts the signal, and waitProcess
    // collects it below. ESRCH means that no such process is left.
    if (::kill(pid, SIGTERM) != 0 && errno == ESRCH) {
        ::waitpid(pid, nullptr, WNOHANG);
        return;
    }
    // A test may have paused it (SIGSTOP); SIGTERM reaches it only once it runs again.
    ::kill(pid, SIGCONT);
    if (waitProcess(pid, grace))
        return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// The condition is tested before the clock, so it runs at least once even with a zero timeout. A
// slow condition is not interrupted, and the wait can overrun by the length of one call.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

// A name with a slash is checked as it stands; other names are looked up in PATH and then in the
// fixed directories, which hold daemons that a user's PATH may omit. Returns an empty string when
// nothing fits.
std::string findExecutable(const std::string &name)
{
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    std::string directories = std::getenv("PATH") ? std::getenv("PATH") : "";
    directories += ":/usr/sbin:/usr/local/sbin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= directories.size()) {
        size_t end = directories.find(':', start);
        if (end == std::string::npos)
            end = directories.size();
        const std::string directory = directories.substr(start, end - start);
        if (!directory.empty()) {
            const std::string candidate = directory + "/" + name;
            struct stat info{};
            // Directories usually carry the execute bit too, so access alone would accept one that
            // has the right name.
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Collects standard output while the program runs, so a full pipe cannot stall it; standard error
// is not captured. One deadline covers both the reading and the exit that follows. A timeout gives
// status -1 with the output so far, whereas a program that cannot be found or started throws.
CommandResult runCommand(const std::vector<std::string> &argv, std::chrono::milliseconds timeout)
{
    if (argv.empty())
        throw std::runtime_error("runCommand: no command given");
    const std::string executable = findExecutable(argv[0]);
    if (executable.empty())
        throw std::runtime_error("runCommand: " + argv[0] + " not found");
    std::vector<std::string> resolved = argv;
    resolved[0] = executable;

    std::map<std::string, std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Splits at the first equals sign, so "A=b=c" yields the name A and the value "b=c".
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            environment[text.substr(0, equals)] = text.substr(equals + 1);
    }

    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    int pid;
    try {
        pid = spawn(resolved, environment, {}, output[1]);
    } catch (...) {
        ::close(output[0]);
        ::close(output[1]);
        throw;
    }
    ::close(output[1]);

    std::string out;
    bool timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // End of file arrives only once every write end is closed, which is why the parent's copy had
    // to be closed before this loop.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd watch{output[0], POLLIN, 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // A poll that timed out goes back to the top, where the remaining time is found to be used
        // up.
        if (ready <= 0)
            continue;
        char chunk[4096];
        const ssize_t got = ::read(output[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        out.append(chunk, static_cast<size_t>(got));
    }
    ::close(output[0]);

    int status = -1;
    // The negative pid addresses the process group that the child opened with setpgid, so helpers
    // it started in that group are killed along with it.
    if (timedOut) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    } else {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The output has ended but the program may still be running, so it gets what is left of
        // the time. max turns an already passed deadline into one immediate check.
        if (auto code = waitProcess(pid, std::max(left, 0ms)))
            status = *code;
        else {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // Removes a single newline: "a\n\n" becomes "a\n".
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return {status, out};
}

} // namespace kvtest
