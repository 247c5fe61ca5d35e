// Heap blocks with 16 readable zero bytes before and after every block.
#pragma once
#include <cstddef>
#include <cstdint>

// Null when the heap cannot give the block (or the size overflows): every
// caller has a way to refuse what it was doing, and the player library
// promises its callers that it never ends the process.
void* mem_alloc(size_t size);
void* mem_alloc_array(size_t count, size_t size);
void mem_free(void* block);
