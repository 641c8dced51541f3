#pragma once

// Counts the bytes that are live on the heap, and the most that were live at once, so that
// a benchmark can measure memory. Each block carries its size in a header as large as its
// alignment. It replaces the global operator new and delete: include it in one source file
// of a benchmark executable only.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace ruroviz::bench {

namespace heap {
inline std::size_t liveBytes = 0;
inline std::size_t peakBytes = 0;
}  // namespace heap

inline std::size_t LiveHeapBytes() { return heap::liveBytes; }
inline std::size_t PeakHeapBytes() { return heap::peakBytes; }
// Starts a new peak from what is live now.
inline void ResetPeakHeapBytes() { heap::peakBytes = heap::liveBytes; }

inline void* CountedAllocate(std::size_t size, std::size_t alignment) {
    const std::size_t header = std::max(alignment, sizeof(std::max_align_t));
    void* block = header == sizeof(std::max_align_t)
                      ? std::malloc(size + header)
                      : std::aligned_alloc(header, (size + 2 * header - 1) / header * header);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    char* user = static_cast<char*>(block) + header;
    reinterpret_cast<std::size_t*>(user)[-1] = size;
    reinterpret_cast<std::size_t*>(user)[-2] = header;
    heap::liveBytes += size;
    heap::peakBytes = std::max(heap::peakBytes, heap::liveBytes);
    return user;
}

inline void CountedFree(void* pointer) noexcept {
    if (pointer != nullptr) {
        auto* sizes = static_cast<std::size_t*>(pointer);
        heap::liveBytes -= sizes[-1];
        std::free(static_cast<char*>(pointer) - sizes[-2]);
    }
}

}  // namespace ruroviz::bench

void* operator new(std::size_t size) {
    return ruroviz::bench::CountedAllocate(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size) {
    return ruroviz::bench::CountedAllocate(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t a) {
    return ruroviz::bench::CountedAllocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return ruroviz::bench::CountedAllocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { ruroviz::bench::CountedFree(p); }
void operator delete[](void* p) noexcept { ruroviz::bench::CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { ruroviz::bench::CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { ruroviz::bench::CountedFree(p); }
void operator delete(void* p, std::align_val_t) noexcept { ruroviz::bench::CountedFree(p); }
void operator delete[](void* p, std::align_val_t) noexcept { ruroviz::bench::CountedFree(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    ruroviz::bench::CountedFree(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    ruroviz::bench::CountedFree(p);
}
