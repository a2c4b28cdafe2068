// The automation channel's listening socket and its connections. Everything runs on the
// program's only thread: the sockets are watched by QSocketNotifier, so requests are served
// inside GetMessage and inside every modal loop (dialogs, message boxes, file dialogs).
#include "platform/automation/automation.h"
#include "platform/automation/requests.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kv::automation {

namespace {

// A request line longer than this is refused and its connection closed.
constexpr size_t maxLineLength = 1 << 20;
// A driver that sends requests and never reads the answers is cut off at this much.
constexpr size_t maxPendingOutput = 16 << 20;

struct Connection {
    int fd = -1;
    std::string input;
    std::string output;
    QPointer<QSocketNotifier> reader;
    QPointer<QSocketNotifier> writer;
    // Set while a request is answered: a window procedure that runs a modal loop inside it
    // (WM_INITMENU opening a message box) must not make this connection read again meanwhile.
    bool busy = false;
    bool closing = false;
};

struct Server {
    int fd = -1;
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    QPointer<QSocketNotifier> listener;
    std::map<int, std::shared_ptr<Connection>> connections;
};

Server *server = nullptr;

void retire(QPointer<QSocketNotifier> &notifier)
{
    if (notifier) {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    notifier = nullptr;
}

void closeConnection(const std::shared_ptr<Connection> &connection)
{
    retire(connection->reader);
    retire(connection->writer);
    if (connection->fd >= 0) {
        ::close(connection->fd);
        if (server)
            server->connections.erase(connection->fd);
    }
    connection->fd = -1;
}

// Sends what is waiting; what the socket does not take now waits for the write notifier.
void flush(const std::shared_ptr<Connection> &connection)
{
    while (!connection->output.empty()) {
        const ssize_t sent = ::send(connection->fd, connection->output.data(), connection->output.size(),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (sent <= 0) {
            closeConnection(connection);
            return;
        }
        connection->output.erase(0, static_cast<size_t>(sent));
    }
    if (connection->writer)
        connection->writer->setEnabled(!connection->output.empty());
    if (connection->output.empty() && connection->closing)
        closeConnection(connection);
}

void answer(const std::shared_ptr<Connection> &connection, const json &reply)
{
    // Window texts are the program's bytes; anything that is not UTF-8 is replaced rather
    // than failing the whole answer.
    connection->output += reply.dump(-1, ' ', false, json::error_handler_t::replace);
    connection->output += '\n';
    if (connection->output.size() > maxPendingOutput) {
        closeConnection(connection);
        return;
    }
    flush(connection);
}

void serveLines(const std::shared_ptr<Connection> &connection)
{
    size_t end;
    while (connection->fd >= 0 && !connection->closing &&
           (end = connection->input.find('\n')) != std::string::npos) {
        std::string line = connection->input.substr(0, end);
        connection->input.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        connection->busy = true;
        if (connection->reader)
            connection->reader->setEnabled(false);
        const json reply = answerRequestLine(line);
        connection->busy = false;
        if (connection->reader)
            connection->reader->setEnabled(true);
        if (connection->fd < 0)
            return;
        answer(connection, reply);
    }
    if (connection->fd >= 0 && connection->input.size() > maxLineLength) {
        connection->input.clear();
        connection->closing = true;
        answer(connection, {{"ok", false}, {"error", "request line too long"}});
    }
}

void readFrom(const std::shared_ptr<Connection> &connection)
{
    if (connection->busy || connection->fd < 0)
        return;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::recv(connection->fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (got <= 0) {
            closeConnection(connection);
            return;
        }
        connection->input.append(chunk, static_cast<size_t>(got));
        if (connection->input.size() > maxLineLength)
            break;
    }
    serveLines(connection);
}

// Only the program's own user may drive it; the socket's mode already says so, and the
// peer's credentials are checked as well.
bool peerIsOwnUser(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == ::geteuid();
}

void acceptConnections()
{
    for (;;) {
        const int fd = ::accept4(server->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (!peerIsOwnUser(fd)) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        std::weak_ptr<Connection> weak = connection;
        connection->reader = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(connection->reader, &QSocketNotifier::activated, [weak] {
            if (auto alive = weak.lock())
                readFrom(alive);
        });
        connection->writer = new QSocketNotifier(fd, QSocketNotifier::Write, QCoreApplication::instance());
        connection->writer->setEnabled(false);
        QObject::connect(connection->writer, &QSocketNotifier::activated, [weak] {
            if (auto alive = weak.lock())
                flush(alive);
        });
        server->connections[fd] = std::move(connection);
    }
}

// Whether a program still listens at the address (a live socket is never taken over).
bool socketIsServed(const sockaddr_un &address)
{
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const bool served = ::connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(probe);
    return served;
}

// Binds the socket readable and writable by its owner only. The umask covers the moment
// between bind and chmod; a stale socket left at the path by an earlier run is replaced, but
// not a socket that another program still serves, and nothing that is no socket (a file, a
// folder, a link): the variable may name the wrong path, and what lies there is left alone.
int listenAt(const std::string &path, dev_t &device, ino_t &inode)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        std::fprintf(stderr, "automation: socket path too long: %s\n", path.c_str());
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    struct stat existing{};
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            std::fprintf(stderr, "automation: %s exists and is not a socket; no automation channel\n", path.c_str());
            return -1;
        }
        if (socketIsServed(address)) {
            std::fprintf(stderr, "automation: another program serves %s\n", path.c_str());
            return -1;
        }
        ::unlink(path.c_str());
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const mode_t previousMask = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    ::umask(previousMask);
    struct stat created{};
    if (bound != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0 ||
        ::stat(path.c_str(), &created) != 0) {
        std::fprintf(stderr, "automation: cannot listen on %s: %s\n", path.c_str(), std::strerror(errno));
        ::close(fd);
        return -1;
    }
    device = created.st_dev;
    inode = created.st_ino;
    return fd;
}

// Removes the socket file, but only while it is still the one this program made.
void removeSocketFile()
{
    struct stat current{};
    if (::lstat(server->path.c_str(), &current) == 0 && current.st_dev == server->device &&
        current.st_ino == server->inode)
        ::unlink(server->path.c_str());
}

// Runs when the program ends without stop(): after the Qt objects may be gone, so it only
// closes the socket and removes its file.
void removeAtExit()
{
    if (!server)
        return;
    if (server->fd >= 0)
        ::close(server->fd);
    removeSocketFile();
    server->fd = -1;
}

} // namespace

void startFromEnvironment()
{
    const char *path = std::getenv("KV_AUTOMATION");
    if (!path || !*path || server || !QCoreApplication::instance())
        return;
    dev_t device = 0;
    ino_t inode = 0;
    const int fd = listenAt(path, device, inode);
    if (fd < 0)
        return;
    server = new Server;
    server->fd = fd;
    server->path = path;
    server->device = device;
    server->inode = inode;
    server->listener = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(server->listener, &QSocketNotifier::activated, [] {
        if (server)
            acceptConnections();
    });
    static bool exitHookSet = false;
    if (!exitHookSet) {
        std::atexit(removeAtExit);
        exitHookSet = true;
    }
}

void stop()
{
    if (!server)
        return;
    auto connections = server->connections;
    for (auto &entry : connections)
        closeConnection(entry.second);
    retire(server->listener);
    removeAtExit();
    delete server;
    server = nullptr;
}

} // namespace kv::automation
