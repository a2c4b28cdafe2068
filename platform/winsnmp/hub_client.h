// The library copy's connection to the hub. Connecting starts the helper when no hub answers
// and no helper it started still runs. The program's start waits a few seconds for a helper
// that starts cold, as long as that helper runs; any later attempt waits at most
// kReconnectWaitMs (the program's only thread must not freeze while no helper can be had), and
// the next call tries again. A connection that breaks (helper gone) is made again at once: a
// new helper is started, the trap registration is announced again, and the requests that were
// pending with the lost helper are given up (the caller's own time-out reports them).
// The hub's token for the connection is kept and named at the next one, so that the traps lost
// while this copy was cut off are told to it.
// It keeps a supply of wire request ids drawn by the hub, asking for more before it runs out,
// gives back the ids it is done with, and reports what this copy dropped for the helper's log.
#pragma once

#include "common/winsnmp.h"
#include "platform/winsnmp/framed_socket.h"

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kv::winsnmp {

class HubClient {
public:
    static constexpr int kHelperWaitMs = 5000;    // for the first connection of the program
    static constexpr int kReconnectWaitMs = 300;  // for every later one
    static constexpr int kStatusWaitMs = 1000;
    static constexpr int kUsageReportMs = 200;
    static constexpr int kIdWaitMs = 1000;
    static constexpr std::size_t kIdLowWater = hub::kIdBatch / 2; // more are asked for below this
    static constexpr std::size_t kReleaseBatch = 64;             // given back at once from this many
    // No more is taken from the hub while this many arrivals wait for their programs to
    // receive them; what comes meanwhile waits with the hub. Reading goes on at half of it.
    static constexpr std::size_t kMaxQueuedArrivals = 256;

    static HubClient &instance();

    // Connected (connecting now when not); false when no helper can be had.
    bool ensureConnected();
    void disconnect();
    bool connected() const { return socket_ && socket_->isOpen(); }

    bool sendDatagram(const std::string &address, std::uint16_t port, const std::vector<std::uint8_t> &datagram);
    // Tells the helper's log that a send failed as the host name resolved to no address.
    void reportUnresolvedName(const std::string &name);
    // Tells the hub whether this task holds trap registrations; false when no helper can be had.
    // A new registration is always told, so that a trap port that could not be opened before is
    // asked for again.
    bool announceTrapInterest(bool newRegistration = false);
    // A program took arrivals out of its inbox (or closed a session with its inbox): reading
    // from the hub goes on once there is room again.
    void arrivalsTaken();
    // The usage summed over every library copy the hub serves.
    std::optional<KvWSnmpStatus> queryStatus();

    // A wire request id the hub drew for this copy, waiting for one when the supply is out;
    // 0 when none can be had.
    std::int32_t takeWireId();
    // Gives an id back to the hub: its request is answered, expired or given up.
    void releaseWireId(std::int32_t id);

private:
    bool connectOnce(std::chrono::milliseconds welcomeWait);
    // A helper this copy started that still runs: none is started again meanwhile.
    bool startedHelperRuns();
    void forgetStartedHelper();
    void onFrame(const hub::Frame &frame);
    void onConnectionLost();
    // Sends the usage when it changed since the last report (or always).
    void reportUsage(bool always = false);
    // Sends the drops counted since the last report, and the ids waiting to be given back.
    void reportDrops();
    void flushReleases();
    void askForIds();
    void addIds(const hub::Frame &frame);

    std::unique_ptr<FramedSocket> socket_;
    std::uint64_t token_ = 0; // the hub's name for this copy's latest connection
    bool everConnected_ = false;
    int startedHelper_ = -1; // the lifeline of the helper this copy started last
    std::unique_ptr<QTimer> usageTimer_;
    KvWSnmpStatus reportedUsage_{};
    bool trapInterestSent_ = false;
    std::vector<std::int32_t> wireIds_;  // drawn by the hub for this connection, not yet used
    bool idsAsked_ = false;              // an IdRequest waits for its answer
    std::vector<std::int32_t> released_; // ids to give back with the next report
    hub::ClientDrops reportedDrops_{};   // the drop counts as last reported
};

} // namespace kv::winsnmp
