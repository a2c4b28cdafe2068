#include "platform/winsnmp/hub_client.h"

#include "platform/winsnmp/delivery.h"
#include "platform/winsnmp/helper_launch.h"
#include "platform/winsnmp/hub_paths.h"
#include "platform/winsnmp/library.h"
#include "platform/winsnmp/pending_requests.h"

#include <QCoreApplication>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

namespace kv::winsnmp {

namespace {

// A connected descriptor to the hub socket whose server runs as this user; -1 otherwise.
int connectToHub()
{
    const auto directory = hubDirectory();
    if (!directory)
        return -1;
    const std::string path = hubSocketPath(*directory);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminating zero, which is what makes the strcpy below fit.
    if (path.size() >= sizeof address.sun_path)
        return -1;
    std::strcpy(address.sun_path, path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // SO_PEERCRED gives the user id the kernel recorded for the other end, so a socket served by
    // another user is refused before a frame is exchanged.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.uid != getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A helper of another protocol version cannot serve this program: said once a process, as the
// program's start then fails with SNMPAPI_TL_NOT_INITIALIZED.
void sayOtherVersion(std::uint32_t version)
{
    static bool said = false;
    if (std::exchange(said, true))
        return;
    std::fprintf(stderr,
                 "%s: the running kv_wsock speaks hub protocol %u, this program %u: close every program of the kit "
                 "and start them again\n",
                 program_invocation_short_name, version, hub::kProtocolVersion);
    std::fflush(stderr);
}

} // namespace

HubClient &HubClient::instance()
{
    static HubClient client;
    return client;
}

bool HubClient::connectOnce(std::chrono::milliseconds welcomeWait)
{
    const int fd = connectToHub();
    if (fd < 0)
        return false;
    socket_ = std::make_unique<FramedSocket>(
        fd, [this](const hub::Frame &frame) { onFrame(frame); }, [this] { onConnectionLost(); });
    // The first frame names the registration of the connection before, so that the traps lost
    // while it was cut off are told.
    socket_->send(hub::FrameType::Hello, hub::greetingBody({.version = hub::kProtocolVersion, .token = token_, .ids = {}}));
    const auto welcome = socket_->waitFor(hub::FrameType::Welcome, welcomeWait);
    const auto greeting = welcome ? hub::parseGreetingBody(welcome->body) : std::nullopt;
    if (greeting && greeting->version != hub::kProtocolVersion)
        sayOtherVersion(greeting->version);
    if (!greeting || greeting->version != hub::kProtocolVersion) {
        socket_.reset();
        return false;
    }
    token_ = greeting->token;
    // Requests pending with a lost helper carry ids the new one does not route: they are given up.
    PendingRequests::instance().clear();
    wireIds_ = greeting->ids;
    idsAsked_ = false;
    released_.clear();
    trapInterestSent_ = false;
    reportedUsage_ = KvWSnmpStatus{};
    if (!usageTimer_) {
        usageTimer_ = std::make_unique<QTimer>();
        QObject::connect(usageTimer_.get(), &QTimer::timeout, usageTimer_.get(), [this] {
            reportUsage();
            reportDrops();
        });
    }
    usageTimer_->start(kUsageReportMs);
    reportUsage(true);
    return true;
}

// Closes the lifeline as soon as the helper is found gone, so ensureConnected can store a new one
// without leaking the old.
bool HubClient::startedHelperRuns()
{
    if (startedHelper_ < 0)
        return false;
    if (helperRuns(startedHelper_))
        return true;
    forgetStartedHelper();
    return false;
}

void HubClient::forgetStartedHelper()
{
    if (startedHelper_ >= 0)
        ::close(startedHelper_);
    startedHelper_ = -1;
}

bool HubClient::ensureConnected()
{
    if (connected())
        return true;
    socket_.reset();
    if (!QCoreApplication::instance())
        return false; // the connection is served on Qt's event loop
    using namespace std::chrono;
    // One deadline covers all tries of this call. If 1200 ms of the first 5000 are gone, the next
    // try may wait 3800 ms for its welcome; past the deadline left() still gives 1 ms, never zero
    // or less.
    const milliseconds wait(everConnected_ ? kReconnectWaitMs : kHelperWaitMs);
    const auto deadline = steady_clock::now() + wait;
    const auto left = [&deadline] {
        return std::max(milliseconds(1), duration_cast<milliseconds>(deadline - steady_clock::now()));
    };
    if (!connectOnce(left())) {
        // A helper started by an earlier call that ran out of time may still be on its way up, so
        // it is waited for and no second one is launched.
        if (!startedHelperRuns()) {
            const std::string helper = findHelperExecutable();
            if (helper.empty() || (startedHelper_ = launchHelper(helper)) < 0)
                return false;
        }
        // Waits without a message loop, which would run window procedures inside this call; a
        // helper that has gone because another one claimed the hub first leaves that one to wait for.
        const auto directory = hubDirectory();
        // Gives up at the deadline, or sooner when the started helper is gone and no living
        // process is named in the hub's lock file. The 20 ms pause keeps the loop from spinning.
        while (!connectOnce(left())) {
            if (steady_clock::now() >= deadline || (!startedHelperRuns() && !(directory && hubClaimed(*directory))))
                return false;
            std::this_thread::sleep_for(milliseconds(20));
        }
    }
    everConnected_ = true;
    // The lifeline matters only while waiting for a helper; from here the socket itself tells when
    // the hub goes.
    forgetStartedHelper();
    // connectOnce cleared trapInterestSent_, so registrations made before this connection are
    // announced to the new hub here. A failed send leaves the flag false, and the next
    // announceTrapInterest tries again.
    if (Library::instance().registrationCount() > 0 && socket_) {
        const std::uint8_t on = 1;
        trapInterestSent_ = socket_->send(hub::FrameType::TrapInterest, &on, 1);
    }
    return connected();
}

void HubClient::disconnect()
{
    if (usageTimer_)
        usageTimer_->stop();
    // Must come before the socket is dropped: it sends the last drop counts and the ids still
    // waiting to be given back.
    reportDrops();
    socket_.reset();
    wireIds_.clear();
    released_.clear();
    trapInterestSent_ = false;
}

// With the socket gone first, a releaseWireId from here on finds no connection and does nothing,
// which is right for ids of the lost hub. The reconnect comes last, since the new connection fills
// the same members again.
void HubClient::onConnectionLost()
{
    socket_.reset();
    PendingRequests::instance().clear();
    wireIds_.clear();
    released_.clear();
    trapInterestSent_ = false;
    if (usageTimer_)
        usageTimer_->stop();
    if (Library::instance().started())
        ensureConnected();
}

void HubClient::onFrame(const hub::Frame &frame)
{
    if (frame.type == hub::FrameType::Ids)
        addIds(frame);
    else
        deliverFrame(frame);
    // Pausing at 256 queued arrivals and resuming at 128 leaves a gap, so reading is not switched
    // on and off with every single arrival.
    if (socket_ && Library::instance().queuedArrivals() >= kMaxQueuedArrivals)
        socket_->pauseReading(true);
}

void HubClient::arrivalsTaken()
{
    if (socket_ && Library::instance().queuedArrivals() <= kMaxQueuedArrivals / 2)
        socket_->pauseReading(false);
}

// The answer clears idsAsked_ even when its body cannot be read; otherwise askForIds would never
// ask again on this connection.
void HubClient::addIds(const hub::Frame &frame)
{
    idsAsked_ = false;
    if (const auto ids = hub::parseIdsBody(frame.body))
        wireIds_.insert(wireIds_.end(), ids->begin(), ids->end());
}

void HubClient::askForIds()
{
    if (idsAsked_ || !connected())
        return;
    // As many as are pending, within what the hub lets a client hold unused.
    const auto wanted = static_cast<std::uint32_t>(
        std::clamp<std::size_t>(PendingRequests::instance().count(), hub::kIdBatch, hub::kMaxSpareIds));
    idsAsked_ = socket_->send(hub::FrameType::IdRequest, reinterpret_cast<const std::uint8_t *>(&wanted), sizeof wanted);
}

std::int32_t HubClient::takeWireId()
{
    if (!ensureConnected())
        return 0;
    // If a request is already under way, askForIds sends nothing and the wait below takes that
    // request's answer.
    if (wireIds_.empty()) {
        // Ids come ahead of their use, so this waits only when requests outrun the supply.
        askForIds();
        const auto answer = socket_->waitFor(hub::FrameType::Ids, std::chrono::milliseconds(kIdWaitMs));
        if (!answer || !connected())
            return 0;
        addIds(*answer);
        if (wireIds_.empty())
            return 0; // this copy holds every id the hub lets one client have
    }
    const std::int32_t id = wireIds_.back();
    wireIds_.pop_back();
    // Asking starts when fewer than half a batch is left, so the caller goes on with ids in hand
    // while the answer travels.
    if (wireIds_.size() < kIdLowWater)
        askForIds();
    return id;
}

// Ids are collected to save frames: the 64th sends the batch at once, and fewer go with the next
// timer report, within about 200 ms. Without a connection the id is simply forgotten.
void HubClient::releaseWireId(std::int32_t id)
{
    if (!connected())
        return;
    released_.push_back(id);
    if (released_.size() >= kReleaseBatch)
        flushReleases();
}

void HubClient::flushReleases()
{
    if (released_.empty() || !connected())
        return;
    socket_->send(hub::FrameType::IdRelease, hub::idsBody(released_));
    released_.clear();
}

void HubClient::reportDrops()
{
    flushReleases();
    if (!connected())
        return;
    if (V3DropTable &causes = untoldV3Drops(); !causes.empty() &&
        socket_->send(hub::FrameType::NotificationDrops, v3DropsBody(causes)))
        causes.clear();
    // The counts since the last report, in 32-bit arithmetic that stays right across their wrap.
    const DropCounts &counts = dropCounts();
    const hub::ClientDrops drops{
        .replies = static_cast<std::uint32_t>(counts.replies) - reportedDrops_.replies,
        .notifications = static_cast<std::uint32_t>(counts.notifications) - reportedDrops_.notifications,
    };
    if (drops.replies == 0 && drops.notifications == 0)
        return;
    if (socket_->send(hub::FrameType::Drops, reinterpret_cast<const std::uint8_t *>(&drops), sizeof drops)) {
        reportedDrops_.replies += drops.replies;
        reportedDrops_.notifications += drops.notifications;
    }
}

bool HubClient::sendDatagram(const std::string &address, std::uint16_t port, const std::vector<std::uint8_t> &datagram)
{
    if (!ensureConnected())
        return false;
    return socket_->send(hub::FrameType::Send, hub::datagramBody(address, port, datagram.data(), datagram.size()));
}

void HubClient::reportUnresolvedName(const std::string &name)
{
    if (socket_)
        socket_->send(hub::FrameType::Unresolved, reinterpret_cast<const std::uint8_t *>(name.data()), name.size());
}

// Closing one of two registrations changes nothing for the hub and sends nothing. Adding a second
// one sends the frame again although the hub knows the interest, and closing the last sends 0.
bool HubClient::announceTrapInterest(bool newRegistration)
{
    if (!ensureConnected())
        return false;
    const bool wanted = Library::instance().registrationCount() > 0;
    if (wanted == trapInterestSent_ && !(wanted && newRegistration))
        return true;
    const std::uint8_t on = wanted ? 1 : 0;
    if (!socket_->send(hub::FrameType::TrapInterest, &on, 1))
        return false;
    trapInterestSent_ = wanted;
    return true;
}

// Usage is compared byte by byte with the last report that was sent, so an idle copy stays quiet
// on the timer. After a failed send the old values stay and the next tick tries again.
void HubClient::reportUsage(bool always)
{
    if (!connected())
        return;
    const KvWSnmpStatus usage = Library::instance().usage();
    if (!always && std::memcmp(&usage, &reportedUsage_, sizeof usage) == 0)
        return;
    if (socket_->send(hub::FrameType::Usage, reinterpret_cast<const std::uint8_t *>(&usage), sizeof usage))
        reportedUsage_ = usage;
}

// Asks only over an existing connection and starts no helper. The query carries this copy's
// present usage, so the total need not wait for the next timed report, and that usage then counts
// as reported. A late answer or one of another size gives nullopt.
std::optional<KvWSnmpStatus> HubClient::queryStatus()
{
    if (!connected())
        return std::nullopt;
    const KvWSnmpStatus usage = Library::instance().usage();
    if (!socket_->send(hub::FrameType::StatusQuery, reinterpret_cast<const std::uint8_t *>(&usage), sizeof usage))
        return std::nullopt;
    reportedUsage_ = usage;
    const auto answer = socket_->waitFor(hub::FrameType::Status, std::chrono::milliseconds(kStatusWaitMs));
    if (!answer || answer->body.size() != sizeof(KvWSnmpStatus))
        return std::nullopt;
    KvWSnmpStatus total{};
    std::memcpy(&total, answer->body.data(), sizeof total);
    return total;
}

} // namespace kv::winsnmp
