// A UDP relay on 127.0.0.1 that holds every datagram for a fixed delay in each direction, so
// that a benchmark on loopback sees the round trip of a real network. Each client (by source
// address and port) gets an upstream socket of its own toward the target, so the target's
// replies find their way back; the relay counts what each client sent.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kvbench {

class DelayingRelay {
public:
    // Listens on a free port of 127.0.0.1 and relays to targetPort there.
    DelayingRelay(int targetPort, std::chrono::microseconds delay) : delay_(delay)
    {
        target_ = loopback(targetPort);
        listen_ = boundSocket(0);
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        ::getsockname(listen_, reinterpret_cast<sockaddr *>(&bound), &length);
        port_ = ntohs(bound.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~DelayingRelay()
    {
        stop_ = true;
        thread_.join();
        ::close(listen_);
        for (auto &[key, client] : clients_)
            ::close(client.upstream);
    }
    DelayingRelay(const DelayingRelay &) = delete;
    DelayingRelay &operator=(const DelayingRelay &) = delete;

    int port() const { return port_; }
    // Datagrams relayed toward the target so far, from every client.
    long requests() const { return requests_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Held {
        Clock::time_point due;
        int fd;
        sockaddr_in to;
        std::vector<std::uint8_t> bytes;
    };
    struct Client {
        sockaddr_in address;
        int upstream;
    };

    static sockaddr_in loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    static int boundSocket(int port)
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(port);
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            throw std::runtime_error("relay: no socket");
        const int size = 4 * 1024 * 1024;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        return fd;
    }

    // Reads every waiting datagram of fd and holds it for `to` (nullptr: the client it came from,
    // toward the target).
    void take(int fd, const sockaddr_in *to)
    {
        while (true) {
            std::vector<std::uint8_t> bytes(65536);
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t got = ::recvfrom(fd, bytes.data(), bytes.size(), MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr *>(&from), &length);
            if (got < 0)
                return;
            bytes.resize(static_cast<std::size_t>(got));
            if (to) {
                held_.push_back({Clock::now() + delay_, listen_, *to, std::move(bytes)});
                continue;
            }
            const std::uint64_t key = (std::uint64_t{from.sin_addr.s_addr} << 16) | from.sin_port;
            auto client = clients_.find(key);
            if (client == clients_.end())
                client = clients_.emplace(key, Client{from, boundSocket(0)}).first;
            ++requests_;
            held_.push_back({Clock::now() + delay_, client->second.upstream, target_, std::move(bytes)});
        }
    }

    void run()
    {
        while (!stop_) {
            std::vector<pollfd> fds{{.fd = listen_, .events = POLLIN, .revents = 0}};
            std::vector<const Client *> owners{nullptr};
            for (const auto &[key, client] : clients_) {
                fds.push_back({.fd = client.upstream, .events = POLLIN, .revents = 0});
                owners.push_back(&client);
            }
            // Until the next held datagram is due, to the microsecond, or a while when none is.
            std::chrono::nanoseconds wait = std::chrono::milliseconds(50);
            if (!held_.empty())
                wait = std::clamp<std::chrono::nanoseconds>(held_.front().due - Clock::now(), {}, wait);
            const timespec timeout{.tv_sec = 0, .tv_nsec = static_cast<long>(wait.count())};
            ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
            for (std::size_t i = 0; i < fds.size(); ++i)
                if (fds[i].revents & POLLIN)
                    take(fds[i].fd, owners[i] ? &owners[i]->address : nullptr);
            const auto now = Clock::now();
            while (!held_.empty() && held_.front().due <= now) {
                const Held &next = held_.front();
                ::sendto(next.fd, next.bytes.data(), next.bytes.size(), 0, reinterpret_cast<const sockaddr *>(&next.to),
                         sizeof next.to);
                held_.pop_front();
            }
        }
    }

    std::chrono::microseconds delay_;
    sockaddr_in target_{};
    int listen_ = -1;
    int port_ = 0;
    std::map<std::uint64_t, Client> clients_;
    std::deque<Held> held_; // in order of arrival, so also of their due times
    std::atomic<long> requests_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace kvbench
