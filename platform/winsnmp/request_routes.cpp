/*
 * Two maps mirror each other: owners_ finds the client of an id, held_ the ids of a client.
 * Issuing, releasing and forgetting change both together, so an id is in both or in neither.
 * Routing reads owners_, while the cap on a client's ids reads held_.
 */
#include "platform/winsnmp/request_routes.h"

#include "platform/winsnmp/random_source.h"

#include <algorithm>

namespace kv::winsnmp {

std::vector<std::int32_t> RequestRoutes::issue(std::uint32_t client, std::size_t count)
{
    auto &held = held_[client];
    // The inner min keeps the subtraction from wrapping below zero. A client holding 65530 ids
    // that asks for 10 gets 6.
    count = std::min(count, kMaxPerClient - std::min(kMaxPerClient, held.size()));
    std::vector<std::int32_t> ids;
    ids.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t id = drawUnusedId([this](std::int32_t candidate) { return owners_.count(candidate) != 0; });
        // Each id enters owners_ before the next draw, so one batch cannot repeat an id.
        owners_.emplace(id, client);
        held.insert(id);
        ids.push_back(id);
    }
    return ids;
}

void RequestRoutes::release(std::uint32_t client, std::int32_t id)
{
    const auto owner = owners_.find(id);
    if (owner == owners_.end() || owner->second != client)
        return;
    owners_.erase(owner);
    held_[client].erase(id);
}

void RequestRoutes::forgetClient(std::uint32_t client)
{
    const auto held = held_.find(client);
    if (held == held_.end())
        return;
    for (const std::int32_t id : held->second)
        owners_.erase(id);
    held_.erase(held);
}

std::optional<std::uint32_t> RequestRoutes::route(std::int32_t id) const
{
    const auto owner = owners_.find(id);
    if (owner == owners_.end())
        return std::nullopt;
    return owner->second;
}

std::size_t RequestRoutes::heldBy(std::uint32_t client) const
{
    const auto held = held_.find(client);
    return held == held_.end() ? 0 : held->second.size();
}

} // namespace kv::winsnmp
