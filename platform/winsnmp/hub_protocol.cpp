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
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
    input_.insert(input_.end(), data, data + size);
}

std::optional<Frame> FrameReader::next()
{
    if (malformed_)
        return std::nullopt;
    const std::size_t available = input_.size() - start_;
    std::uint32_t length = 0;
    if (available < sizeof length)
        return std::nullopt;
    std::memcpy(&length, input_.data() + start_, sizeof length);
    if (length == 0 || length > kMaxFrameBody + 1) {
        malformed_ = true;
        return std::nullopt;
    }
    if (available < sizeof length + length)
        return std::nullopt;
    const std::uint8_t *frame = input_.data() + start_ + sizeof length;
    Frame result{static_cast<FrameType>(frame[0]), std::vector<std::uint8_t>(frame + 1, frame + length)};
    start_ += sizeof length + length;
    return result;
}

void FrameReader::clear()
{
    input_.clear();
    start_ = 0;
    malformed_ = false;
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
    const auto port = static_cast<std::uint16_t>(status.port);
    const auto error = static_cast<std::uint16_t>(status.error);
    return {static_cast<std::uint8_t>(port & 0xff), static_cast<std::uint8_t>(port >> 8),
            static_cast<std::uint8_t>(error & 0xff), static_cast<std::uint8_t>(error >> 8)};
}

std::optional<KvTrapPortStatus> parseTrapPortBody(const std::vector<std::uint8_t> &body)
{
    if (body.size() != 4)
        return std::nullopt;
    return KvTrapPortStatus{.port = static_cast<smiUINT32>(body[0] | (body[1] << 8)),
                            .error = static_cast<smiUINT32>(body[2] | (body[3] << 8))};
}

std::vector<std::uint8_t> idsBody(const std::vector<std::int32_t> &ids)
{
    std::vector<std::uint8_t> body(ids.size() * sizeof(std::int32_t));
    if (!ids.empty())
        std::memcpy(body.data(), ids.data(), body.size());
    return body;
}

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
