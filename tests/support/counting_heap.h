// A test program's heap, watched on one thread at a time: every operator
// new (all its forms, replaced by counting_heap.cpp) and every block the
// heap helpers take from the C heap (calloc, which the program links
// wrapped: -Wl,--wrap=calloc) is one allocation. While watched they are
// counted and their sizes summed, and the one numbered fail_at fails as an
// exhausted heap would: operator new throws std::bad_alloc (its nothrow
// forms and calloc give null). Production code keeps no hook for this.
#pragma once
#include <cstddef>
#include <cstdint>

namespace counting_heap {

struct Tally {
    uint64_t allocations = 0;  // since watch()
    uint64_t bytes = 0;        // asked for since watch(), freed or not
    bool failed = false;       // the allocation numbered fail_at was reached
};

// Counts this thread's allocations from zero; the fail_at-th fails (0: none).
void watch(uint64_t fail_at = 0);
// Stops counting (the tally stays); resume() goes on with the same count,
// so checks between calls neither count nor fail.
void pause();
void resume();
Tally tally();

// Runs call watched, as one stretch of the count begun by watch().
template <typename Call>
auto watched(Call&& call) {
    resume();
    struct Pause {
        ~Pause() { pause(); }
    } pause_after;
    return call();
}

}  // namespace counting_heap
