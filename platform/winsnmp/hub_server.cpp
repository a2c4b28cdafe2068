#include "platform/winsnmp/hub_server.h"

#include "database/transport_section.h"
#include "platform/winsnmp/entity_address.h"
#include "platform/winsnmp/hub_paths.h"
#include "platform/winsnmp/library.h"
#include "platform/winsnmp/random_source.h"
#include "platform/winsnmp/v3_message.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>

namespace kv::winsnmp {

namespace {

// The peer's process when it runs as this user.
std::optional<std::uint32_t> peerOfThisUser(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.uid != getuid())
        return std::nullopt;
    return static_cast<std::uint32_t>(credentials.pid);
}

void addSaturated(KvWSnmpTableUsage &total, const KvWSnmpTableUsage &part)
{
    total.used = static_cast<std::uint16_t>(std::min<unsigned>(0xFFFF, total.used + part.used));
    total.allocated = static_cast<std::uint16_t>(std::min<unsigned>(0xFFFF, total.allocated + part.allocated));
}

void addStatus(KvWSnmpStatus &total, const KvWSnmpStatus &part)
{
    addSaturated(total.sessions, part.sessions);
    addSaturated(total.pdus, part.pdus);
    addSaturated(total.vbls, part.vbls);
    addSaturated(total.entities, part.entities);
    addSaturated(total.contexts, part.contexts);
    addSaturated(total.sendRecv, part.sendRecv);
    addSaturated(total.traps, part.traps);
}

// What the trap port takes: an SNMPv1 trap, an SNMPv2 trap or an inform, whatever its bindings
// (the decoder has already refused each in the version that cannot carry it). What a program
// cannot be shown (a notification with no binding) its library drops and reports.
// An SNMPv3 message is only checked for its form here: the receivers hold the users' keys and
// open it.
std::optional<snmp::Message> decodeNotification(const std::uint8_t *data, std::size_t size)
{
    auto decoded = snmp::decode(data, size);
    if (!decoded.message)
        return std::nullopt;
    const std::uint8_t type = decoded.message->pdu.type;
    if (type == SNMP_PDU_V1TRAP || type == SNMP_PDU_TRAP || type == SNMP_PDU_INFORM)
        return decoded.message;
    return std::nullopt;
}

// The response that tells an inform's sender it has arrived: the same request id and
// bindings, no error.
std::vector<std::uint8_t> informAcknowledgement(const snmp::Message &inform)
{
    snmp::Message response = inform;
    response.pdu.type = SNMP_PDU_RESPONSE;
    response.pdu.errorStatus = 0;
    response.pdu.errorIndex = 0;
    return snmp::encode(response);
}

// Why the hub's lock file or socket cannot be made at the path, for the operator: a symbolic
// link or a folder where the kit's own file belongs stays until someone removes it.
std::string pathProblem(const std::string &path, int error, const char *kind)
{
    struct stat info {};
    const bool found = ::lstat(path.c_str(), &info) == 0;
    if (found && S_ISLNK(info.st_mode))
        return path + " is a symbolic link, which the kit does not follow: remove it";
    if (found && S_ISDIR(info.st_mode))
        return path + " is a directory, not the hub's " + kind + ": remove it";
    return path + ": " + std::strerror(error);
}

// Said on standard error, which for a helper that a program started is that program's.
HubServer::Start unavailable(const std::string &problem)
{
    std::fprintf(stderr, "%s: the hub cannot be made: %s\n", program_invocation_short_name, problem.c_str());
    std::fflush(stderr);
    return HubServer::Start::unavailable;
}

} // namespace

HubServer &HubServer::instance()
{
    static HubServer server;
    return server;
}

HubServer::Start HubServer::start(const HelperMessages &helper)
{
    if (active())
        return Start::anotherHelperServes;
    const auto directory = hubDirectory();
    if (!directory)
        return Start::unavailable;
    const std::string lockPath = hubLockPath(*directory);
    const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0)
        return unavailable(pathProblem(lockPath, errno, "lock file"));
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd);
        return Start::anotherHelperServes;
    }
    // The lock file names the serving helper's process, for the operator (and tests).
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(lockFd, 0) != 0 || ::write(lockFd, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size())) {
        ::close(lockFd);
        return Start::unavailable;
    }
    // Holding the lock, whatever socket is left belongs to a helper that is gone.
    const std::string path = hubSocketPath(*directory);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        ::close(lockFd);
        return Start::unavailable;
    }
    std::strcpy(address.sun_path, path.c_str());
    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const mode_t oldMask = umask(0077);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    umask(oldMask);
    if (!bound || ::listen(fd, 64) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        ::close(lockFd);
        return unavailable(pathProblem(path, error, "socket"));
    }
    helper_ = helper;
    listenFd_ = fd;
    lockFd_ = lockFd;
    socketPath_ = path;
    listenNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(listenNotifier_.get(), &QSocketNotifier::activated, listenNotifier_.get(), [this] { acceptClients(); });
    graceTimer_ = std::make_unique<QTimer>();
    graceTimer_->setSingleShot(true);
    QObject::connect(graceTimer_.get(), &QTimer::timeout, graceTimer_.get(), [this] { onGraceExpired(); });
    idleTimer_ = std::make_unique<QTimer>();
    idleTimer_->setSingleShot(true);
    QObject::connect(idleTimer_.get(), &QTimer::timeout, idleTimer_.get(), [this] { closeIdleConnections(); });
    stallTimer_ = std::make_unique<QTimer>();
    QObject::connect(stallTimer_.get(), &QTimer::timeout, stallTimer_.get(), [this] {
        cutOffStalled();
        dropUnfinishedFrames();
        expireAbsent();
    });
    stallTimer_->start(1000);
    trimTimer_ = std::make_unique<QTimer>();
    trimTimer_->setSingleShot(true);
    QObject::connect(trimTimer_.get(), &QTimer::timeout, trimTimer_.get(), [this] { returnMemory(); });
    listenPause_ = std::make_unique<QTimer>();
    listenPause_->setSingleShot(true);
    QObject::connect(listenPause_.get(), &QTimer::timeout, listenPause_.get(), [this] {
        if (listenNotifier_)
            listenNotifier_->setEnabled(true);
    });
    report_ = KvHubReport{};
    reportPosted_ = false;
    engine_.start();
    // A helper that no program comes to goes again, as after the last program has gone.
    graceTimer_->start(kGracePeriodMs);
    return Start::serving;
}

std::uint32_t HubServer::freeSlot()
{
    // The next slot after the last one given that no client holds.
    for (std::uint32_t step = 1; step <= kMaxSlots; ++step) {
        const std::uint32_t slot = (lastSlot_ + step - 1) % kMaxSlots + 1;
        if (!clients_.count(slot))
            return lastSlot_ = slot;
    }
    return 0;
}

void HubServer::acceptClients()
{
    while (listenFd_ >= 0) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
            // Without a descriptor the waiting connection stays readable: accepting again at
            // once would spin. A silent connection makes room; with none, listening rests.
            if (closeOldestSilent()) {
                count(&KvHubReport::descriptorCloses);
                continue;
            }
            count(&KvHubReport::listenPauses);
            listenNotifier_->setEnabled(false);
            listenPause_->start(kNoDescriptorPauseMs);
            return;
        }
        if (fd < 0)
            return;
        const auto process = peerOfThisUser(fd);
        const std::uint32_t slot = process ? freeSlot() : 0;
        if (slot == 0) {
            ::close(fd);
            count(&KvHubReport::refusedConnections);
            continue;
        }
        Client &client = clients_[slot];
        client.slot = slot;
        client.process = *process;
        client.token = drawToken();
        client.accepted = std::chrono::steady_clock::now();
        client.socket = std::make_unique<FramedSocket>(
            fd, [this, slot](const hub::Frame &frame) { onFrame(slot, frame); }, [this, slot] { onClientClosed(slot); });
        client.socket->setDrainHandler([this, slot] {
            if (const auto found = clients_.find(slot); found != clients_.end())
                pumpTraps(found->second);
        });
        client.socket->send(hub::FrameType::Welcome,
                            hub::greetingBody({.version = hub::kProtocolVersion,
                                               .token = client.token,
                                               .ids = routes_.issue(slot, hub::kIdBatch)}));
        taskUsage_.set(clients_.size());
        graceTimer_->stop();
        if (!idleTimer_->isActive())
            idleTimer_->start(kFirstFrameMs);
    }
}

bool HubServer::closeOldestSilent()
{
    auto oldest = clients_.end();
    for (auto client = clients_.begin(); client != clients_.end(); ++client)
        if (!client->second.sentFrame && (oldest == clients_.end() || client->second.accepted < oldest->second.accepted))
            oldest = client;
    if (oldest == clients_.end())
        return false;
    forgetClient(oldest->first);
    return true;
}

void HubServer::closeIdleConnections()
{
    // Every library copy sends a frame as soon as it is welcomed: one that has sent nothing
    // for a while only holds a slot.
    const auto now = std::chrono::steady_clock::now();
    const auto wait = std::chrono::milliseconds(kFirstFrameMs);
    std::vector<std::uint32_t> idle;
    auto next = std::chrono::steady_clock::time_point::max();
    for (const auto &[slot, client] : clients_) {
        if (client.sentFrame)
            continue;
        if (now - client.accepted >= wait)
            idle.push_back(slot);
        else
            next = std::min(next, client.accepted + wait);
    }
    for (const std::uint32_t slot : idle) {
        count(&KvHubReport::idleClosed);
        forgetClient(slot);
    }
    if (next != std::chrono::steady_clock::time_point::max() && idleTimer_)
        idleTimer_->start(static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1));
}

void HubServer::onFrame(std::uint32_t slot, const hub::Frame &frame)
{
    auto found = clients_.find(slot);
    if (found == clients_.end())
        return;
    Client &client = found->second;
    client.sentFrame = true;
    if (!client.greeted) {
        takeHello(client, frame);
        return;
    }
    switch (frame.type) {
    case hub::FrameType::Send:
        forwardDatagram(slot, frame);
        break;
    case hub::FrameType::TrapInterest:
        if (frame.body.size() == 1) {
            client.trapInterest = frame.body[0] != 0;
            client.toldTrapPort = false;
            // A new receiver hears at once on which port traps arrive, open or not, so that it
            // can tell a port moved since the helper started.
            if (client.trapInterest && trapPort_) {
                client.socket->send(hub::FrameType::TrapPort, trapPortStatusBody());
                client.toldTrapPort = true;
            }
            updateTrapPort(client.trapInterest);
        }
        break;
    case hub::FrameType::Usage:
    case hub::FrameType::StatusQuery:
        if (frame.body.size() == sizeof(KvWSnmpStatus))
            std::memcpy(&client.usage, frame.body.data(), sizeof client.usage);
        if (frame.type == hub::FrameType::StatusQuery) {
            const KvWSnmpStatus total = status();
            client.socket->send(hub::FrameType::Status, reinterpret_cast<const std::uint8_t *>(&total), sizeof total);
        }
        break;
    case hub::FrameType::IdRequest:
        if (std::uint32_t wanted = 0; frame.body.size() == sizeof wanted) {
            std::memcpy(&wanted, frame.body.data(), sizeof wanted);
            const auto ids = routes_.issue(slot, wanted);
            client.socket->send(hub::FrameType::Ids, hub::idsBody(ids));
        }
        break;
    case hub::FrameType::IdRelease:
        if (const auto ids = hub::parseIdsBody(frame.body))
            for (const std::int32_t id : *ids)
                routes_.release(slot, id);
        break;
    case hub::FrameType::Drops:
        takeDrops(frame);
        break;
    case hub::FrameType::NotificationDrops:
        if (const auto causes = parseV3DropsBody(frame.body)) {
            for (const V3Drop &drop : causes->kinds())
                v3Drops_.add(drop);
            v3Drops_.addLeftOut(causes->leftOut());
            postReport();
        }
        break;
    case hub::FrameType::Unresolved:
        recordUnresolvedName(std::string(frame.body.begin(), frame.body.end()));
        break;
    default:
        break; // a frame type the hub does not take is ignored
    }
}

void HubServer::takeHello(Client &client, const hub::Frame &frame)
{
    // A client of another version would misread every frame: it is let go (and, reading the
    // Welcome, refuses this hub in its own words).
    const auto hello = frame.type == hub::FrameType::Hello ? hub::parseGreetingBody(frame.body) : std::nullopt;
    if (!hello || hello->version != hub::kProtocolVersion) {
        client.socket->close(FramedSocket::CloseReason::Refused);
        return;
    }
    client.greeted = true;
    const auto absent = hello->token != 0 ? absent_.find(hello->token) : absent_.end();
    if (absent == absent_.end())
        return;
    // The registration goes on from here: no trap falls between the Hello and the client's
    // TrapInterest.
    client.trapInterest = absent->second.trapInterest;
    client.lostTraps = static_cast<smiUINT32>(
        std::min<std::uint64_t>(UINT32_MAX, std::uint64_t{client.lostTraps} + absent->second.lost));
    absent_.erase(absent);
    pumpTraps(client);
}

void HubServer::takeDrops(const hub::Frame &frame)
{
    hub::ClientDrops drops;
    if (frame.body.size() != sizeof drops)
        return;
    std::memcpy(&drops, frame.body.data(), sizeof drops);
    if (drops.replies > 0)
        count(&KvHubReport::droppedReplies, drops.replies);
    if (drops.notifications > 0)
        count(&KvHubReport::droppedNotifications, drops.notifications);
}

void HubServer::forwardDatagram(std::uint32_t slot, const hub::Frame &frame)
{
    const auto view = hub::parseDatagramBody(frame.body);
    if (!view || view->port == 0 || view->size == 0 ||
        view->size > kMaxHelperDatagram) {
        count(&KvHubReport::refusedSends);
        return;
    }
    // The id the request carries is now in use: the client's spare ids are bounded without it.
    const auto requestId = snmp::v3::isVersion3(view->data, view->size) ? snmp::v3::peekMsgId(view->data, view->size)
                                                                         : snmp::peekRequestId(view->data, view->size);
    if (requestId)
        routes_.markUsed(slot, *requestId);
    postToHelper(view->address, view->port, std::vector<std::uint8_t>(view->data, view->data + view->size), false);
}

void HubServer::postToHelper(const std::string &address, std::uint16_t port, std::vector<std::uint8_t> bytes,
                             bool fromTrapPort)
{
    Outgoing &record = outgoing_.emplace_back();
    record.bytes = std::move(bytes);
    record.octets.len = static_cast<smiUINT32>(record.bytes.size());
    record.octets.ptr = record.bytes.data();
    record.message.datagram = &record.octets;
    record.request.message = &record.message;
    std::strncpy(record.request.address, address.c_str(), sizeof record.request.address - 1);
    record.request.port = port;
    record.request.fromTrapPort = fromTrapPort ? 1 : 0;
    if (!PostMessage(helper_.window, helper_.sendRequest, 0, reinterpret_cast<LPARAM>(&record.request))) {
        outgoing_.pop_back();
        count(&KvHubReport::refusedSends);
    }
}

void HubServer::answerFromTrapPort(const std::string &address, std::uint16_t port, std::vector<std::uint8_t> bytes)
{
    if (!answers_.allow(address)) {
        count(&KvHubReport::unansweredInforms);
        return;
    }
    postToHelper(address, port, std::move(bytes), true);
}

bool HubServer::sendComplete(const KvSendRequest *request)
{
    const auto found = std::find_if(outgoing_.begin(), outgoing_.end(),
                                    [request](const Outgoing &record) { return &record.request == request; });
    if (found == outgoing_.end())
        return false;
    outgoing_.erase(found);
    return true;
}

void HubServer::responseReceived(const std::uint8_t *data, std::size_t size, const char *sender, std::uint16_t port)
{
    // An SNMPv3 reply is routed by its msgID, drawn as a request id is: its request id may be
    // encrypted.
    const auto requestId = !(data && sender && isIpAddress(sender)) ? std::nullopt
                           : snmp::v3::isVersion3(data, size)        ? snmp::v3::peekMsgId(data, size)
                                                                      : snmp::peekRequestId(data, size);
    routeResponse(requestId, data, size, sender, port);
}

void HubServer::responseCut(const std::uint8_t *data, std::size_t size, const char *sender, std::uint16_t port)
{
    // Only an SNMPv1 or SNMPv2c reply is answered with tooBig: an SNMPv3 one cut short cannot be
    // authenticated.
    const auto head = (data && sender && isIpAddress(sender)) ? snmp::peekCutResponse(data, size) : std::nullopt;
    if (!head) {
        count(&KvHubReport::unroutedReplies);
        return;
    }
    snmp::Message tooBig;
    tooBig.version = head->version;
    tooBig.community = head->community;
    tooBig.pdu.type = snmp::pdu_type::Response;
    tooBig.pdu.requestId = head->requestId;
    tooBig.pdu.errorStatus = SNMP_ERROR_TOOBIG;
    const std::vector<std::uint8_t> reply = snmp::encode(tooBig);
    routeResponse(head->requestId, reply.data(), reply.size(), sender, port);
}

void HubServer::routeResponse(std::optional<std::int32_t> requestId, const std::uint8_t *data, std::size_t size,
                              const char *sender, std::uint16_t port)
{
    const auto slot = requestId ? routes_.route(*requestId) : std::nullopt;
    const auto client = slot ? clients_.find(*slot) : clients_.end();
    if (client == clients_.end()) {
        count(&KvHubReport::unroutedReplies);
        return;
    }
    client->second.socket->send(hub::FrameType::Response, hub::datagramBody(sender, port, data, size));
    enforceTotalBacklog();
}

void HubServer::trapReceived(const std::uint8_t *data, std::size_t size, const char *sender, std::uint16_t port)
{
    const bool wellFormed = data && sender && isIpAddress(sender);
    const bool version3 = wellFormed && snmp::v3::decode(data, size).message.has_value();
    const auto notification = wellFormed && !version3 ? decodeNotification(data, size) : std::nullopt;
    if (!notification && !version3) {
        count(&KvHubReport::badTraps);
        return;
    }
    // An SNMPv3 message that asks for an answer is this engine's to answer (discovery, the time
    // window, the inform's Response); only a new inform that opened goes on to the clients.
    if (version3) {
        V3Engine::Outcome outcome = engine_.receive(data, size);
        if (!outcome.answer.empty() && outcome.answer.size() <= kMaxHelperDatagram && port != 0)
            answerFromTrapPort(sender, port, std::move(outcome.answer));
        if (outcome.cause != V3DropCause::None) {
            v3Drops_.add(V3Drop{.cause = outcome.cause,
                                .userName = std::move(outcome.userName),
                                .count = 1,
                                .engineId = std::move(outcome.engineId),
                                .address = sender,
                                .port = port});
            count(&KvHubReport::droppedNotifications);
        }
        if (!outcome.handOn)
            return;
    }
    // An inform is answered from the trap socket, to where it came from, so that its sender
    // stops sending it again; then it goes to the clients as a trap does. One with no binding
    // is shown to no one, so it is not said to have arrived.
    if (notification && notification->pdu.type == SNMP_PDU_INFORM && !notification->pdu.bindings.empty() && port != 0) {
        auto acknowledgement = informAcknowledgement(*notification);
        if (!acknowledgement.empty() && acknowledgement.size() <= kMaxHelperDatagram)
            answerFromTrapPort(sender, port, std::move(acknowledgement));
    }
    const auto body = hub::datagramBody(sender, port, data, size);
    for (auto &[slot, client] : clients_)
        if (client.trapInterest)
            queueTrap(client, body);
    for (auto &[token, absent] : absent_) {
        if (!absent.trapInterest)
            continue;
        ++absent.lost;
        ++absent.unreported;
    }
    enforceTotalBacklog();
}

void HubServer::queueTrap(Client &client, const std::vector<std::uint8_t> &body)
{
    client.traps.push_back(body);
    client.trapBytes += body.size();
    while (client.trapBytes > kMaxQueuedTraps)
        dropOldestTrap(client);
    pumpTraps(client);
}

void HubServer::dropOldestTrap(Client &client)
{
    client.trapBytes -= client.traps.front().size();
    client.traps.pop_front();
    ++client.lostTraps;
    count(&KvHubReport::lostTraps);
}

void HubServer::pumpTraps(Client &client)
{
    while (client.socket->isOpen() && client.socket->backlog() < kTrapWindow) {
        if (client.lostTraps > 0) {
            const smiUINT32 lost = client.lostTraps;
            client.lostTraps = 0;
            client.socket->send(hub::FrameType::TrapsLost, reinterpret_cast<const std::uint8_t *>(&lost), sizeof lost,
                                lost);
            continue;
        }
        if (client.traps.empty())
            return;
        const std::vector<std::uint8_t> body = std::move(client.traps.front());
        client.traps.pop_front();
        client.trapBytes -= body.size();
        client.socket->send(hub::FrameType::Trap, body, 1);
    }
}

void HubServer::cutOffStalled()
{
    // A client that has taken nothing for so long no longer reads at all: what waits for it
    // is let go with it. Its close handler comes from the event loop and records the cut.
    for (auto &[slot, client] : clients_)
        if (client.socket->stalledFor() >= std::chrono::milliseconds(kStalledMs))
            client.socket->cutOff();
}

void HubServer::dropUnfinishedFrames()
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::uint32_t> unfinished;
    for (const auto &[slot, client] : clients_)
        if (const auto since = client.socket->partialFrameSince();
            since && now - *since >= std::chrono::milliseconds(kPartialFrameMs))
            unfinished.push_back(slot);
    for (const std::uint32_t slot : unfinished)
        clients_.at(slot).socket->close(FramedSocket::CloseReason::Unfinished);
}

void HubServer::keepAbsent(const Client &client)
{
    // What it lost: the traps dropped and not told yet, those waiting here, and those in frames
    // it was not given whole (a TrapsLost among them carries a count already reported).
    const std::uint64_t waiting = client.traps.size() + client.socket->unsentWeight(hub::FrameType::Trap);
    const std::uint64_t told = client.lostTraps + client.socket->unsentWeight(hub::FrameType::TrapsLost);
    if (waiting + told == 0 && !client.trapInterest)
        return;
    if (absent_.size() >= kMaxAbsent) {
        const auto oldest = std::min_element(absent_.begin(), absent_.end(), [](const auto &a, const auto &b) {
            return a.second.since < b.second.since;
        });
        count(&KvHubReport::unclaimedTraps,
              static_cast<smiUINT32>(std::min<std::uint64_t>(UINT32_MAX, oldest->second.unreported)));
        absent_.erase(oldest);
    }
    absent_[client.token] = Absent{.lost = waiting + told,
                                   .unreported = waiting,
                                   .trapInterest = client.trapInterest,
                                   .since = std::chrono::steady_clock::now()};
}

void HubServer::expireAbsent(bool all)
{
    const auto now = std::chrono::steady_clock::now();
    bool expired = false;
    for (auto absent = absent_.begin(); absent != absent_.end();) {
        if (!all && now - absent->second.since < std::chrono::milliseconds(kAbsentKeepMs)) {
            ++absent;
            continue;
        }
        if (absent->second.unreported > 0)
            count(&KvHubReport::unclaimedTraps,
                  static_cast<smiUINT32>(std::min<std::uint64_t>(UINT32_MAX, absent->second.unreported)));
        absent = absent_.erase(absent);
        expired = true;
    }
    if (!expired)
        return;
    updateTrapPort();
    if (clients_.empty() && absent_.empty() && graceTimer_ && !graceTimer_->isActive())
        graceTimer_->start(kGracePeriodMs);
}

void HubServer::enforceTotalBacklog()
{
    while (true) {
        std::size_t total = 0;
        Client *furthest = nullptr;
        const auto behind = [](const Client &client) { return client.socket->backlog() + client.trapBytes; };
        for (auto &[slot, client] : clients_) {
            total += behind(client);
            if (behind(client) > 0 && (!furthest || behind(client) > behind(*furthest)))
                furthest = &client;
        }
        if (total <= kMaxTotalBacklog || !furthest)
            return;
        if (!furthest->traps.empty()) {
            dropOldestTrap(*furthest);
            continue;
        }
        // Its close handler comes from the event loop and records the cut.
        furthest->socket->cutOff();
    }
}

void HubServer::count(smiUINT32 KvHubReport::*field, smiUINT32 amount)
{
    report_.*field = static_cast<smiUINT32>(std::min<std::uint64_t>(UINT32_MAX, std::uint64_t{report_.*field} + amount));
    postReport();
}

void HubServer::recordCutOff(std::uint32_t process, std::size_t backlog)
{
    if (report_.cutOffs < std::size(report_.cutOff))
        report_.cutOff[report_.cutOffs] = {process, static_cast<smiUINT32>(std::min<std::size_t>(backlog, UINT32_MAX))};
    ++report_.cutOffs;
    postReport();
}

void HubServer::recordUnresolvedName(const std::string &name)
{
    // Only a name of host-name syntax reaches the log: nothing a program sends can change what
    // a log line says.
    if (!isHostName(name))
        return;
    if (report_.unresolvedNames < std::size(report_.unresolvedName))
        std::snprintf(report_.unresolvedName[report_.unresolvedNames], sizeof report_.unresolvedName[0], "%s",
                      name.c_str());
    ++report_.unresolvedNames;
    postReport();
}

void HubServer::postReport()
{
    if (reportPosted_ || helper_.hubReport == 0)
        return;
    reportPosted_ = PostMessage(helper_.window, helper_.hubReport, 0, 0);
}

KvHubReport HubServer::takeReport()
{
    KvHubReport report = report_;
    v3Drops_.fill(report);
    v3Drops_.clear();
    report_ = KvHubReport{};
    reportPosted_ = false;
    return report;
}

void HubServer::updateTrapPort(bool newRegistration)
{
    // A receiver cut off keeps the port open until it is back or its time is up, so that the
    // traps it misses meanwhile are counted for it.
    const auto interested = [](const auto &entry) { return entry.second.trapInterest; };
    const bool wanted = std::any_of(clients_.begin(), clients_.end(), interested) ||
                        std::any_of(absent_.begin(), absent_.end(), interested);
    // The helper takes an open request for a port that is open as nothing, and one for a port
    // it could not bind before as the next try.
    if (wanted && newRegistration) {
        trapPortOpen_ = true;
        PostMessage(helper_.window, helper_.openTrapPort, 0, 0);
        return;
    }
    if (wanted == trapPortOpen_)
        return;
    trapPortOpen_ = wanted;
    if (!wanted)
        trapPort_.reset();
    PostMessage(helper_.window, wanted ? helper_.openTrapPort : helper_.closeTrapPort, 0, 0);
}

void HubServer::trapPortStatus(std::uint16_t port, std::uint16_t error)
{
    const bool changed = !trapPort_ || trapPort_->port != port || trapPort_->error != error;
    trapPort_ = KvTrapPortStatus{.port = port, .error = error, .configuredPort = 0};
    const auto body = trapPortStatusBody();
    for (auto &[slot, client] : clients_) {
        if (!client.trapInterest || (client.toldTrapPort && !changed))
            continue;
        client.socket->send(hub::FrameType::TrapPort, body);
        client.toldTrapPort = true;
    }
}

std::vector<std::uint8_t> HubServer::trapPortStatusBody() const
{
    // The helper reads TrapPort when it starts; the database may name another one by now.
    KvTrapPortStatus status = *trapPort_;
    status.configuredPort = kv::database::configuredTrapPort();
    return hub::trapPortBody(status);
}

void HubServer::onClientClosed(std::uint32_t slot)
{
    // The slot may have gone to a new client between the close and this call.
    const auto found = clients_.find(slot);
    if (found == clients_.end() || found->second.socket->isOpen())
        return;
    const FramedSocket &socket = *found->second.socket;
    switch (socket.closeReason()) {
    case FramedSocket::CloseReason::Backlog:
        recordCutOff(found->second.process, socket.backlogAtClose());
        keepAbsent(found->second);
        break;
    case FramedSocket::CloseReason::Malformed:
        count(&KvHubReport::badFrames);
        break;
    case FramedSocket::CloseReason::Refused:
        count(&KvHubReport::refusedVersions);
        break;
    case FramedSocket::CloseReason::Unfinished:
        count(&KvHubReport::partialFrames);
        break;
    case FramedSocket::CloseReason::Open:
    case FramedSocket::CloseReason::Ended:
        break;
    }
    forgetClient(slot);
}

void HubServer::forgetClient(std::uint32_t slot)
{
    clients_.erase(slot);
    routes_.forgetClient(slot);
    taskUsage_.set(clients_.size());
    updateTrapPort();
    if (clients_.empty() && graceTimer_)
        graceTimer_->start(kGracePeriodMs);
    if (trimTimer_ && !trimTimer_->isActive())
        trimTimer_->start(1000);
}

void HubServer::returnMemory()
{
    routes_.shrink();
    malloc_trim(0);
}

void HubServer::onGraceExpired()
{
    acceptClients(); // one that is just connecting keeps the helper
    if (!clients_.empty())
        return;
    // A receiver that was cut off may still come back; the last one's time running out
    // starts the grace period again.
    if (!absent_.empty())
        return;
    const HWND window = helper_.window;
    const UINT shutDown = helper_.shutDown;
    stopServing();
    PostMessage(window, shutDown, 0, 0);
}

void HubServer::helperClosing() { stopServing(); }

void HubServer::stopServing()
{
    if (!active())
        return;
    listenNotifier_.reset();
    ::close(listenFd_);
    listenFd_ = -1;
    ::unlink(socketPath_.c_str());
    ::close(lockFd_);
    lockFd_ = -1;
    clients_.clear();
    expireAbsent(true);
    routes_ = RequestRoutes{};
    taskUsage_.clear();
    trapPortOpen_ = false;
    if (graceTimer_)
        graceTimer_->stop();
    if (idleTimer_)
        idleTimer_->stop();
    if (stallTimer_)
        stallTimer_->stop();
    if (listenPause_)
        listenPause_->stop();
    if (trimTimer_)
        trimTimer_->stop();
    helper_ = HelperMessages{};
}

KvWSnmpStatus HubServer::status()
{
    KvWSnmpStatus total = Library::instance().usage();
    for (const auto &[slot, client] : clients_)
        addStatus(total, client.usage);
    total.tasks.used = static_cast<std::uint16_t>(std::min<std::size_t>(0xFFFF, taskUsage_.used()));
    total.tasks.allocated = static_cast<std::uint16_t>(std::min<std::size_t>(0xFFFF, taskUsage_.allocated()));
    return total;
}

} // namespace kv::winsnmp
