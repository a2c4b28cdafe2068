// The scripted test agent: a real UDP peer on 127.0.0.1 that answers each request as the test
// scripted it (given bindings, an error status and index, another PDU type, the identifier it
// was asked for, duplicates, a delay, replies held back and sent in another order, or silence)
// and records every request it received, decoded, so a test can check what went on the wire.
// For what no real agent can be made to do; everything snmpd can do is tested against snmpd.
#pragma once

#include "platform/winsnmp/ber.h"

#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kvtest {

// Dotted text to sub-identifiers ("1.3.6.1.2.1.1.5.0"); throws on text that is no identifier.
std::vector<std::uint32_t> oidOf(const std::string &dotted);
std::string dottedOid(const std::vector<std::uint32_t> &oid);

// Values as the agent puts them on the wire.
kv::snmp::Value integerValue(std::int64_t number);
kv::snmp::Value octetValue(const std::string &text);
kv::snmp::Value oidValue(const std::string &dotted);
kv::snmp::Value unsignedValue(std::uint32_t syntax, std::uint64_t number); // Counter32, Gauge32, TimeTicks ...
kv::snmp::Value nullValue();
kv::snmp::Value exceptionValue(std::uint32_t syntax); // noSuchObject 0x80 .. endOfMibView 0x82
kv::snmp::VarBind binding(const std::string &dotted, kv::snmp::Value value);

// What the agent does with one request. The reply carries the request's version, community and
// request id, so it is what the program's library is waiting for.
struct AgentReply {
    // The reply's bindings; nullopt: the request's own bindings as they came (the identifier it
    // was asked for answered back, with the value the request carried).
    std::optional<std::vector<kv::snmp::VarBind>> bindings = std::nullopt;
    std::int32_t errorStatus = 0;
    std::int32_t errorIndex = 0;
    std::uint8_t pduType = kv::snmp::pdu_type::Response;
    std::chrono::milliseconds delay{0}; // sent this long after the request came
    int copies = 1;                     // more than 1: the same datagram again (duplicates)
    bool silent = false;                // no reply at all
    bool hold = false;                  // kept back until a later reply releases it
    bool releaseHeld = false;           // after this reply, every held one goes, the last held first
};

// Named forms of the common replies.
AgentReply answer(std::vector<kv::snmp::VarBind> bindings);
AgentReply errorReply(std::int32_t status, std::int32_t index);
AgentReply echoReply();
AgentReply silence();

struct ReceivedRequest {
    std::vector<std::uint8_t> bytes;
    std::optional<kv::snmp::Message> message; // nullopt when the bytes do not decode
    int sourcePort = 0;
    std::chrono::steady_clock::time_point when;
};

class ScriptedAgent {
public:
    // Binds 127.0.0.1 on a free port and starts serving. Throws when no socket can be bound.
    ScriptedAgent();
    ~ScriptedAgent();
    ScriptedAgent(const ScriptedAgent &) = delete;
    ScriptedAgent &operator=(const ScriptedAgent &) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1"; }

    // Replies for the next requests, one a request in order of arrival, after those scripted
    // before.
    void script(std::vector<AgentReply> replies);
    // What every request gets once the script is used up (at first: silence). The function
    // sees the request and its number (0 for the first the agent received).
    void otherwise(std::function<AgentReply(const ReceivedRequest &, std::size_t)> responder);
    void otherwise(AgentReply reply);

    // Every request received so far, in arrival order.
    std::vector<ReceivedRequest> requests() const;
    // Waits until at least count requests have come.
    bool waitRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Datagrams sent so far (duplicates counted).
    std::size_t datagramsSent() const;

private:
    struct Outgoing {
        std::chrono::steady_clock::time_point due;
        std::vector<std::uint8_t> bytes;
        std::uint32_t address; // the request's source, in network order
        std::uint16_t port;    // in network order
    };

    void serve();
    void take(std::vector<std::uint8_t> bytes, const sockaddr_in &source);
    void sendDue();

    int fd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<ReceivedRequest> requests_;
    std::vector<AgentReply> script_;
    std::size_t scriptUsed_ = 0;
    std::function<AgentReply(const ReceivedRequest &, std::size_t)> otherwise_;
    std::vector<Outgoing> outgoing_; // waiting for their time
    std::vector<Outgoing> held_;
    std::size_t sent_ = 0;
    std::thread thread_;
};

} // namespace kvtest
