#include "platform/winsnmp/hub_protocol.h"

#include "platform/winsnmp/entity_address.h"

#include <algorithm>
#include <cstring>

namespace kv::winsnmp::hub {

namespace {

constexpr std::size_t kPortField = 2;
constexpr std::size_t kFamilyField = 1;
constexpr std::size_t kScopeField = 4;
constexpr std::size_t kDatagramHead = kPortField + kFamilyField + kAddressField + kScopeField;

} // namespace

// The frames taken are dropped before more bytes come, so the buffer holds no more than the
// frames not taken yet: a stream that never ends on a frame boundary does not grow it.
void FrameReader::append(const std::uint8_t *data, std::size_t size)
{
    // start_ marks the end of the frames already handed out. next only moves it forward, so taking
    // many frames from one read shifts the remaining bytes just once, here.
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
    input_.insert(input_.end(), data, data + size);
}

std::optional<Frame> FrameReader::next(Clock::time_point now)
{
    if (malformed_)
        return std::nullopt;
    const std::size_t available = input_.size() - start_;
    const auto waiting = [&] {
        if (available > 0 && !partialSince_)
            partialSince_ = now;
        return std::nullopt;
    };
    std::uint32_t length = 0;
    if (available < sizeof length)
        return waiting();
    std::memcpy(&length, input_.data() + start_, sizeof length);
    if (length == 0 || length > kMaxFrameBody + 1) {
        malformed_ = true;
        return std::nullopt;
    }
    if (available < sizeof length + length)
        return waiting();
    const std::uint8_t *frame = input_.data() + start_ + sizeof length;
    Frame result{static_cast<FrameType>(frame[0]), std::vector<std::uint8_t>(frame + 1, frame + length)};
    start_ += sizeof length + length;
    partialSince_.reset();
    // A buffer that one large frame made large is given back once it has been taken.
    if (start_ == input_.size() && input_.capacity() > kKeptCapacity) {
        input_ = {};
        start_ = 0;
    }
    return result;
}

void FrameReader::clear()
{
    input_ = {};
    start_ = 0;
    malformed_ = false;
    partialSince_.reset();
}

std::vector<std::uint8_t> greetingBody(const Greeting &greeting)
{
    std::vector<std::uint8_t> body(sizeof greeting.version + sizeof greeting.token);
    std::memcpy(body.data(), &greeting.version, sizeof greeting.version);
    std::memcpy(body.data() + sizeof greeting.version, &greeting.token, sizeof greeting.token);
    const auto ids = idsBody(greeting.ids);
    body.insert(body.end(), ids.begin(), ids.end());
    return body;
}

std::optional<Greeting> parseGreetingBody(const std::vector<std::uint8_t> &body)
{
    Greeting greeting;
    constexpr std::size_t head = sizeof greeting.version + sizeof greeting.token;
    if (body.size() < head)
        return std::nullopt;
    std::memcpy(&greeting.version, body.data(), sizeof greeting.version);
    std::memcpy(&greeting.token, body.data() + sizeof greeting.version, sizeof greeting.token);
    auto ids = parseIdsBody(std::vector<std::uint8_t>(body.begin() + head, body.end()));
    if (!ids)
        return std::nullopt;
    greeting.ids = std::move(*ids);
    return greeting;
}

std::vector<std::uint8_t> datagramBody(const std::string &address, std::uint16_t port, const std::uint8_t *data,
                                       std::size_t size)
{
    // A text that is no address goes as family 0, which the other end refuses.
    const IpBytes bytes = ipBytes(address).value_or(IpBytes{});
    std::vector<std::uint8_t> body;
    body.reserve(kDatagramHead + size);
    body.push_back(static_cast<std::uint8_t>(port & 0xFF));
    body.push_back(static_cast<std::uint8_t>(port >> 8));
    body.push_back(bytes.family);
    body.insert(body.end(), bytes.bytes.begin(), bytes.bytes.end());
    for (int shift = 0; shift < 32; shift += 8)
        body.push_back(static_cast<std::uint8_t>(bytes.scope >> shift));
    body.insert(body.end(), data, data + size);
    return body;
}

std::optional<DatagramView> parseDatagramBody(const std::vector<std::uint8_t> &body)
{
    if (body.size() < kDatagramHead)
        return std::nullopt;
    DatagramView view;
    view.port = static_cast<std::uint16_t>(body[0] | (body[1] << 8));
    IpBytes bytes;
    bytes.family = body[2];
    std::memcpy(bytes.bytes.data(), body.data() + 3, kAddressField);
    for (int i = 0; i < 4; ++i)
        bytes.scope |= static_cast<std::uint32_t>(body[3 + kAddressField + i]) << (8 * i);
    // An IPv4 address leaves the rest of its field zero; a zone belongs to IPv6 only.
    const bool ipv4 = bytes.family == 4 && bytes.scope == 0 &&
                      std::all_of(bytes.bytes.begin() + 4, bytes.bytes.end(), [](std::uint8_t b) { return b == 0; });
    if (bytes.family != 6 && !ipv4)
        return std::nullopt;
    const auto text = ipBytesText(bytes);
    if (!text)
        return std::nullopt;
    view.address = *text;
    view.data = body.data() + kDatagramHead;
    view.size = body.size() - kDatagramHead;
    return view;
}

std::vector<std::uint8_t> trapPortBody(const KvTrapPortStatus &status)
{
    std::vector<std::uint8_t> body;
    for (const smiUINT32 field : {status.port, status.error, status.configuredPort}) {
        const auto value = static_cast<std::uint16_t>(field);
        body.push_back(static_cast<std::uint8_t>(value & 0xff));
        body.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return body;
}

std::optional<KvTrapPortStatus> parseTrapPortBody(const std::vector<std::uint8_t> &body)
{
    if (body.size() != 6)
        return std::nullopt;
    const auto field = [&](std::size_t at) { return static_cast<smiUINT32>(body[at] | (body[at + 1] << 8)); };
    return KvTrapPortStatus{.port = field(0), .error = field(2), .configuredPort = field(4)};
}

std::vector<std::uint8_t> idsBody(const std::vector<std::int32_t> &ids)
{
    std::vector<std::uint8_t> body(ids.size() * sizeof(std::int32_t));
    // An empty vector may have a null data pointer, which memcpy must not be given even for a size
    // of 0.
    if (!ids.empty())
        std::memcpy(body.data(), ids.data(), body.size());
    return body;
}

// A size that is no multiple of 4 is refused: 8 bytes give two ids, 10 give nullopt. An empty body
// is valid and gives an empty list, which callers must tell apart from nullopt.
std::optional<std::vector<std::int32_t>> parseIdsBody(const std::vector<std::uint8_t> &body)
{
    if (body.size() % sizeof(std::int32_t) != 0)
        return std::nullopt;
    std::vector<std::int32_t> ids(body.size() / sizeof(std::int32_t));
    if (!ids.empty())
        std::memcpy(ids.data(), body.data(), body.size());
    return ids;
}

} // namespace kv::winsnmp::hub
