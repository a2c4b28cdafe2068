// The hub: the library copy in the helper process, once the helper has registered, serves
// every other copy of the user's programs over the hub socket. It hands their datagrams to the
// helper (send-request message with a KvSendRequest record, kept until the helper calls
// KVWSNMPSENDCOMPLETE), draws the wire request ids of every client and routes each reply to
// the client its request id was given to, adds what the clients report dropped to its own
// report, answers each inform that
// reaches the trap port (within the answer limits of answer_limiter.h) and hands it, as every
// trap, to every client with a trap registration,
// opens the trap port for the first such client and closes it after the last, and asks the
// helper to shut down a grace period after its last client has gone.
#pragma once

#include "common/winsnmp.h"
#include "platform/winsnmp/answer_limiter.h"
#include "platform/winsnmp/framed_socket.h"
#include "platform/winsnmp/handle_table.h"
#include "platform/winsnmp/request_routes.h"
#include "platform/winsnmp/v3_drops.h"
#include "platform/winsnmp/v3_engine.h"

#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>

namespace kv::winsnmp {

class HubServer {
public:
    static constexpr int kGracePeriodMs = 3000;
    static constexpr std::uint32_t kMaxSlots = 2047; // clients served at once
    static constexpr std::size_t kMaxHelperDatagram = 32767;
    static constexpr std::size_t kMaxTotalBacklog = 48 * 1024 * 1024;
    // Traps wait in the hub for a client that reads slowly: at most kTrapWindow bytes go into
    // its connection at a time, at most kMaxQueuedTraps more wait here (the oldest beyond are
    // dropped, counted and told to it), and a client that has taken nothing for kStalledMs is
    // cut off.
    static constexpr std::size_t kTrapWindow = 256 * 1024;
    static constexpr std::size_t kMaxQueuedTraps = 16 * 1024 * 1024;
    static constexpr int kStalledMs = 10000;
    static constexpr int kFirstFrameMs = 5000;
    // A client that has begun a frame and not finished it within this is let go.
    static constexpr int kPartialFrameMs = 10000;
    // A receiver cut off for its backlog is known by its token this long: the traps it lost
    // (those waiting for it and those that come meanwhile) are told to it when it connects
    // again; one that does not is counted in the report. Meanwhile the trap port stays open
    // and the helper stays.
    static constexpr int kAbsentKeepMs = 60000;
    static constexpr std::size_t kMaxAbsent = kMaxSlots;
    static constexpr int kNoDescriptorPauseMs = 200; // listening rests this long when nothing can be freed

    static HubServer &instance();

    struct HelperMessages {
        HWND window = 0;
        UINT sendRequest = 0;
        UINT openTrapPort = 0;
        UINT closeTrapPort = 0;
        UINT shutDown = 0;
        UINT hubReport = 0; // 0: no report is posted
    };

    // What came of claiming the hub: another helper holds its lock, or there is no private
    // runtime folder, or its lock file or socket cannot be made.
    enum class Start { serving, anotherHelperServes, unavailable };
    // Claims the hub (lock file, socket) and starts listening.
    Start start(const HelperMessages &helper);
    bool active() const { return listenFd_ >= 0; }
    // The helper goes away on its own: every client is let go and the hub is given up.
    void helperClosing();

    bool sendComplete(const KvSendRequest *request);
    void responseReceived(const std::uint8_t *data, std::size_t size, const char *sender, std::uint16_t port);
    // The start of a reply longer than the helper's receive buffer: its request is answered
    // with tooBig and no bindings, as an agent answers when its reply would not fit, so that
    // the program learns why no reply comes and can ask for less.
    void responseCut(const std::uint8_t *data, std::size_t size, const char *sender, std::uint16_t port);
    void trapReceived(const std::uint8_t *data, std::size_t size, const char *sender, std::uint16_t port);

    KvWSnmpStatus status();
    // What came of the helper's latest try at the trap port (error 0: open): told to every
    // client with interest when it changes, and once to a client whose interest just began.
    void trapPortStatus(std::uint16_t port, std::uint16_t error);
    // What was dropped and cut off since the last call; the next report is posted when there
    // is more.
    KvHubReport takeReport();

private:
    // Hands a reply to the client whose request has the id, else counts it unrouted.
    void routeResponse(std::optional<std::int32_t> requestId, const std::uint8_t *data, std::size_t size,
                       const char *sender, std::uint16_t port);
    struct Client {
        std::unique_ptr<FramedSocket> socket;
        std::uint32_t slot = 0;
        std::uint32_t process = 0;
        std::uint64_t token = 0;  // names its registration across a reconnect
        bool greeted = false;     // its Hello, of this protocol version, has come
        bool trapInterest = false;
        bool toldTrapPort = false; // of the trap port's state since its interest began
        bool sentFrame = false;
        std::chrono::steady_clock::time_point accepted;
        KvWSnmpStatus usage{};
        std::deque<std::vector<std::uint8_t>> traps; // Trap frame bodies not yet in the connection
        std::size_t trapBytes = 0;
        smiUINT32 lostTraps = 0; // dropped and not yet told
    };
    // A receiver cut off for its backlog, until it comes back or its time is up.
    struct Absent {
        std::uint64_t lost = 0;       // traps it has not been told of
        std::uint64_t unreported = 0; // of those, the ones not yet in the report
        bool trapInterest = false;    // traps that come meanwhile are lost for it too
        std::chrono::steady_clock::time_point since;
    };
    struct Outgoing {
        KvSendRequest request{};
        KvEncodedMessage message{};
        smiOCTETS octets{};
        std::vector<std::uint8_t> bytes;
    };

    void acceptClients();
    void onFrame(std::uint32_t slot, const hub::Frame &frame);
    void onClientClosed(std::uint32_t slot);
    void forgetClient(std::uint32_t slot);
    // Drops the oldest traps waiting for the clients furthest behind (or, with none waiting,
    // cuts such a client off) until all backlogs together are within the bound.
    void enforceTotalBacklog();
    void queueTrap(Client &client, const std::vector<std::uint8_t> &body);
    void dropOldestTrap(Client &client);
    // Moves waiting traps (and the count of those lost) into the connection while it has room.
    void pumpTraps(Client &client);
    void cutOffStalled();
    void dropUnfinishedFrames();
    // Traps of receivers away too long go into the report.
    void expireAbsent(bool all = false);
    void keepAbsent(const Client &client);
    void takeHello(Client &client, const hub::Frame &frame);
    // The helper's memory that clients left behind goes back to the system.
    void returnMemory();
    void closeIdleConnections();
    // Out of descriptors: closes the oldest connection that has not spoken yet, so that a new
    // program can be accepted; false when there is none (listening then rests a while).
    bool closeOldestSilent();
    // Counts into the report (a field of it) and tells the helper there is one.
    void count(smiUINT32 KvHubReport::*field, smiUINT32 amount = 1);
    void takeDrops(const hub::Frame &frame);
    void recordCutOff(std::uint32_t process, std::size_t backlog);
    void recordUnresolvedName(const std::string &name);
    void postReport();
    void forwardDatagram(std::uint32_t slot, const hub::Frame &frame);
    // Hands a datagram to the helper to send (from the trap socket, or the request socket).
    void postToHelper(const std::string &address, std::uint16_t port, std::vector<std::uint8_t> bytes,
                      bool fromTrapPort);
    // Sends an answer from the trap socket when the answer limits let it go; else counts it.
    void answerFromTrapPort(const std::string &address, std::uint16_t port, std::vector<std::uint8_t> bytes);
    // Opens the trap port for the first registration and closes it after the last; asks for
    // it again at every new registration, in case it could not be opened before.
    void updateTrapPort(bool newRegistration = false);
    // The trap port's state as the helper told it last, with the TrapPort the database names now.
    std::vector<std::uint8_t> trapPortStatusBody() const;
    void onGraceExpired();
    void stopServing();
    std::uint32_t freeSlot();

    HelperMessages helper_;
    int listenFd_ = -1;
    int lockFd_ = -1;
    std::string socketPath_;
    std::unique_ptr<QSocketNotifier> listenNotifier_;
    std::unique_ptr<QTimer> graceTimer_;
    std::unique_ptr<QTimer> idleTimer_;
    std::unique_ptr<QTimer> stallTimer_;
    std::unique_ptr<QTimer> listenPause_;
    std::map<std::uint32_t, Client> clients_; // by slot
    std::map<std::uint64_t, Absent> absent_;   // by token
    std::unique_ptr<QTimer> trimTimer_;
    std::uint32_t lastSlot_ = 0;
    RequestRoutes routes_;
    AnswerLimiter answers_;
    V3Engine engine_;
    V3DropTable v3Drops_; // by cause and user, for the next report
    bool trapPortOpen_ = false;
    std::optional<KvTrapPortStatus> trapPort_; // as the helper said it last, while wanted
    std::list<Outgoing> outgoing_;
    KvHubReport report_{};
    bool reportPosted_ = false;
    UsageCounter taskUsage_;
};

} // namespace kv::winsnmp
