/*
 * Each block is asked of the system 2 * kGuard bytes larger and handed out kGuard bytes in, so
 * both guards are zero, whether the body is zeroed or not; mem_free steps back by kGuard, so it
 * takes only pointers these functions returned, or null.
 */
#include "platform/heap.h"

#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include "platform/win_types.h"
#endif

namespace {
constexpr size_t kGuard = 16;

// Zeroed memory from the system: the process heap on Windows, the C heap elsewhere.
void* zeroed_block(size_t size) {
#if defined(_WIN32)
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
#else
    return std::calloc(1, size);
#endif
}

void* raw_block(size_t size) {
#if defined(_WIN32)
    return HeapAlloc(GetProcessHeap(), 0, size);
#else
    return std::malloc(size);
#endif
}

void release_block(void* block) {
#if defined(_WIN32)
    HeapFree(GetProcessHeap(), 0, block);
#else
    std::free(block);
#endif
}
}  // namespace

void* mem_alloc(size_t size) {
    // Size plus both guards must fit in size_t: SIZE_MAX - 31 gives null instead of a wrapped,
    // tiny request.
    if (size > SIZE_MAX - 2 * kGuard) return nullptr;
    auto* raw = static_cast<uint8_t*>(zeroed_block(size + 2 * kGuard));
    return raw ? raw + kGuard : nullptr;
}

void* mem_alloc_unzeroed(size_t size) {
    if (size > SIZE_MAX - 2 * kGuard) return nullptr;
    auto* raw = static_cast<uint8_t*>(raw_block(size + 2 * kGuard));
    if (!raw) return nullptr;
    // Only the guards are cleared; the caller's bytes between them are left as the system gave
    // them.
    std::memset(raw, 0, kGuard);
    std::memset(raw + kGuard + size, 0, kGuard);
    return raw + kGuard;
}

void* mem_alloc_array(size_t count, size_t size) {
    // Dividing keeps count * size + 32 from overflowing before it is checked; a size of 0 skips
    // the test and gives a block of guards only.
    if (size != 0 && count > (SIZE_MAX - 2 * kGuard) / size) return nullptr;
    return mem_alloc(count * size);
}

void mem_free(void* block) {
    if (!block) return;
    release_block(static_cast<uint8_t*>(block) - kGuard);
}
