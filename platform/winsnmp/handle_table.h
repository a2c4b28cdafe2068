// A table of library objects addressed by 16-bit handles (1 to 65535; 0 is no handle). The
// table grows in blocks, so "allocated" counts the entries it holds room for and "used" the
// live ones, as the status extension reports them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace kv::winsnmp {

template <typename T>
class HandleTable {
public:
    static constexpr std::size_t kBlock = 16;
    static constexpr std::size_t kMaxEntries = 0xFFFF;

    // The new handle, or 0 when every handle is taken.
    std::uint16_t add(T value)
    {
        if (freeSlots_.empty()) {
            const std::size_t size = slots_.size();
            if (size >= kMaxEntries)
                return 0;
            const std::size_t grown = std::min(size + kBlock, kMaxEntries);
            slots_.resize(grown);
            for (std::size_t i = grown; i > size; --i)
                freeSlots_.push_back(i - 1);
        }
        const std::size_t slot = freeSlots_.back();
        freeSlots_.pop_back();
        slots_[slot] = std::move(value);
        ++used_;
        return static_cast<std::uint16_t>(slot + 1);
    }

    T *find(std::uint16_t handle)
    {
        if (handle == 0 || handle > slots_.size() || !slots_[handle - 1])
            return nullptr;
        return &*slots_[handle - 1];
    }

    bool remove(std::uint16_t handle)
    {
        if (!find(handle))
            return false;
        slots_[handle - 1].reset();
        freeSlots_.push_back(handle - 1);
        --used_;
        return true;
    }

    // Removes every entry for which the predicate holds.
    template <typename Pred>
    void removeIf(Pred pred)
    {
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i] && pred(*slots_[i]))
                remove(static_cast<std::uint16_t>(i + 1));
    }

    // Calls fn(handle, value) for every live entry.
    template <typename Fn>
    void forEach(Fn fn)
    {
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i])
                fn(static_cast<std::uint16_t>(i + 1), *slots_[i]);
    }

    void clear()
    {
        slots_.clear();
        freeSlots_.clear();
        used_ = 0;
    }

    std::size_t used() const { return used_; }
    std::size_t allocated() const { return slots_.size(); }

private:
    std::vector<std::optional<T>> slots_;
    std::vector<std::size_t> freeSlots_; // reused last-freed first
    std::size_t used_ = 0;
};

// Used and allocated counts of a table that is not addressed by handles (pending requests,
// trap registrations): allocated grows in the same blocks up to the highest use seen.
class UsageCounter {
public:
    void set(std::size_t used)
    {
        used_ = used;
        while (allocated_ < used_)
            allocated_ += 16;
    }
    std::size_t used() const { return used_; }
    std::size_t allocated() const { return allocated_; }
    void clear() { used_ = allocated_ = 0; }

private:
    std::size_t used_ = 0;
    std::size_t allocated_ = 0;
};

} // namespace kv::winsnmp
