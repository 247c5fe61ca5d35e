// Fuzz target: the bytes describe a valid song (see fuzz_song.h), which is
// played in either profile for a few hundred ticks at a low rate, so ticks are short and
// nearly every input runs the replay, the modulators, voice control and
// the mixer, on a mixer path the input picks.
#include "fuzz_song.h"
#include "music/block_fill.h"
#include "music/loader.h"
#include "music/mixer.h"
#include "music/offline_render.h"
#include "music/play_state.h"

namespace {
bool declares_other_lengths(const xmw::Song& song) {
    for (const xmw::Instrument& instrument : song.instruments) {
        for (const xmw::Sample& sample : instrument.samples) {
            if (sample.length_bytes) return true;
        }
    }
    return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    // Low rates keep ticks to tens of frames; the usual rate now and then.
    constexpr uint32_t kRates[] = {1000, 2000, 4000, 8000};
    const uint32_t rate = in.chance(16) ? 44100 : kRates[in.range(0, 3)];
    const auto isa = static_cast<MixerIsa>(in.range(0, 2));
    const int ticks = in.range(20, 300);
    const PlayProfile profile = in.chance(128) ? PlayProfile::tracker : PlayProfile::exact;
    const xmw::Song song = fuzz_song(in, profile_is_tracker(profile));
    const std::vector<uint8_t> image = xmw::write(song);
    Module* module = music_load_image(image.data(), static_cast<int32_t>(image.size()), profile);
    if (!module) {
        // A declared sample length other than the data's shifts everything
        // after it, and the loader may rightly refuse what it then reads;
        // any other song the writer makes is valid.
        if (declares_other_lengths(song)) return 0;
        __builtin_trap();
    }
    mixer_use_isa(static_cast<int>(isa) <= static_cast<int>(mixer_best_isa()) ? isa : mixer_best_isa());
    music_render_start(module, rate);
    // Whole blocks until about that many ticks have run; tempo changes make it approximate.
    const int64_t frames = static_cast<int64_t>(ticks) * module->frames_per_tick;
    const int32_t block = module->play->geometry.block_frames;
    for (int64_t done = 0; done < frames && done < 100000; done += block) music_render_block(module);
    music_render_stop(module);
    music_release(module);
    return 0;
}
