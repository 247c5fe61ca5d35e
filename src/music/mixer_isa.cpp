// Which instruction-set path the mixer takes: the processor's best, or one
// asked for by name.
#include "music/mixer.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {
// QUILLFEN_MIXER may ask for a path no better than the processor has, to
// compare paths or to run as a machine without the wider sets would.
MixerIsa initial_isa() {
    const MixerIsa best = mixer_best_isa();
    MixerIsa wanted = best;
    const char* asked = std::getenv("QUILLFEN_MIXER");
    if (!asked || !mixer_isa_from_name(asked, &wanted)) return best;
    return static_cast<int>(wanted) <= static_cast<int>(best) ? wanted : best;
}

std::atomic<MixerIsa> active_isa{initial_isa()};
}  // namespace

MixerIsa mixer_best_isa() {
#if !defined(__x86_64__) && !defined(__i386__)
    return MixerIsa::portable;
#else
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl")) {
        return MixerIsa::avx512;
    }
    // Every processor with AVX2 we know of has FMA too, but the AVX2 kernel
    // needs both, so it asks for both.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return MixerIsa::avx2;
    return MixerIsa::portable;
#endif
}

const char* mixer_isa_name(MixerIsa isa) {
    switch (isa) {
        case MixerIsa::avx512: return "avx512";
        case MixerIsa::avx2: return "avx2";
#if defined(__wasm_simd128__)
        default: return "wasm-simd128";
#else
        default: return "portable";
#endif
    }
}

bool mixer_isa_from_name(const char* name, MixerIsa* isa) {
    for (MixerIsa candidate : {MixerIsa::portable, MixerIsa::avx2, MixerIsa::avx512}) {
        if (std::strcmp(name, mixer_isa_name(candidate)) == 0) {
            *isa = candidate;
            return true;
        }
    }
    return false;
}

MixerIsa mixer_active_isa() { return active_isa.load(std::memory_order_relaxed); }

bool mixer_use_isa(MixerIsa isa) {
    if (static_cast<int>(isa) > static_cast<int>(mixer_best_isa())) return false;
    active_isa.store(isa, std::memory_order_relaxed);
    return true;
}
