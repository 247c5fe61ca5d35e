// What the mixer relies on for every sample a voice can play; the loader
// sets it up, and tests and the fuzz targets check it on whatever loads.
#pragma once
#include <cstdint>
#include <string>

#include "music/module.h"

// Empty when the sample keeps the invariant, otherwise what it breaks.
inline std::string sample_invariant_fault(const Sample& s) {
    constexpr uint64_t kTailFrames = 8;
    const uint64_t loop_end = uint64_t{s.loop_start} + s.loop_length;
    if (s.length == 0) {
        if (s.data) return "a sample of length 0 has data";
        if (loop_end != 0 || (s.loop_mode & (kLoopForward | kLoopPingPong))) return "a sample of length 0 has a loop";
        return "";
    }
    if (!s.data) return "a sample with frames has no data";
    if (s.loop_length == 0) return "a sample with frames has a loop of length 0";
    if (loop_end > s.length + kTailFrames - 1) return "the loop's guard frame lies beyond the tail";
    return "";
}

// The first fault among all samples of a module, or empty.
inline std::string module_sample_fault(const Module& m) {
    for (int32_t i = 0; i < m.instrument_count; ++i) {
        const Instrument& instrument = m.instruments[i];
        for (int32_t j = 0; j < instrument.sample_count; ++j) {
            std::string fault = sample_invariant_fault(*instrument.samples[j]);
            if (!fault.empty()) return fault;
        }
    }
    return "";
}
