#include "platform/winsnmp/request_routes.h"

#include "platform/winsnmp/random_source.h"

#include <algorithm>

namespace kv::winsnmp {

std::vector<std::int32_t> RequestRoutes::issue(std::uint32_t client, std::size_t count)
{
    Held &held = held_[client];
    const std::size_t spare = held.ids.size() - held.used;
    const std::size_t maxSpare = hub::kMaxSpareIds;
    count = std::min({count, maxSpare - std::min(maxSpare, spare),
                      kMaxPerClient - std::min(kMaxPerClient, held.ids.size())});
    std::vector<std::int32_t> ids;
    ids.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t id = drawUnusedId([this](std::int32_t candidate) { return owners_.count(candidate) != 0; });
        owners_.emplace(id, Owner{.client = client, .used = false});
        held.ids.insert(id);
        ids.push_back(id);
    }
    return ids;
}

void RequestRoutes::markUsed(std::uint32_t client, std::int32_t id)
{
    const auto owner = owners_.find(id);
    if (owner == owners_.end() || owner->second.client != client || owner->second.used)
        return;
    owner->second.used = true;
    ++held_[client].used;
}

void RequestRoutes::release(std::uint32_t client, std::int32_t id)
{
    const auto owner = owners_.find(id);
    if (owner == owners_.end() || owner->second.client != client)
        return;
    Held &held = held_[client];
    if (owner->second.used)
        --held.used;
    owners_.erase(owner);
    held.ids.erase(id);
}

void RequestRoutes::forgetClient(std::uint32_t client)
{
    const auto held = held_.find(client);
    if (held == held_.end())
        return;
    for (const std::int32_t id : held->second.ids)
        owners_.erase(id);
    held_.erase(held);
}

void RequestRoutes::shrink()
{
    // A hash table keeps its buckets when its entries go; one built anew from them does not.
    if (owners_.bucket_count() > 4 * std::max<std::size_t>(owners_.size(), 64))
        owners_ = std::unordered_map<std::int32_t, Owner>(owners_.begin(), owners_.end());
    if (held_.bucket_count() > 4 * std::max<std::size_t>(held_.size(), 64))
        held_ = std::unordered_map<std::uint32_t, Held>(held_.begin(), held_.end());
}

std::optional<std::uint32_t> RequestRoutes::route(std::int32_t id) const
{
    const auto owner = owners_.find(id);
    if (owner == owners_.end())
        return std::nullopt;
    return owner->second.client;
}

std::size_t RequestRoutes::heldBy(std::uint32_t client) const
{
    const auto held = held_.find(client);
    return held == held_.end() ? 0 : held->second.ids.size();
}

std::size_t RequestRoutes::spareOf(std::uint32_t client) const
{
    const auto held = held_.find(client);
    return held == held_.end() ? 0 : held->second.ids.size() - held->second.used;
}

} // namespace kv::winsnmp
