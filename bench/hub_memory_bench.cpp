// What local clients can make the helper keep, and whether it gives it back: the helper serves
// one quiet client; then 20 clients each ask for 65,536 wire ids again and again (once the
// hub's bound for one client) and leave a 60 KB frame half sent; then they all go. The helper's
// resident memory is read idle, with the clients, and after they left; the target is to come
// back within 5 MB of idle. Beside it, in the same run, snmptrapd's resident memory idle, the
// peer's size for a trap receiver with nothing to do. Several rounds; the medians are printed.
//
// Usage: hub_memory_bench [rounds]   (default 5)
#include "platform/winsnmp/hub_paths.h"
#include "platform/winsnmp/hub_protocol.h"

#include "bench/median.h"
#include "tests/client/kv_driver.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <thread>

using namespace kvtest;
namespace hub = kv::winsnmp::hub;

namespace {

constexpr int kClients = 20;
constexpr int kIdRequests = 300;
constexpr long kTargetKb = 5 * 1024;

long residentKilobytes(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// A client of the hub that sends frames by hand and throws away what comes back.
class RawClient {
public:
    explicit RawClient(const std::string &socketPath)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect to the hub at " + socketPath);
        send(hub::FrameType::Hello, hub::greetingBody({}));
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    void send(hub::FrameType type, const std::vector<std::uint8_t> &body) const
    {
        const auto length = static_cast<std::uint32_t>(body.size() + 1);
        std::vector<std::uint8_t> bytes(sizeof length);
        std::memcpy(bytes.data(), &length, sizeof length);
        bytes.push_back(static_cast<std::uint8_t>(type));
        bytes.insert(bytes.end(), body.begin(), body.end());
        sendBytes(bytes);
    }
    void sendBytes(const std::vector<std::uint8_t> &bytes) const
    {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t count = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
                throw std::runtime_error("the hub took no more");
            sent += static_cast<std::size_t>(count);
            drain();
        }
    }
    void drain() const
    {
        std::uint8_t buffer[65536];
        while (::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
    }

private:
    int fd_ = -1;
};

struct Round {
    double idle = 0;
    double loaded = 0;
    double after = 0;
};

Round runRound(int helper, const std::string &socketPath)
{
    Round round;
    round.idle = static_cast<double>(residentKilobytes(helper));
    {
        std::vector<std::unique_ptr<RawClient>> clients;
        std::vector<std::uint8_t> wanted(4);
        const std::uint32_t many = 65536;
        std::memcpy(wanted.data(), &many, sizeof many);
        for (int i = 0; i < kClients; ++i) {
            clients.push_back(std::make_unique<RawClient>(socketPath));
            for (int request = 0; request < kIdRequests; ++request)
                clients.back()->send(hub::FrameType::IdRequest, wanted);
            // A Send frame of 69,000 bytes announced, 60,000 of them sent.
            std::vector<std::uint8_t> half(5 + 60000, 0);
            const std::uint32_t length = 69000;
            std::memcpy(half.data(), &length, sizeof length);
            half[4] = static_cast<std::uint8_t>(hub::FrameType::Send);
            clients.back()->sendBytes(half);
        }
        std::this_thread::sleep_for(1s);
        for (const auto &client : clients)
            client->drain();
        round.loaded = static_cast<double>(residentKilobytes(helper));
    }
    // The hub gives memory back a second after the last of them has gone.
    std::this_thread::sleep_for(3s);
    round.after = static_cast<double>(residentKilobytes(helper));
    return round;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    TestDirs dirs;
    dirs.writeWinFile("KV_WSNMP.INI", "[Transport]\nHostAddress=127.0.0.1\nTrapPort=" + std::to_string(freeUdpPort()) + "\n");
    const int helper = startProcess({programPath("kv_wsock")}, baseEnvironment(dirs), dirs.windir());
    const std::string socketPath = kv::winsnmp::hubSocketPath((dirs.runtime() / "kv_wsnmp").string());
    if (!waitUntil([&] { return std::filesystem::exists(socketPath); })) {
        std::cerr << "hub_memory_bench: the helper did not start\n";
        stopProcess(helper);
        return 1;
    }
    TrapSink peer(dirs);
    int status = 0;
    try {
        RawClient keeper(socketPath); // keeps the helper between rounds
        std::this_thread::sleep_for(2s);
        std::vector<double> idle, loaded, after, growth, peerIdle;
        for (int i = 0; i < rounds; ++i) {
            const Round round = runRound(helper, socketPath);
            keeper.drain();
            idle.push_back(round.idle);
            loaded.push_back(round.loaded);
            after.push_back(round.after);
            growth.push_back(round.after - round.idle);
            peerIdle.push_back(static_cast<double>(residentKilobytes(peer.pid())));
            std::cout << "round " << i + 1 << ": kv_wsock idle " << round.idle << " kB, with " << kClients
                      << " clients " << round.loaded << " kB, after they left " << round.after << " kB\n";
        }
        const double growthKb = kv::bench::median(growth);
        const double peerKb = kv::bench::median(peerIdle);
        std::cout << "median: kv_wsock idle " << kv::bench::median(idle) << " kB, with clients "
                  << kv::bench::median(loaded) << " kB, after " << kv::bench::median(after) << " kB (" << growthKb
                  << " kB above idle; target at most " << kTargetKb << " kB)\n"
                  << "snmptrapd idle " << peerKb << " kB; kv_wsock after / snmptrapd idle: "
                  << kv::bench::median(after) / peerKb << "\n";
        status = growthKb <= kTargetKb ? 0 : 1;
    } catch (const std::exception &e) {
        std::cerr << "hub_memory_bench: " << e.what() << "\n";
        status = 1;
    }
    stopProcess(helper);
    return status;
}
