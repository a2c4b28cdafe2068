#include "platform/winsnmp/hub_server.h"

#include "platform/winsnmp/entity_address.h"
#include "platform/winsnmp/hub_paths.h"
#include "platform/winsnmp/library.h"
#include "platform/winsnmp/random_source.h"
#include "platform/winsnmp/trap_conversion.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace kv::winsnmp {

namespace {

bool peerIsThisUser(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == getuid();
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

// What the trap port takes: an SNMPv1 trap, an SNMPv2 trap or an inform (the decoder has
// already refused each in the version that cannot carry it). An inform must have the SNMPv2
// trap's first two bindings, as it is answered here and delivered as a trap.
std::optional<snmp::Message> decodeNotification(const std::uint8_t *data, std::size_t size)
{
    auto decoded = snmp::decode(data, size);
    if (!decoded.message)
        return std::nullopt;
    const std::uint8_t type = decoded.message->pdu.type;
    if (type == SNMP_PDU_V1TRAP || type == SNMP_PDU_TRAP)
        return decoded.message;
    if (type == SNMP_PDU_INFORM && isWellFormedV2Trap(decoded.message->pdu))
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

} // namespace

HubServer &HubServer::instance()
{
    static HubServer server;
    return server;
}

bool HubServer::start(const HelperMessages &helper)
{
    if (active())
        return false;
    const auto directory = hubDirectory();
    if (!directory)
        return false;
    const int lockFd = ::open(hubLockPath(*directory).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0)
        return false;
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd);
        return false;
    }
    // The lock file names the serving helper's process, for the operator (and tests).
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(lockFd, 0) != 0 || ::write(lockFd, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size())) {
        ::close(lockFd);
        return false;
    }
    // Holding the lock, whatever socket is left belongs to a helper that is gone.
    const std::string path = hubSocketPath(*directory);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        ::close(lockFd);
        return false;
    }
    std::strcpy(address.sun_path, path.c_str());
    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const mode_t oldMask = umask(0077);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    umask(oldMask);
    if (!bound || ::listen(fd, 64) != 0) {
        if (fd >= 0)
            ::close(fd);
        ::close(lockFd);
        return false;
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
    // A helper that no program comes to goes again, as after the last program has gone.
    graceTimer_->start(kGracePeriodMs);
    return true;
}

std::uint32_t HubServer::freeSlot()
{
    // Drawn at random, so that the range of a client's request ids cannot be guessed from the
    // order in which programs connected. Should a few draws all meet clients, the slots are
    // searched from a random place.
    constexpr int kDraws = 8;
    for (int draw = 0; draw < kDraws; ++draw) {
        const std::uint32_t slot = randomBelow(kMaxSlots) + 1;
        if (!clients_.count(slot))
            return slot;
    }
    const std::uint32_t start = randomBelow(kMaxSlots);
    for (std::uint32_t step = 0; step < kMaxSlots; ++step) {
        const std::uint32_t slot = (start + step) % kMaxSlots + 1;
        if (!clients_.count(slot))
            return slot;
    }
    return 0;
}

void HubServer::acceptClients()
{
    while (listenFd_ >= 0) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        const std::uint32_t slot = peerIsThisUser(fd) ? freeSlot() : 0;
        if (slot == 0) {
            ::close(fd);
            continue;
        }
        Client &client = clients_[slot];
        client.slot = slot;
        client.socket = std::make_unique<FramedSocket>(
            fd, [this, slot](const hub::Frame &frame) { onFrame(slot, frame); }, [this, slot] { onClientClosed(slot); });
        const std::uint32_t range[2] = {slot << kIdRangeBits, 1u << kIdRangeBits};
        client.socket->send(hub::FrameType::Welcome, reinterpret_cast<const std::uint8_t *>(range), sizeof range);
        taskUsage_.set(clients_.size());
        graceTimer_->stop();
    }
}

void HubServer::onFrame(std::uint32_t slot, const hub::Frame &frame)
{
    auto found = clients_.find(slot);
    if (found == clients_.end())
        return;
    Client &client = found->second;
    switch (frame.type) {
    case hub::FrameType::Send:
        forwardDatagram(slot, frame);
        break;
    case hub::FrameType::TrapInterest:
        if (frame.body.size() == 1) {
            client.trapInterest = frame.body[0] != 0;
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
    default:
        break; // a frame type the hub does not take is ignored
    }
}

void HubServer::forwardDatagram(std::uint32_t, const hub::Frame &frame)
{
    const auto view = hub::parseDatagramBody(frame.body);
    if (!view || !isDottedAddress(view->address) || view->port == 0 || view->size == 0 ||
        view->size > kMaxHelperDatagram) {
        ++dropped_;
        return;
    }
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
        ++dropped_;
    }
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
    const auto requestId = (data && sender && isDottedAddress(sender)) ? snmp::peekRequestId(data, size) : std::nullopt;
    const auto client = requestId && *requestId > 0 ? clients_.find(static_cast<std::uint32_t>(*requestId) >> kIdRangeBits)
                                                    : clients_.end();
    if (client == clients_.end()) {
        ++dropped_;
        return;
    }
    client->second.socket->send(hub::FrameType::Response, hub::datagramBody(sender, port, data, size));
}

void HubServer::trapReceived(const std::uint8_t *data, std::size_t size, const char *sender, std::uint16_t port)
{
    const auto notification =
        data && sender && isDottedAddress(sender) ? decodeNotification(data, size) : std::nullopt;
    if (!notification) {
        ++dropped_;
        return;
    }
    // An inform is answered from the trap socket, to where it came from, so that its sender
    // stops sending it again; then it goes to the clients as a trap does.
    if (notification->pdu.type == SNMP_PDU_INFORM && port != 0) {
        auto acknowledgement = informAcknowledgement(*notification);
        if (!acknowledgement.empty() && acknowledgement.size() <= kMaxHelperDatagram)
            postToHelper(sender, port, std::move(acknowledgement), true);
    }
    const auto body = hub::datagramBody(sender, port, data, size);
    for (auto &[slot, client] : clients_)
        if (client.trapInterest)
            client.socket->send(hub::FrameType::Trap, body);
}

void HubServer::updateTrapPort(bool newRegistration)
{
    const bool wanted = std::any_of(clients_.begin(), clients_.end(), [](const auto &entry) { return entry.second.trapInterest; });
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
    PostMessage(helper_.window, wanted ? helper_.openTrapPort : helper_.closeTrapPort, 0, 0);
}

void HubServer::onClientClosed(std::uint32_t slot)
{
    clients_.erase(slot);
    taskUsage_.set(clients_.size());
    updateTrapPort();
    if (clients_.empty() && graceTimer_)
        graceTimer_->start(kGracePeriodMs);
}

void HubServer::onGraceExpired()
{
    acceptClients(); // one that is just connecting keeps the helper
    if (!clients_.empty())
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
    taskUsage_.clear();
    trapPortOpen_ = false;
    if (graceTimer_)
        graceTimer_->stop();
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
