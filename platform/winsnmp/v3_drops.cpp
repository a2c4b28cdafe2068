#include "platform/winsnmp/v3_drops.h"

#include "database/user_entry.h"
#include "platform/winsnmp/entity_address.h"
#include "platform/kernel/escaped_text.h"

#include <algorithm>
#include <cstring>

namespace kv::winsnmp {

namespace {

constexpr std::size_t kMaxOctets = 32;
constexpr std::size_t kMaxAddress = sizeof(KvV3Drop{}.address) - 1;

bool validCause(std::uint32_t cause)
{
    return cause >= 1 && cause <= kLastV3DropCause;
}

std::uint32_t saturatedSum(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(UINT32_MAX, std::uint64_t{a} + b));
}

void putOctets(std::vector<std::uint8_t> &body, const std::vector<std::uint8_t> &octets, std::size_t bound)
{
    const std::size_t length = std::min(octets.size(), bound);
    body.push_back(static_cast<std::uint8_t>(length));
    body.insert(body.end(), octets.begin(), octets.begin() + static_cast<std::ptrdiff_t>(length));
}

void putU32(std::vector<std::uint8_t> &body, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        body.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Reads the body front to back; every read fails once one has run past the end or its bound.
class BodyReader {
public:
    explicit BodyReader(const std::vector<std::uint8_t> &body) : body_(body) {}
    bool done() const { return at_ == body_.size(); }
    bool ok() const { return ok_; }
    std::uint8_t u8() { return take(1) ? body_[at_ - 1] : 0; }
    std::uint32_t u32()
    {
        std::uint32_t value = 0;
        for (int shift = 0; shift < 32 && take(1); shift += 8)
            value |= std::uint32_t{body_[at_ - 1]} << shift;
        return value;
    }
    std::uint16_t u16()
    {
        std::uint16_t value = 0;
        if (take(2))
            value = static_cast<std::uint16_t>(body_[at_ - 2] | body_[at_ - 1] << 8);
        return value;
    }
    std::vector<std::uint8_t> octets(std::size_t bound)
    {
        if (!take(1))
            return {};
        const std::size_t length = body_[at_ - 1];
        if (length > bound || !take(length)) {
            ok_ = false;
            return {};
        }
        return {body_.begin() + static_cast<std::ptrdiff_t>(at_ - length), body_.begin() + static_cast<std::ptrdiff_t>(at_)};
    }

private:
    bool take(std::size_t count)
    {
        if (!ok_ || body_.size() - at_ < count) {
            ok_ = false;
            return false;
        }
        at_ += count;
        return true;
    }
    const std::vector<std::uint8_t> &body_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

} // namespace

void V3DropTable::add(const V3Drop &drop)
{
    const auto same = std::find_if(kinds_.begin(), kinds_.end(), [&](const V3Drop &kind) {
        return kind.cause == drop.cause && kind.userName == drop.userName;
    });
    if (same == kinds_.end()) {
        if (kinds_.size() >= kMaxKinds) {
            addLeftOut(drop.count);
            return;
        }
        kinds_.push_back(drop);
        return;
    }
    same->count = saturatedSum(same->count, drop.count);
    same->engineId = drop.engineId;
    same->address = drop.address;
    same->port = drop.port;
}

void V3DropTable::addLeftOut(std::uint32_t count)
{
    leftOut_ = saturatedSum(leftOut_, count);
}

void V3DropTable::clear()
{
    kinds_.clear();
    leftOut_ = 0;
}

void V3DropTable::fill(KvHubReport &report) const
{
    report.v3DropKinds = static_cast<smiUINT32>(kinds_.size());
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
        const V3Drop &drop = kinds_[i];
        KvV3Drop &field = report.v3Drop[i];
        field = KvV3Drop{};
        field.cause = static_cast<smiUINT32>(drop.cause);
        field.count = drop.count;
        field.userLength = static_cast<smiBYTE>(std::min(drop.userName.size(), kMaxOctets));
        std::memcpy(field.user, drop.userName.data(), field.userLength);
        field.engineLength = static_cast<smiBYTE>(std::min(drop.engineId.size(), kMaxOctets));
        std::memcpy(field.engine, drop.engineId.data(), field.engineLength);
        std::memcpy(field.address, drop.address.data(), std::min(drop.address.size(), kMaxAddress));
        field.port = drop.port;
    }
    report.v3DropsLeftOut = leftOut_;
}

void V3DropTable::addFrom(const KvHubReport &report)
{
    const std::size_t kinds = std::min<std::size_t>(report.v3DropKinds, std::size(report.v3Drop));
    for (std::size_t i = 0; i < kinds; ++i) {
        const KvV3Drop &field = report.v3Drop[i];
        if (!validCause(field.cause))
            continue;
        V3Drop drop;
        drop.cause = static_cast<V3DropCause>(field.cause);
        drop.count = field.count;
        drop.userName.assign(field.user, field.user + std::min<std::size_t>(field.userLength, kMaxOctets));
        drop.engineId.assign(field.engine, field.engine + std::min<std::size_t>(field.engineLength, kMaxOctets));
        drop.address.assign(field.address, strnlen(field.address, sizeof field.address));
        drop.port = field.port;
        add(drop);
    }
    addLeftOut(report.v3DropsLeftOut);
}

std::vector<std::uint8_t> v3DropsBody(const V3DropTable &table)
{
    // u32 left out, then per kind: u8 cause, u32 count, u8+user, u8+engine, u8+address, u16 port
    // (numbers low byte first).
    std::vector<std::uint8_t> body;
    putU32(body, table.leftOut());
    for (const V3Drop &drop : table.kinds()) {
        body.push_back(static_cast<std::uint8_t>(drop.cause));
        putU32(body, drop.count);
        putOctets(body, drop.userName, kMaxOctets);
        putOctets(body, drop.engineId, kMaxOctets);
        putOctets(body, std::vector<std::uint8_t>(drop.address.begin(), drop.address.end()), kMaxAddress);
        body.push_back(static_cast<std::uint8_t>(drop.port));
        body.push_back(static_cast<std::uint8_t>(drop.port >> 8));
    }
    return body;
}

std::optional<V3DropTable> parseV3DropsBody(const std::vector<std::uint8_t> &body)
{
    BodyReader reader(body);
    V3DropTable table;
    table.addLeftOut(reader.u32());
    while (reader.ok() && !reader.done()) {
        V3Drop drop;
        const std::uint8_t cause = reader.u8();
        drop.count = reader.u32();
        drop.userName = reader.octets(kMaxOctets);
        drop.engineId = reader.octets(kMaxOctets);
        const std::vector<std::uint8_t> address = reader.octets(kMaxAddress);
        drop.address.assign(address.begin(), address.end());
        drop.port = reader.u16();
        if (!reader.ok() || !validCause(cause))
            return std::nullopt;
        drop.cause = static_cast<V3DropCause>(cause);
        table.add(drop);
    }
    if (!reader.ok())
        return std::nullopt;
    return table;
}

std::string v3DropDetail(const V3Drop &drop)
{
    const std::string user = kernel::escapedControlBytes(
        std::string_view(reinterpret_cast<const char *>(drop.userName.data()), drop.userName.size()),
        kernel::EscapedBytes::controlsAndNonAscii);
    const std::string engine = drop.engineId.empty() ? "none" : database::engineIdText(drop.engineId);
    return std::string(": ") + v3DropCauseText(drop.cause) + ", user " + user + ", engine " + engine + ", from " +
           peerText(drop.address, drop.port);
}

} // namespace kv::winsnmp
