// Loading, rendering and steering a player.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "music/api/player.h"
#include "music/api/stereo_separation.h"
#include "music/block_fill.h"
#include "music/loader.h"
#include "music/mixer.h"
#include "music/play_snapshot.h"
#include "music/play_state.h"
#include "music/song_length.h"
#include "quillfen/xm.h"

namespace {
// Writes at most error_size bytes, truncating, and nothing when the caller gave no buffer; format
// takes up to two %s arguments, which default to empty.
void set_error(char* error, size_t error_size, const char* format, const char* detail = "", const char* more = "") {
    if (error && error_size > 0) std::snprintf(error, error_size, format, detail, more);
}

bool rate_accepted(unsigned rate) { return rate >= kMinOutputRate && rate <= kMaxOutputRate; }

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The fill calls this at each tick boundary; true stops the fill there, either because the pass
// limit is reached or because counting failed.
bool at_pass_limit(Module* m, void* context) {
    auto* player = static_cast<qfxm_player*>(context);
    // Thrown through the fill, it would leave the song between two ticks:
    // without memory to count the row the fill stops here, at a tick
    // boundary, and player_refill throws it once the block holds the frames
    // made before.
    try {
        return pass_count_stops(&player->passes, m);
    } catch (...) {
        player->fill_failure = std::current_exception();
        return true;
    }
}

// A fill cut short for want of memory has ended the player: the frames it
// made before still go out.
bool refill_for_render(qfxm_player* player) {
    try {
        return player_refill(player);
    } catch (...) {
        // The throw comes only after player_refill has stored the new block, so whatever frames it
        // holds are still copied out before rendering stops.
        return player->block_at < player->block_filled;
    }
}
}  // namespace

const SongLength& player_length(const qfxm_player* player) {
    // The measure runs once on first use and is kept in the mutable member, which is why a const
    // player can start it.
    if (!player->length) player->length = std::make_unique<SongLength>(music_measure_length(player->module, kLongestPassSeconds));
    return *player->length;
}

// The pass limit is left alone, so a limit set before a seek keeps applying; the running frame
// total and the seek timeline are also untouched.
void player_start_from_top(qfxm_player* player) {
    music_reset_play_state(player->module);
    player->block_filled = player->block_at = 0;
    player->passes.played_rows.clear();
    player->passes.passes_done = 0;
    player->passes.stopped_at_boundary = false;
    player->ended = false;
}

const char* api_exception_reason() noexcept {
    try {
        // Valid only inside a catch handler: the bare throw rethrows the exception being handled
        // so it can be sorted by type.
        throw;
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown failure";
    }
}

void player_stop_at_start(qfxm_player* player) noexcept {
    if (!player) return;
    // start_from_top resets play state, block and pass count but leaves frames alone and clears
    // ended, so frames and ended are set after it.
    player->timeline = SeekTimeline{};
    player_start_from_top(player);
    player->frames = 0;
    player->ended = true;
}

bool player_refill(qfxm_player* player) {
    // Unread frames are left, so nothing is filled; an ended player with an empty block reports
    // false without filling again.
    if (player->block_at < player->block_filled) return true;
    if (player->ended) return false;
    player->block_filled = music_fill_block_into(player->module, player->area.data(), player->pcm.data(), nullptr,
                                                 at_pass_limit, player);
    player->block_at = 0;
    player_apply_stereo_separation(player);
    // A block shorter than block_frames means the fill stopped early; ended keeps later calls from
    // filling again.
    if (player->block_filled < player->module->play->geometry.block_frames) player->ended = true;
    // The rethrow comes only after block_filled, block_at and the separation are set, so the
    // frames made before the failure stay ready; exchange clears the stored failure so it is
    // thrown once.
    if (player->fill_failure) std::rethrow_exception(std::exchange(player->fill_failure, nullptr));
    return player->block_filled > 0;
}

namespace {
template <typename Sample, typename Copy>
size_t render(qfxm_player* player, Sample* stereo, size_t frames, Copy copy) {
    if (!player || !stereo) return 0;
    size_t done = 0;
    while (done < frames && refill_for_render(player)) {
        // The smaller of what the caller still wants and what the block holds unread: e.g. 1000
        // wanted, 600 done, block_at 300 of 512 filled gives min(400, 212) = 212.
        const size_t n = std::min<size_t>(frames - done, static_cast<size_t>(player->block_filled - player->block_at));
        // Offsets are doubled because each frame is an interleaved left and right value.
        copy(player, stereo + 2 * done, static_cast<size_t>(player->block_at) * 2, n * 2);
        player->block_at += static_cast<int32_t>(n);
        done += n;
    }
    // frames counts what was handed out, not what was rendered into the block.
    player->frames += done;
    return done;
}
}  // namespace

extern "C" {

qfxm_player* qfxm_load(const void* data, size_t size, unsigned rate, char* error, size_t error_size) try {
    return qfxm_load_profile(data, size, rate, QFXM_PROFILE_EXACT, error, error_size);
} catch (...) {
    set_error(error, error_size, "%s", api_exception_reason());
    return nullptr;
}

qfxm_player* qfxm_load_profile(const void* data, size_t size, unsigned rate, int profile, char* error,
                               size_t error_size) try {
    set_error(error, error_size, "%s", "");
    if (!qfxm_profile_name(profile)) {
        set_error(error, error_size, "unknown profile (QFXM_PROFILE_EXACT or QFXM_PROFILE_TRACKER)");
        return nullptr;
    }
    if (!data) {
        set_error(error, error_size, "no data given");
        return nullptr;
    }
    // music_load_image takes an int32_t size, so larger inputs are refused before the cast.
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        set_error(error, error_size, "the song is larger than 2 GiB");
        return nullptr;
    }
    if (!rate_accepted(rate)) {
        set_error(error, error_size, "the rate must be 1000 to 768000 Hz");
        return nullptr;
    }
    const PlayProfile rules = profile == QFXM_PROFILE_TRACKER ? PlayProfile::tracker : PlayProfile::exact;
    Module* module = music_load_image(static_cast<const uint8_t*>(data), static_cast<int32_t>(size), rules);
    if (!module) {
        set_error(error, error_size, "%s", music_load_error());
        return nullptr;
    }
    // A failure of this nothrow new leaves the module unowned, so it is released by hand.
    auto* player = new (std::nothrow) qfxm_player;
    if (!player) {
        music_release(module);
        set_error(error, error_size, "out of memory");
        return nullptr;
    }
    player->module = module;
    // From here the player owns the module, and any throw in the allocations below goes through
    // qfxm_free, which releases both.
    std::unique_ptr<qfxm_player, void (*)(qfxm_player*)> owned(player, qfxm_free);
    player->rate = rate;
    music_set_rate(module, rate);
    // Two values per frame, interleaved stereo, for both the float and the 16-bit block.
    const auto block = static_cast<size_t>(module->play->geometry.block_frames) * 2;
    player->area.assign(block, 0.0f);
    player->pcm.assign(block, 0);
    // The mixer's scratch grows to its largest call, a block: had here, a
    // render allocates nothing but the pass count's rows.
    module->play->mix_sides.reserve(block);
    player_start_from_top(player);
    return owned.release();
} catch (...) {
    set_error(error, error_size, "%s", api_exception_reason());
    return nullptr;
}

qfxm_player* qfxm_load_file(const char* path, unsigned rate, char* error, size_t error_size) try {
    return qfxm_load_file_profile(path, rate, QFXM_PROFILE_EXACT, error, error_size);
} catch (...) {
    set_error(error, error_size, "%s", api_exception_reason());
    return nullptr;
}

qfxm_player* qfxm_load_file_profile(const char* path, unsigned rate, int profile, char* error, size_t error_size) try {
    if (!path) {
        set_error(error, error_size, "no path given");
        return nullptr;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        set_error(error, error_size, "%s: %s", path, std::strerror(errno));
        return nullptr;
    }
    std::unique_ptr<std::FILE, FileCloser> closing(file);
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got = 0;
    bool too_large = false;
    // Reads in 64 KiB chunks and stops as soon as the total passes INT32_MAX, the same limit
    // qfxm_load_profile applies.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
            too_large = true;
            break;
        }
    }
    const bool read_failed = std::ferror(file) != 0;
    closing.reset();
    if (read_failed || too_large) {
        set_error(error, error_size, "%s: %s", path, read_failed ? "read error (is it a folder?)" : "larger than 2 GiB");
        return nullptr;
    }
    qfxm_player* player = qfxm_load_profile(bytes.data(), bytes.size(), rate, profile, error, error_size);
    if (!player && error && error_size > 0) {
        // The message is copied out first because the same buffer is both read and rewritten.
        const std::string why = error;
        set_error(error, error_size, "%s: %s", path, why.c_str());
    }
    return player;
} catch (...) {
    set_error(error, error_size, "%s", api_exception_reason());
    return nullptr;
}

int qfxm_get_profile(const qfxm_player* player) try {
    if (!player) return -1;
    return profile_is_tracker(player->module->profile) ? QFXM_PROFILE_TRACKER : QFXM_PROFILE_EXACT;
} catch (...) {
    return -1;
}

const char* qfxm_profile_name(int profile) try {
    switch (profile) {
        case QFXM_PROFILE_EXACT: return "exact";
        case QFXM_PROFILE_TRACKER: return "tracker";
        default: return nullptr;
    }
} catch (...) {
    return nullptr;
}

void qfxm_free(qfxm_player* player) try {
    if (!player) return;
    music_release(player->module);
    delete player;
} catch (...) {
}

size_t qfxm_render_s16(qfxm_player* player, int16_t* stereo, size_t frames) try {
    return render(player, stereo, frames, [](qfxm_player* p, int16_t* out, size_t from, size_t count) {
        std::memcpy(out, p->pcm.data() + from, count * sizeof(int16_t));
    });
} catch (...) {
    // A throw here has interrupted the player part way, so it is put back to a stopped start and
    // reports no frames.
    player_stop_at_start(player);
    return 0;
}

size_t qfxm_render_f32(qfxm_player* player, float* stereo, size_t frames) try {
    return render(player, stereo, frames, [](qfxm_player* p, float* out, size_t from, size_t count) {
        // The mixer's scale is 16-bit; a power of two carries it to 1.0 exactly.
        for (size_t i = 0; i < count; ++i) out[i] = p->area[from + i] * (1.0f / 32768.0f);
    });
} catch (...) {
    player_stop_at_start(player);
    return 0;
}

void qfxm_float_to_s16(const float* samples, int16_t* out, size_t count) try {
    if (!samples || !out) return;
    // The mixer's conversion works on stereo pairs at the 16-bit scale; an
    // odd count gets a zero partner that is not copied out.
    constexpr size_t kValues = 8192;
    float scaled[kValues + 1];
    int16_t converted[kValues + 1];
    for (size_t done = 0; done < count;) {
        // Works in batches of at most 8192 values, e.g. 20000 values go as 8192, 8192 and 3616.
        const size_t n = std::min(count - done, kValues);
        for (size_t i = 0; i < n; ++i) scaled[i] = samples[done + i] * 32768.0f;
        scaled[n] = 0.0f;
        // (n + 1) / 2 pairs: for n = 3 that is 2 pairs reading scaled[0..3], scaled[3] being the
        // zero partner; for even n the zero slot is written but not read. The arrays hold kValues
        // + 1 entries for that partner.
        mixer_to_pcm16(converted, scaled, static_cast<int32_t>((n + 1) / 2));
        std::memcpy(out + done, converted, n * sizeof(int16_t));
        done += n;
    }
} catch (...) {
}

void qfxm_set_passes(qfxm_player* player, int passes) try {
    // Negative counts are ignored and 0 means for ever; passes_done restarts and clearing ended
    // lets a stopped player render again, while the rows recorded for the current pass are kept.
    if (!player || passes < 0) return;
    player->passes.limit = passes;
    player->passes.passes_done = 0;
    player->ended = false;
} catch (...) {
}

int qfxm_seek_order(qfxm_player* player, int order) try {
    if (!player || order < 0 || order >= player->module->song_length) return -1;
    // The reset comes first so the pass count and block start empty; then next_order and next_row
    // point the play state at the chosen order's first row.
    player_start_from_top(player);
    player->module->next_order = order;
    player->module->next_row = 0;
    return 0;
} catch (...) {
    player_stop_at_start(player);
    return -1;
}

void qfxm_mute_channel(qfxm_player* player, int channel, int muted) try {
    if (!player || channel < 0 || channel >= kChannelCount) return;
    uint32_t& mask = player->module->play->muted_channels;
    // One bit per channel, e.g. channel 3 is bit value 8; muting sets it, unmuting clears it, and
    // the other bits stay.
    const uint32_t bit = uint32_t{1} << channel;
    mask = muted ? (mask | bit) : (mask & ~bit);
} catch (...) {
}

// Programs built against version 1.1 pass a structure of exactly this
// layout, and qfxm_get_position writes all of it (the header's rule).
static_assert(sizeof(void*) != 8 || (sizeof(qfxm_position) == 40 && offsetof(qfxm_position, ended) == 36),
              "qfxm_position is fixed; a new field belongs in a new structure filled by a sized call");

void qfxm_get_position(const qfxm_player* player, qfxm_position* position) try {
    if (!position) return;
    *position = {};
    if (!player) return;
    const Module* m = player->module;
    position->order = m->order;
    // orders is read only for order 0 to 255; outside that range pattern stays 0.
    position->pattern = m->order >= 0 && m->order < 256 ? m->orders[m->order] : 0;
    position->row = m->row;
    position->tick = m->tick;
    position->speed = m->speed;
    position->tempo = m->bpm;
    position->frames = player->frames;
    position->passes = player->passes.passes_done;
    // The player counts as ended to the caller only once its last block has been handed out too,
    // not as soon as the fill stops.
    position->ended = player->ended && player->block_at >= player->block_filled;
} catch (...) {
}

}  // extern "C"
