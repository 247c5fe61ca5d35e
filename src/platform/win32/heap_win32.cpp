// Heap blocks from the process heap, zeroed, with the same guard bytes
// around each block as on other systems.
#include <cstdlib>

#include "platform/heap.h"
#include "platform/win_types.h"

namespace {
constexpr size_t kGuard = 16;
}

void* mem_alloc(size_t size) {
    // An exhausted heap ends the process: every caller writes through the
    // block at once and none of them can continue without it.
    if (size > SIZE_MAX - 2 * kGuard) std::abort();
    auto* raw = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size + 2 * kGuard));
    if (!raw) std::abort();
    return raw + kGuard;
}

void* mem_alloc_array(size_t count, size_t size) {
    if (size != 0 && count > (SIZE_MAX - 2 * kGuard) / size) std::abort();
    return mem_alloc(count * size);
}

void mem_free(void* block) {
    if (block) HeapFree(GetProcessHeap(), 0, static_cast<uint8_t*>(block) - kGuard);
}
