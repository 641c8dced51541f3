#pragma once

// The tree's key lookup: an open-addressing hash table of node indexes. A slot holds the
// node's index and 32 bits of its key's hash; the key itself stays in the node, and the
// caller says how to read it. One flat array, no allocation per key, and growing never
// hashes a key again.
//
// In a large tree the table's slots lie far apart in memory, and a look at a random slot
// waits for it. So a key added is not placed at once: a filter of a byte a key (a Bloom
// filter, kept small enough to stay in the processor's cache) answers "not held" for
// almost every new key without a look at the table, and the keys added are placed in the
// table a batch at a time, their slots asked of the memory all together.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ruroviz {

class KeyIndex {
  public:
    // The hash of `key`, as Holds and Insert take it.
    static std::uint32_t Hash(std::string_view key);

    // The node index stored for `key`, or 0. `keyOf(index)` gives a stored node's key.
    template <typename KeyOf>
    std::uint32_t Find(std::string_view key, const KeyOf& keyOf) const {
        return Lookup(key, Hash(key), keyOf);
    }

    // Asks the memory for what Holds will read first for the hash `tag`, so that the look
    // does not wait for it.
    void Prefetch(std::uint32_t tag) const { __builtin_prefetch(&filter_[FilterBitsOf(tag).word]); }

    // Whether `key` (of hash `tag`) is stored.
    template <typename KeyOf>
    bool Holds(std::string_view key, std::uint32_t tag, const KeyOf& keyOf) const {
        return Lookup(key, tag, keyOf) != 0;
    }

    // Stores node `index` for a key of hash `tag` that is not stored yet (Holds); the
    // node's key must read as that key from now on.
    void Insert(std::uint32_t tag, std::uint32_t index);

    void Clear();
    std::size_t Size() const { return size_; }

  private:
    struct Slot {
        std::uint32_t index;  // 0: empty
        std::uint32_t tag;    // the key's hash; its low bits pick the first slot
    };
    // Keys placed in the table at once: enough for their slots' fetches to overlap.
    static constexpr std::size_t kBatch = 64;

    template <typename KeyOf>
    std::uint32_t Lookup(std::string_view key, std::uint32_t tag, const KeyOf& keyOf) const {
        if (size_ == 0 || !MayHold(tag)) {
            return 0;
        }
        for (std::size_t i = 0; i < pendingCount_; ++i) {
            const Slot slot = pending_[i];
            if (slot.tag == tag && keyOf(slot.index) == key) {
                return slot.index;
            }
        }
        if (slots_.empty()) {
            return 0;
        }
        for (std::size_t at = tag & Mask();; at = (at + 1) & Mask()) {
            const Slot slot = slots_[at];
            if (slot.index == 0) {
                return 0;
            }
            if (slot.tag == tag && keyOf(slot.index) == key) {
                return slot.index;
            }
        }
    }

    // The filter's word for `tag` and the three bits it sets in it.
    struct FilterBits {
        std::size_t word;
        std::uint64_t bits;
    };
    FilterBits FilterBitsOf(std::uint32_t tag) const;
    bool MayHold(std::uint32_t tag) const {
        const FilterBits at = FilterBitsOf(tag);
        return (filter_[at.word] & at.bits) == at.bits;
    }
    void Remember(std::uint32_t tag);
    void PlaceBatch();
    void Place(Slot slot);  // in the table, which has room
    std::size_t Mask() const { return slots_.size() - 1; }
    void Grow();

    std::vector<Slot> slots_;             // a power of two, at most half full (at most 2^32 slots)
    std::array<Slot, kBatch> pending_{};  // stored, not placed in `slots_` yet
    std::size_t pendingCount_ = 0;
    std::vector<std::uint64_t> filter_ = std::vector<std::uint64_t>(kFilterWords, 0);
    std::size_t size_ = 0;  // placed and pending

    static constexpr std::size_t kFilterWords = 64;  // at first: 512 keys at a byte each
};

}  // namespace ruroviz
