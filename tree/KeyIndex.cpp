#include "tree/KeyIndex.h"

#include <algorithm>

namespace ruroviz {

namespace {
constexpr std::size_t kInitialSlots = 256;
// The filter's bits a key: with three of a 64-bit word set for each key, about one new key
// in twenty still takes a look at the table.
constexpr std::size_t kFilterBitsPerKey = 8;
}  // namespace

std::uint32_t KeyIndex::Hash(std::string_view key) {
    // FNV-1a (64-bit offset basis and prime), then a final mix so that the low bits, which
    // pick the slot, depend on every byte of keys that differ only at their end.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : key) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    }
    hash ^= hash >> 32;
    hash *= 0x9e3779b97f4a7c15ull;
    return static_cast<std::uint32_t>(hash >> 32);
}

KeyIndex::FilterBits KeyIndex::FilterBitsOf(std::uint32_t tag) const {
    // Bits of the hash mixed again, so that the word and the bits in it do not follow the
    // slot the tag's low bits pick.
    const std::uint64_t mixed =
        (std::uint64_t{tag} | std::uint64_t{tag} << 32) * 0xff51afd7ed558ccdull;
    const std::size_t word = static_cast<std::size_t>(mixed >> 40) & (filter_.size() - 1);
    const std::uint64_t bits = std::uint64_t{1} << (mixed & 63) |
                               std::uint64_t{1} << ((mixed >> 6) & 63) |
                               std::uint64_t{1} << ((mixed >> 12) & 63);
    return {word, bits};
}

void KeyIndex::Remember(std::uint32_t tag) {
    const FilterBits at = FilterBitsOf(tag);
    filter_[at.word] |= at.bits;
}

void KeyIndex::Insert(std::uint32_t tag, std::uint32_t index) {
    // Everything that may fail for want of memory comes first, so that a failure leaves the
    // index as it was.
    if (pendingCount_ == kBatch) {
        PlaceBatch();
    }
    if (2 * (size_ + 1) > slots_.size()) {
        Grow();  // at most half full: probing stays short
    }
    Remember(tag);
    pending_[pendingCount_++] = {index, tag};
    ++size_;
}

void KeyIndex::PlaceBatch() {
    for (std::size_t i = 0; i < pendingCount_; ++i) {
        __builtin_prefetch(&slots_[pending_[i].tag & Mask()], 1);
    }
    for (std::size_t i = 0; i < pendingCount_; ++i) {
        Place(pending_[i]);
    }
    pendingCount_ = 0;
}

void KeyIndex::Place(Slot slot) {
    std::size_t at = slot.tag & Mask();
    while (slots_[at].index != 0) {
        at = (at + 1) & Mask();
    }
    slots_[at] = slot;
}

void KeyIndex::Grow() {
    // The table and the filter grow together, in one pass over the keys: a large tree's
    // table is far larger than the processor's cache, and each pass over it waits for the
    // memory.
    const std::size_t slots = std::max(kInitialSlots, 2 * slots_.size());
    std::vector<Slot> table(slots, Slot{0, 0});
    std::vector<std::uint64_t> filter(std::max(kFilterWords, slots / 2 * kFilterBitsPerKey / 64),
                                      0);
    table.swap(slots_);
    filter.swap(filter_);
    for (const Slot slot : table) {
        if (slot.index != 0) {
            Place(slot);
            Remember(slot.tag);
        }
    }
    for (std::size_t i = 0; i < pendingCount_; ++i) {
        Remember(pending_[i].tag);
    }
}

void KeyIndex::Clear() {
    std::fill(slots_.begin(), slots_.end(), Slot{0, 0});
    std::fill(filter_.begin(), filter_.end(), 0);
    pendingCount_ = 0;
    size_ = 0;
}

}  // namespace ruroviz
