// Heap blocks with 16 readable zero bytes before and after every block.
#pragma once
#include <cstddef>
#include <cstdint>

// Null when the heap cannot give the block (or the size overflows): every
// caller has a way to refuse what it was doing, and the player library
// promises its callers that it never ends the process.
void* mem_alloc(size_t size);
void* mem_alloc_array(size_t count, size_t size);
// The same block, zeroed only in its guard bytes: for a caller that writes
// every byte of it at once, so that nothing is cleared only to be
// overwritten (a song's samples are most of what a load allocates).
void* mem_alloc_unzeroed(size_t size);
void mem_free(void* block);
