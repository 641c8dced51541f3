#include "tools/ruroviz-print/LeafCopies.h"

#include <cstdint>
#include <optional>

namespace ruroviz {

namespace {

using shape::Category;
using shape::NameOf;

// A copy's original and the numbers both say in either capture.
struct CopyNumbers {
    std::string_view originalPlace;
    std::string_view originalLabel;
    std::uint64_t olderCopy = 0;
    std::uint64_t newerCopy = 0;
    std::uint64_t olderOriginal = 0;
    std::uint64_t newerOriginal = 0;

    bool SameAsOriginal() const { return olderCopy == olderOriginal && newerCopy == newerOriginal; }
};

std::string GroupPlace(std::string_view group) {
    std::string place(shape::TextOf(Category::Ddk));
    place += kPlaceSeparator;
    place += group;
    return place;
}

// The copy of a memory counter that the leaf `label` of the native record `leaves` shows;
// nullopt where it shows none.
template <typename Native, std::size_t L, std::size_t C>
std::optional<CopyNumbers> CounterCopyOf(std::string_view label,
                                         const shape::RecordLeaf<Native> (&leaves)[L],
                                         const CounterCopy<Native> (&copies)[C],
                                         Native ProcessFacts::*record, const ProcessFacts& older,
                                         const ProcessFacts& newer) {
    for (const CounterCopy<Native>& pair : copies) {
        if (NameOf(shape::LabelOf(leaves, pair.copy)) == label) {
            return CopyNumbers{shape::TextOf(Category::Memory),
                               NameOf(shape::LabelOf(shape::kMemoryLeaves, pair.counter)),
                               (older.*record).*pair.copy,
                               (newer.*record).*pair.copy,
                               older.memory.*pair.counter,
                               newer.memory.*pair.counter};
        }
    }
    return std::nullopt;
}

std::optional<CopyNumbers> CopyOf(const ChangedLeaf& change, const ProcessFacts& older,
                                  const ProcessFacts& newer) {
    if (change.place == GroupPlace(shape::kVmGroup)) {
        return CounterCopyOf(change.label, shape::kVmLeaves, kVmCounterCopies, &ProcessFacts::vm,
                             older, newer);
    }
    if (change.place == GroupPlace(shape::kPoolGroup)) {
        return CounterCopyOf(change.label, shape::kPoolLeaves, kPoolCounterCopies,
                             &ProcessFacts::pool, older, newer);
    }
    if (change.place == kModulePlace &&
        change.label == NameOf(shape::label::kOwnerHandleOpenProcess)) {
        return CopyNumbers{shape::TextOf(Category::Properties),
                           NameOf(shape::label::kHandleOpenProcess),
                           older.handle,
                           newer.handle,
                           older.handle,
                           newer.handle};
    }
    return std::nullopt;
}

template <typename Native, std::size_t C>
bool IsCopiedCounter(std::string_view label, const CounterCopy<Native> (&copies)[C]) {
    for (const CounterCopy<Native>& pair : copies) {
        if (NameOf(shape::LabelOf(shape::kMemoryLeaves, pair.counter)) == label) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool RepeatsAChange(const ChangedLeaf& change, const std::vector<ChangedLeaf>& originals,
                    const ProcessFacts& older, const ProcessFacts& newer) {
    const std::optional<CopyNumbers> copy = CopyOf(change, older, newer);
    if (!copy || !copy->SameAsOriginal()) {
        return false;
    }
    for (const ChangedLeaf& original : originals) {
        if (original.place == copy->originalPlace && original.label == copy->originalLabel) {
            return true;
        }
    }
    return false;
}

bool IsOriginal(const ChangedLeaf& change) {
    if (change.place == shape::TextOf(Category::Memory)) {
        return IsCopiedCounter(change.label, kVmCounterCopies) ||
               IsCopiedCounter(change.label, kPoolCounterCopies);
    }
    return change.place == shape::TextOf(Category::Properties) &&
           change.label == NameOf(shape::label::kHandleOpenProcess);
}

bool IsExecutablePath(std::string_view place, std::string_view label) {
    return place == shape::TextOf(Category::Properties) && label == shape::label::kExeFile;
}

}  // namespace ruroviz
