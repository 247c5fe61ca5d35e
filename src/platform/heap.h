// Heap blocks with 16 readable zero bytes before and after every block.
#pragma once
#include <cstddef>
#include <cstdint>

void* mem_alloc(size_t size);
void* mem_alloc_array(size_t count, size_t size);
void mem_free(void* block);
