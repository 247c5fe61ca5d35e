// The x86 vector intrinsics. GCC 12 warns about the deliberately undefined
// inputs inside its own AVX-512 headers; that warning says nothing about
// the code that includes them.
#pragma once
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
