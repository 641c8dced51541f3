#pragma once

// The tree's key lookup: an open-addressing hash table of node indexes. A slot holds the
// node's index and 32 bits of its key's hash; the key itself stays in the node, and the
// caller says how to read it. One flat array, no allocation per key, and growing never
// hashes a key again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ruroviz {

class KeyIndex {
  public:
    // The node index stored for `key`, or 0. `keyOf(index)` gives a stored node's key.
    template <typename KeyOf>
    std::uint32_t Find(std::string_view key, const KeyOf& keyOf) const {
        if (slots_.empty()) {
            return 0;
        }
        const std::uint32_t tag = Tag(key);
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

    // The hash of `key`, its first slot asked of the memory ahead of its use: in a large
    // tree the slots lie far apart, and the look would otherwise wait for it.
    std::uint32_t Prefetch(std::string_view key) const {
        const std::uint32_t tag = Tag(key);
        if (!slots_.empty()) {
            __builtin_prefetch(&slots_[tag & Mask()]);
        }
        return tag;
    }

    // The slot where `key` (of hash `tag`, from Prefetch) would go, making room first;
    // nullopt where `key` is stored already. Nothing else may be inserted before the slot
    // is filled.
    template <typename KeyOf>
    std::optional<std::size_t> FreeSlotFor(std::string_view key, std::uint32_t tag,
                                           const KeyOf& keyOf) {
        if (2 * (size_ + 1) > slots_.size()) {
            Grow();
        }
        for (std::size_t at = tag & Mask();; at = (at + 1) & Mask()) {
            const Slot slot = slots_[at];
            if (slot.index == 0) {
                return at;
            }
            if (slot.tag == tag && keyOf(slot.index) == key) {
                return std::nullopt;
            }
        }
    }

    // Stores node `index` with the hash `tag` in a slot from FreeSlotFor.
    void Fill(std::size_t slot, std::uint32_t tag, std::uint32_t index) {
        slots_[slot] = {index, tag};
        ++size_;
    }

    void Clear();
    std::size_t Size() const { return size_; }

  private:
    struct Slot {
        std::uint32_t index;  // 0: empty
        std::uint32_t tag;    // the key's hash; its low bits pick the first slot
    };

    static std::uint32_t Tag(std::string_view key);
    std::size_t Mask() const { return slots_.size() - 1; }
    void Grow();

    std::vector<Slot> slots_;  // a power of two, at most half full (at most 2^32 slots)
    std::size_t size_ = 0;
};

}  // namespace ruroviz
