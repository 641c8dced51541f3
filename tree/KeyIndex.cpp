#include "tree/KeyIndex.h"

#include <algorithm>

namespace ruroviz {

namespace {
constexpr std::size_t kInitialSlots = 256;
}  // namespace

std::uint32_t KeyIndex::Tag(std::string_view key) {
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

void KeyIndex::Grow() {
    std::vector<Slot> old(std::max(kInitialSlots, 2 * slots_.size()), Slot{0, 0});
    old.swap(slots_);
    for (const Slot slot : old) {
        if (slot.index == 0) {
            continue;
        }
        std::size_t at = slot.tag & Mask();
        while (slots_[at].index != 0) {
            at = (at + 1) & Mask();
        }
        slots_[at] = slot;
    }
}

void KeyIndex::Clear() {
    std::fill(slots_.begin(), slots_.end(), Slot{0, 0});
    size_ = 0;
}

}  // namespace ruroviz
