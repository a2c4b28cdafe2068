// Running commands with their outputs captured, and the list of built programs.
#include "tests/install/install_test_support.h"

#include "platform/user/kit_programs.h"
#include "tests/client/kv_driver.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace kvtest {

// Runs a command in a child process, collects both outputs through pipes under one deadline, and
// hands back the text with an exit status. installInto wraps it for cmake --install. A failure to
// find the command, make a pipe or fork throws, while a command that fails or runs too long is
// reported in CapturedRun. The calling thread blocks until the child has been reaped.
CapturedRun runCaptured(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
                        std::chrono::milliseconds timeout)
{
    std::string executable = argv.at(0);
    if (executable.find('/') == std::string::npos)
        executable = findExecutable(executable);
    if (executable.empty())
        throw std::runtime_error("runCaptured: " + argv[0] + " not found");
    // The char pointers below point into args and environment, so neither may change until execve.
    // They are built before fork, which leaves the child with plain system calls.
    std::vector<std::string> args = argv;
    std::vector<std::string> environment;
    for (const auto &[name, value] : env)
        environment.push_back(name + "=" + value);
    std::vector<char *> argp, envp;
    for (auto &a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    for (auto &e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    // The child leads a process group of its own, so the kill on timeout reaches its descendants
    // too. A failed execve ends it with 127, as in a shell.
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::setpgid(0, 0);
        ::execve(executable.c_str(), argp.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    CapturedRun run{-1, {}, {}};
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *sinks[2] = {&run.out, &run.err};
    // Pipes not yet at end of file; reaching 0 also tells the status code below that the run was
    // not cut short.
    int open = 2;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(-pid, SIGKILL);
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // A closed pipe with nothing left reports POLLHUP without POLLIN, and the read must
            // still happen to see the end.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll skips negative descriptors, and so does the closing loop at the end.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd &fd : fds)
        if (fd.fd >= 0)
            ::close(fd.fd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by signal 9, for instance, gives 128 + 9 = 137.
    if (open == 0)
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

std::vector<std::string> builtKitPrograms()
{
    std::vector<std::string> programs;
    for (std::size_t i = 0; i < kv::user::kKitProgramCount; ++i) {
        const std::string name = kv::user::kKitPrograms[i].executable;
        if (std::filesystem::exists(programPath(name)))
            programs.push_back(name);
    }
    return programs;
}

std::optional<std::string> installInto(const std::filesystem::path &prefix)
{
    const CapturedRun run = runCaptured({KV_CMAKE_COMMAND, "--install", KV_BUILD_DIR, "--prefix", prefix.string()},
                                        {{"PATH", "/usr/bin:/bin"}});
    if (run.status == 0)
        return std::nullopt;
    return "cmake --install ended with " + std::to_string(run.status) + ":\n" + run.out + run.err;
}

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // "a\n\nb\n" gives a, an empty line and b; a final newline adds no line, and empty text gives
    // none.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace kvtest
