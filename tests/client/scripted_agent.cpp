// The scripted test agent: one thread serving a UDP socket on loopback, replying as scripted.
#include "tests/client/scripted_agent.h"

#include "tests/client/kv_driver.h"

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace kvtest {

namespace snmp = kv::snmp;

std::vector<std::uint32_t> oidOf(const std::string &dotted)
{
    std::vector<std::uint32_t> ids;
    std::size_t position = 0;
    // The bound includes the end itself so that empty text and a trailing dot are caught: for
    // "1.3." position becomes 4, the size, the part is empty and the throw follows.
    while (position <= dotted.size()) {
        const std::size_t dot = dotted.find('.', position);
        const std::string part = dotted.substr(position, dot == std::string::npos ? std::string::npos : dot - position);
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos)
            throw std::invalid_argument("no object identifier: " + dotted);
        ids.push_back(static_cast<std::uint32_t>(std::stoul(part)));
        if (dot == std::string::npos)
            break;
        position = dot + 1;
    }
    return ids;
}

std::string dottedOid(const std::vector<std::uint32_t> &oid)
{
    std::string text;
    for (std::uint32_t id : oid)
        text += (text.empty() ? "" : ".") + std::to_string(id);
    return text;
}

snmp::Value integerValue(std::int64_t number)
{
    snmp::Value value;
    value.syntax = snmp::syntax::Integer;
    value.integer = number;
    return value;
}

snmp::Value octetValue(const std::string &text)
{
    snmp::Value value;
    value.syntax = snmp::syntax::OctetString;
    value.bytes.assign(text.begin(), text.end());
    return value;
}

snmp::Value oidValue(const std::string &dotted)
{
    snmp::Value value;
    value.syntax = snmp::syntax::ObjectIdentifier;
    value.oid = oidOf(dotted);
    return value;
}

snmp::Value unsignedValue(std::uint32_t syntax, std::uint64_t number)
{
    snmp::Value value;
    value.syntax = syntax;
    value.unsignedValue = number;
    return value;
}

snmp::Value nullValue()
{
    return snmp::Value{};
}

snmp::Value exceptionValue(std::uint32_t syntax)
{
    snmp::Value value;
    value.syntax = syntax;
    return value;
}

snmp::VarBind binding(const std::string &dotted, snmp::Value value)
{
    return snmp::VarBind{.name = oidOf(dotted), .value = std::move(value)};
}

AgentReply answer(std::vector<snmp::VarBind> bindings)
{
    // Sets bindings even when the list is empty, so an empty list sends a reply without bindings;
    // leaving it unset, as echoReply does, sends the request's own back.
    return AgentReply{.bindings = std::move(bindings)};
}

AgentReply errorReply(std::int32_t status, std::int32_t index)
{
    // Bindings stay unset, so take() returns the request's bindings along with the error.
    return AgentReply{.errorStatus = status, .errorIndex = index};
}

AgentReply echoReply()
{
    return AgentReply{};
}

AgentReply silence()
{
    return AgentReply{.silent = true};
}

ScriptedAgent::ScriptedAgent()
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("scripted agent: no pipe");
    wakeRead_ = pipeEnds[0];
    wakeWrite_ = pipeEnds[1];
    // Non-blocking, because serve() reads until recvfrom fails; a blocking socket would hang there
    // after the last datagram and hold up due replies and the stop signal.
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0)
        throw std::runtime_error("scripted agent: no socket");
    // A port can be taken between choosing and binding it; then another is tried.
    for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
        const int candidate = freeUdpPort();
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(candidate));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed bind leaves the socket unbound, so the same descriptor serves the next attempt.
        // port_ stays 0 until one succeeds, which is also what ends the loop.
        if (::bind(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            port_ = candidate;
    }
    if (port_ == 0)
        throw std::runtime_error("scripted agent: no free port on 127.0.0.1");
    otherwise_ = [](const ReceivedRequest &, std::size_t) { return silence(); };
    // Started last: the thread uses the descriptors and otherwise_ from its first request on.
    thread_ = std::thread([this] { serve(); });
}

ScriptedAgent::~ScriptedAgent()
{
    const char stop = 's';
    // The byte wakes poll even when it waits without limit. The join must come before the closes,
    // or the thread could still be using a descriptor number that has been closed and given out
    // again. Replies still queued or held are dropped.
    [[maybe_unused]] auto written = ::write(wakeWrite_, &stop, 1);
    thread_.join();
    ::close(fd_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void ScriptedAgent::script(std::vector<AgentReply> replies)
{
    std::lock_guard lock(mutex_);
    // Appended while scriptUsed_ stays where it is: used entries remain in the vector, so the
    // index keeps pointing at the next unused one.
    script_.insert(script_.end(), replies.begin(), replies.end());
}

void ScriptedAgent::otherwise(std::function<AgentReply(const ReceivedRequest &, std::size_t)> responder)
{
    std::lock_guard lock(mutex_);
    otherwise_ = std::move(responder);
}

void ScriptedAgent::otherwise(AgentReply reply)
{
    // Takes no lock here, as the other overload locks mutex_ itself and the mutex is not
    // recursive.
    otherwise([reply](const ReceivedRequest &, std::size_t) { return reply; });
}

std::vector<ReceivedRequest> ScriptedAgent::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

bool ScriptedAgent::waitRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // Returns at once when the count is already reached. Datagrams that did not decode count too,
    // since take() records them before looking at the message.
    return arrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

std::size_t ScriptedAgent::datagramsSent() const
{
    std::lock_guard lock(mutex_);
    return sent_;
}

void ScriptedAgent::serve()
{
    while (true) {
        // Without a queued reply poll waits with no time limit. Only this thread changes
        // outgoing_, so no reply can be queued during the wait that would need an earlier wake-up.
        int waitMs = -1;
        {
            std::lock_guard lock(mutex_);
            if (!outgoing_.empty()) {
                const auto next = std::min_element(outgoing_.begin(), outgoing_.end(),
                                                   [](const Outgoing &a, const Outgoing &b) { return a.due < b.due; });
                // Rounded up: with 0.4 ms left the wait is 1 ms, where rounding down would give 0
                // and spin until the reply is due. An overdue reply is raised to 0 below, because
                // poll takes a negative time as endless.
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(next->due -
                                                                               std::chrono::steady_clock::now());
                waitMs = static_cast<int>(std::max<std::int64_t>(0, left.count()));
            }
        }
        pollfd fds[2] = {{.fd = fd_, .events = POLLIN, .revents = 0}, {.fd = wakeRead_, .events = POLLIN, .revents = 0}};
        ::poll(fds, 2, waitMs);
        // Looked at before the socket, so stopping wins over datagrams that are still waiting.
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents & POLLIN) {
            // Every datagram that is ready, so a burst is taken in the order it came.
            while (true) {
                // Larger than any UDP payload over IPv4, so no request is cut short.
                std::vector<std::uint8_t> buffer(65536);
                sockaddr_in from{};
                socklen_t fromSize = sizeof from;
                const ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                                               reinterpret_cast<sockaddr *>(&from), &fromSize);
                // Normally this means the socket is drained; the loop then goes on to send what is
                // due.
                if (got < 0)
                    break;
                buffer.resize(static_cast<std::size_t>(got));
                take(std::move(buffer), from);
            }
        }
        sendDue();
    }
}

void ScriptedAgent::take(std::vector<std::uint8_t> bytes, const sockaddr_in &source)
{
    // The arrival time is fixed before decoding, and a reply's delay counts from it.
    ReceivedRequest request{.bytes = std::move(bytes), .message = std::nullopt, .sourcePort = ntohs(source.sin_port),
                            .when = std::chrono::steady_clock::now()};
    const snmp::DecodeResult decoded = snmp::decode(request.bytes.data(), request.bytes.size());
    request.message = decoded.message;

    std::lock_guard lock(mutex_);
    // Read before the push, so the first request is number 0. A datagram that does not decode uses
    // up a number but no scripted reply.
    const std::size_t number = requests_.size();
    requests_.push_back(request);
    arrived_.notify_all();
    if (!request.message)
        return; // nothing to answer
    // The responder runs with mutex_ held, so it must not call the agent's locking methods, such
    // as script() or requests(); that would deadlock.
    const AgentReply reply = scriptUsed_ < script_.size() ? script_[scriptUsed_++] : otherwise_(request, number);
    if (reply.silent)
        return;

    snmp::Message message;
    message.version = request.message->version;
    message.community = request.message->community;
    message.pdu.type = reply.pduType;
    message.pdu.requestId = request.message->pdu.requestId;
    message.pdu.errorStatus = reply.errorStatus;
    message.pdu.errorIndex = reply.errorIndex;
    message.pdu.bindings = reply.bindings ? *reply.bindings : request.message->pdu.bindings;
    const std::vector<std::uint8_t> encoded = snmp::encode(message);
    if (encoded.empty())
        throw std::logic_error("scripted agent: the scripted reply cannot be encoded");

    const auto due = request.when + reply.delay;
    // A count of 0 or less still sends one datagram; silent is the way to send none.
    for (int copy = 0; copy < std::max(1, reply.copies); ++copy) {
        Outgoing outgoing{.due = due, .bytes = encoded, .address = source.sin_addr.s_addr, .port = source.sin_port};
        (reply.hold ? held_ : outgoing_).push_back(std::move(outgoing));
    }
    // With A and B held and C releasing, the order sent is C, B, A. All get the due time of C,
    // replacing their own, and the stable ordering in sendDue() keeps them as queued here. A
    // silent reply has returned above and releases nothing.
    if (reply.releaseHeld) {
        // Held replies follow this one, the last held first: another order than asked.
        for (auto held = held_.rbegin(); held != held_.rend(); ++held) {
            held->due = due;
            outgoing_.push_back(std::move(*held));
        }
        held_.clear();
    }
}

// Moves the due replies out under the lock and sends them after releasing it, so a test asking for
// counts or requests isn't held up by the socket.
void ScriptedAgent::sendDue()
{
    std::vector<Outgoing> due;
    {
        std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        // Stable, so replies due at the same moment keep the order they were queued in.
        const auto firstLater = std::stable_partition(outgoing_.begin(), outgoing_.end(),
                                                      [&](const Outgoing &o) { return o.due <= now; });
        due.assign(std::make_move_iterator(outgoing_.begin()), std::make_move_iterator(firstLater));
        outgoing_.erase(outgoing_.begin(), firstLater);
        // The partition kept queue order, not time order: a reply queued first with a longer delay
        // must still go after one due earlier.
        std::stable_sort(due.begin(), due.end(), [](const Outgoing &a, const Outgoing &b) { return a.due < b.due; });
    }
    for (const Outgoing &outgoing : due) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = outgoing.port;
        to.sin_addr.s_addr = outgoing.address;
        if (::sendto(fd_, outgoing.bytes.data(), outgoing.bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to),
                     sizeof to) >= 0) {
            // Counted only after a successful send, so a peer may have the reply a moment before
            // datagramsSent() shows it.
            std::lock_guard lock(mutex_);
            ++sent_;
        }
    }
}

} // namespace kvtest
