/*
 * Replaces every operator new and delete and wraps malloc and calloc, so each allocation passes
 * through admit. While a thread is watched, admit counts each allocation, sums its bytes, and
 * refuses the one numbered fail_at. Refused C calls return null, throwing new forms throw
 * std::bad_alloc, and nothrow forms return null. The tally lives in a thread-local Watch: watch()
 * resets it and starts counting, and pause() and resume() stop and restart counting without
 * clearing it.
 */
#include "support/counting_heap.h"

#include <cstdlib>
#include <new>

// Under the linker's --wrap, __real_malloc is the unwrapped malloc, so allocate reaches the C heap
// without being counted again by __wrap_malloc.
extern "C" void* __real_malloc(std::size_t size);

namespace {
// Per thread and plain (no constructor), so reading it never allocates.
struct Watch {
    bool on;
    // Zero never fails, because the count is raised before it is compared and the first allocation
    // is number 1; with fail_at 3, the third admitted call returns false.
    uint64_t fail_at;
    counting_heap::Tally tally;
};
// It has no constructor, so it is zero-initialised and counting stays off on a thread until
// watch() runs there.
thread_local Watch watch_state;

// Whether an allocation of size may go ahead.
bool admit(std::size_t size) noexcept {
    Watch& w = watch_state;
    if (!w.on) return true;
    // Bytes are summed even for the allocation that is made to fail.
    w.tally.bytes += size;
    if (++w.tally.allocations != w.fail_at) return true;
    w.tally.failed = true;
    return false;
}

void* allocate(std::size_t size, std::size_t alignment) noexcept {
    if (!admit(size)) return nullptr;
    // Size 0 is raised to 1 so new gets a real block; a null from malloc(0) would be read as a
    // failure and throw.
    if (size == 0) size = 1;
    // Plain new passes alignment 0, so it also takes this branch.
    if (alignment <= alignof(std::max_align_t)) return __real_malloc(size);
    void* block = nullptr;
    return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

void* allocate_or_throw(std::size_t size, std::size_t alignment) {
    void* block = allocate(size, alignment);
    if (!block) throw std::bad_alloc();
    return block;
}
}  // namespace

namespace counting_heap {
// Assigning a fresh Watch clears the count, the bytes and the failed flag.
void watch(uint64_t fail_at) { watch_state = {true, fail_at, {}}; }
void pause() { watch_state.on = false; }
void resume() { watch_state.on = true; }
Tally tally() { return watch_state.tally; }
}  // namespace counting_heap

// The C heap as the heap helpers reach it.
extern "C" void* __real_calloc(std::size_t count, std::size_t size);
extern "C" void* __wrap_calloc(std::size_t count, std::size_t size) {
    std::size_t bytes = 0;
    // A count times size that overflows size_t gives null and is not counted.
    if (__builtin_mul_overflow(count, size, &bytes)) return nullptr;
    return admit(bytes) ? __real_calloc(count, size) : nullptr;
}

extern "C" void* __wrap_malloc(std::size_t size) { return admit(size) ? __real_malloc(size) : nullptr; }

void* operator new(std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new[](std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}

// Every form frees with std::free, which accepts blocks from malloc, calloc and posix_memalign
// alike; the size and alignment arguments are not needed.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
