// What a tracker view reads from a player: the patterns' cells, the
// channels as they sound now, and where the orders begin. Nothing here is
// computed while mixing: levels come from the voices' gains and the sample
// data around their positions, at the moment they are asked for.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "music/api/player.h"
#include "music/play_state.h"
#include "music/xm_format.h"
#include "quillfen/xm.h"

namespace {
constexpr uint8_t kKeyOffNote = 255;   // as the loader keeps it
constexpr uint8_t kViewKeyOff = 97;    // as the file and the view show it
constexpr uint8_t kLastViewEffect = 35;  // Z, the last a tracker shows
constexpr double kGainSteps = 65280.0;  // a voice's level: 1/256 steps of gains up to 255
constexpr int32_t kMeterFrames = 4096;  // the widest stretch of a sample a level looks at

const Pattern* pattern_at(const qfxm_player* player, int pattern) {
    if (!player || pattern < 0 || pattern >= player->module->pattern_count) return nullptr;
    return &player->module->patterns[pattern];
}

uint8_t view_note(uint8_t note) {
    if (note == kKeyOffNote) return kViewKeyOff;
    return note <= 96 ? note : 0;
}

// A stored effect byte beyond Z plays nothing: shown as no effect.
qfxm_cell view_cell(const PatternCell& cell) {
    if (cell.effect > kLastViewEffect) return {view_note(cell.note), cell.instrument, cell.volume, 0, 0};
    return {view_note(cell.note), cell.instrument, cell.volume, cell.effect, cell.param};
}

// The loudest frame of each stretch of a sample, made once per song: a
// level then looks at a few numbers instead of the sample's frames.
void find_sample_peaks(const qfxm_player* player) {
    const Module* m = player->module;
    for (int32_t i = 0; i < m->instrument_count; ++i) {
        const Instrument& instrument = m->instruments[i];
        for (int32_t j = 0; j < instrument.sample_count; ++j) {
            const Sample* s = instrument.samples[j];
            if (!s || !s->data || player->sample_peaks.count(s)) continue;
            std::vector<uint16_t>& peaks = player->sample_peaks[s];
            peaks.assign((s->length + kPeakStretch - 1) / kPeakStretch, 0);
            for (uint32_t k = 0; k < s->length; ++k) {
                uint16_t& peak = peaks[k / kPeakStretch];
                peak = std::max<uint16_t>(peak, static_cast<uint16_t>(std::abs(static_cast<int32_t>(s->data[k]))));
            }
        }
    }
}

// The loudest frame of the sample about where the voice plays: the stretch
// of it the next hundredth of a second or so reads, both ways.
int32_t sample_peak_near(const qfxm_player* player, const Voice& v) {
    const Sample* s = v.sample;
    if (!s || !s->data || s->length == 0) return 0;
    const auto found = player->sample_peaks.find(s);
    if (found == player->sample_peaks.end()) return 0;
    const int64_t reach = std::clamp<int64_t>(static_cast<int64_t>((v.step >> 16) * (player->rate / 100) >> 16), 1,
                                              kMeterFrames);
    const int64_t at = static_cast<int64_t>(v.position >> 32);
    const int64_t first = std::clamp<int64_t>(at - reach / 2, 0, s->length - 1) / kPeakStretch;
    const int64_t last = std::clamp<int64_t>(at + reach / 2, 0, s->length - 1) / kPeakStretch;
    int32_t peak = 0;
    for (int64_t i = first; i <= last; ++i) peak = std::max<int32_t>(peak, found->second[static_cast<size_t>(i)]);
    return peak;
}

float voice_level(const qfxm_player* player, const Voice& v) {
    if (!v.sample) return 0.0f;
    // While a ramp runs the level is where it has got to; settled, the gain.
    const int32_t left = v.ramp_remaining ? v.level_left : v.gain_left * 256;
    const int32_t right = v.ramp_remaining ? v.level_right : v.gain_right * 256;
    const double gain = std::max(left, right) / kGainSteps;
    if (gain == 0) return 0.0f;
    return static_cast<float>(std::min(1.0, gain * sample_peak_near(player, v) / 32768.0));
}

qfxm_channel channel_view(const qfxm_player* player, int index) {
    const PlayState* play = player->module->play;
    const Channel& c = play->channels[index];
    qfxm_channel view{};
    // A channel's notes play on its own voice in either bank; the other may
    // still be fading out. A muted channel plays on but is not heard.
    const bool heard = !(play->muted_channels >> index & 1u);
    view.level = heard ? std::max(voice_level(player, play->voices[index]),
                                  voice_level(player, play->voices[index + kChannelCount]))
                       : 0.0f;
    view.active = c.voice && c.voice->sample ? 1 : 0;
    view.note = view.active ? c.latched_note + 1 : 0;
    view.instrument = view.active ? c.latched_instrument + 1 : 0;
    view.volume = c.volume;
    // Volume-column slides may take the channel's panning past the ends; its
    // voice plays it clamped, as reported.
    view.panning = std::clamp(c.panning, 0, 255);
    return view;
}
}  // namespace

extern "C" {

// Programs built against version 1.2 pass cells of exactly this layout, and
// qfxm_get_row writes them whole (the header's rule, as for qfxm_info).
static_assert(sizeof(qfxm_cell) == 5 && offsetof(qfxm_cell, effect) == 3 && offsetof(qfxm_cell, param) == 4,
              "qfxm_cell is fixed; a new field belongs in a new structure filled by a sized call");

int qfxm_pattern_rows(const qfxm_player* player, int pattern) try {
    const Pattern* p = pattern_at(player, pattern);
    return p ? p->row_count : -1;
} catch (...) {
    return -1;
}

int qfxm_get_row(const qfxm_player* player, int pattern, int row, qfxm_cell* cells, int count) try {
    const Pattern* p = pattern_at(player, pattern);
    if (!p || row < 0 || row >= p->row_count || !cells || count < 0) return -1;
    const int channels = std::min<int>(player->module->channel_count, count);
    const PatternCell* from = p->cells + static_cast<size_t>(row) * static_cast<size_t>(player->module->channel_count);
    for (int c = 0; c < channels; ++c) cells[c] = view_cell(from[c]);
    return channels;
} catch (...) {
    return -1;
}

int qfxm_get_channels(const qfxm_player* player, qfxm_channel* channels, int count, size_t struct_size) try {
    if (!player || !channels || count < 0 || struct_size == 0) return -1;
    const int written = std::min<int>({player->module->channel_count, count, kChannelCount});
    const size_t bytes = std::min(struct_size, sizeof(qfxm_channel));
    if (player->sample_peaks.empty()) find_sample_peaks(player);
    auto* out = reinterpret_cast<unsigned char*>(channels);
    for (int i = 0; i < written; ++i) {
        const qfxm_channel view = channel_view(player, i);
        unsigned char* at = out + static_cast<size_t>(i) * struct_size;
        std::memcpy(at, &view, bytes);
        std::memset(at + bytes, 0, struct_size - bytes);
    }
    return written;
} catch (...) {
    // Peaks found for some samples only would show the others silent.
    if (player) player->sample_peaks.clear();
    return -1;
}

double qfxm_order_seconds(const qfxm_player* player, int order) try {
    if (!player || order < 0 || order >= player->module->song_length) return -1;
    const int64_t frame = player_length(player).order_frames[static_cast<size_t>(order)];
    return frame < 0 ? -1 : static_cast<double>(frame) / player->rate;
} catch (...) {
    return -1;
}

}  // extern "C"
