// A map of at most `capacity` entries that forgets the least recently used one to make room:
// what the library and the hub keep per outside party (an engine, a source address), so that
// however many parties the network makes up, the table stays bounded.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <utility>

namespace kv::winsnmp {

template <typename Key, typename Value>
class LruCache {
public:
    explicit LruCache(std::size_t capacity) : capacity_(capacity) {}
    // The index points into the list: a copy would point into the original.
    LruCache(const LruCache &) = delete;
    LruCache &operator=(const LruCache &) = delete;
    LruCache(LruCache &&) = default;
    LruCache &operator=(LruCache &&) = default;

    // The entry, now the most recently used; null when there is none.
    Value *find(const Key &key)
    {
        const auto found = index_.find(key);
        if (found == index_.end())
            return nullptr;
        entries_.splice(entries_.begin(), entries_, found->second);
        return &found->second->second;
    }

    // Sets the entry (made or replaced) as the most recently used, forgetting the least
    // recently used one when the cache is full.
    Value &put(const Key &key, Value value)
    {
        if (Value *existing = find(key)) {
            *existing = std::move(value);
            return *existing;
        }
        if (index_.size() >= capacity_ && !entries_.empty()) {
            index_.erase(entries_.back().first);
            entries_.pop_back();
        }
        entries_.emplace_front(key, std::move(value));
        index_.emplace(key, entries_.begin());
        return entries_.front().second;
    }

    void erase(const Key &key)
    {
        const auto found = index_.find(key);
        if (found == index_.end())
            return;
        entries_.erase(found->second);
        index_.erase(found);
    }

    std::size_t size() const { return index_.size(); }
    std::size_t capacity() const { return capacity_; }

private:
    using Entries = std::list<std::pair<Key, Value>>;
    std::size_t capacity_;
    Entries entries_; // most recently used first
    std::map<Key, typename Entries::iterator> index_;
};

} // namespace kv::winsnmp
