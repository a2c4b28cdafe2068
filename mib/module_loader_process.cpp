// Starting the loader child and reading its answer within the time limit.
#include "mib/module_loader_process.h"

#include "platform/windows.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kv::mib {

namespace {

using Clock = std::chrono::steady_clock;

// Reads the child's standard output until it closes or the deadline passes.
bool readUntil(int fd, Clock::time_point deadline, std::string &text)
{
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return ready == 0 ? false : true;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// Waits for the child's end until the deadline; false when it is still running then.
bool waitUntil(pid_t child, Clock::time_point deadline, int &status)
{
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            return true;
        if (done < 0 && errno != EINTR)
            return true;
        if (Clock::now() >= deadline)
            return false;
        ::usleep(5000);
    }
}

} // namespace

std::string loaderPath()
{
    return kernel::programDirectory() + "/../lib/kv-winsnmp/kv_mibload";
}

LoadOutcome runLoader(const std::string &file, const std::string &searchPath, std::chrono::milliseconds limit)
{
    LoadOutcome outcome;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        outcome.failure = std::string("cannot start the module loader: ") + std::strerror(errno);
        return outcome;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Whatever libsmi might print of its own accord goes nowhere; its messages come back in
    // the answer.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string loader = loaderPath();
    std::string pathArgument = searchPath;
    std::string fileArgument = file;
    char *argv[] = {const_cast<char *>(loader.c_str()), pathArgument.data(), fileArgument.data(), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, loader.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        outcome.failure = "cannot start the module loader " + loader + ": " + std::strerror(spawned);
        return outcome;
    }

    const Clock::time_point deadline = Clock::now() + limit;
    std::string answer;
    const bool complete = readUntil(out[0], deadline, answer);
    ::close(out[0]);
    int status = 0;
    const bool timedOut = !complete || !waitUntil(child, deadline, status);
    if (timedOut) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    // What libsmi said before a crash or the time limit is kept: it names the file and line.
    bool answered = false;
    try {
        outcome.contents = fromLines(answer, answered);
    } catch (const std::runtime_error &error) {
        outcome.failure = error.what();
        return outcome;
    }
    if (timedOut) {
        outcome.status = LoadOutcome::Status::TimedOut;
        outcome.failure = "libsmi was still reading the module after " +
                          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
                          " seconds; the module is refused";
    } else if (WIFSIGNALED(status)) {
        outcome.status = LoadOutcome::Status::Crashed;
        outcome.failure = std::string("libsmi crashed reading the module (") + ::strsignal(WTERMSIG(status)) +
                          "); the module is refused";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !answered) {
        outcome.failure = "the module loader ended with status " + std::to_string(WEXITSTATUS(status));
    } else {
        outcome.status = LoadOutcome::Status::Loaded;
    }
    return outcome;
}

} // namespace kv::mib
