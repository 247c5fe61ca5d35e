// What a tracker view reads from a player: the patterns' cells, the
// channels as they sound now, and where the orders begin. Nothing here is
// computed while mixing: levels come from the voices' gains and the sample
// data around their positions, at the moment they are asked for.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "music/api/player.h"
#include "music/play_state.h"
#include "quillfen/xm.h"

namespace {
constexpr uint8_t kKeyOffNote = 255;   // as the loader keeps it
constexpr uint8_t kViewKeyOff = 97;    // as the file and the view show it
constexpr double kGainSteps = 65280.0;  // a voice's level: 1/256 steps of gains up to 255
constexpr int32_t kMeterFrames = 4096;  // the widest stretch of a sample a level looks at
constexpr int32_t kMeterReads = 128;    // the most frames it reads there, evenly spread

const Pattern* pattern_at(const qfxm_player* player, int pattern) {
    if (!player || pattern < 0 || pattern >= player->module->pattern_count) return nullptr;
    return &player->module->patterns[pattern];
}

uint8_t view_note(uint8_t note) {
    if (note == kKeyOffNote) return kViewKeyOff;
    return note <= 96 ? note : 0;
}

// The loudest frame of the sample about where the voice plays: the stretch
// of it the next hundredth of a second or so reads, both ways.
int32_t sample_peak_near(const Voice& v, unsigned rate) {
    const Sample* s = v.sample;
    if (!s || !s->data || s->length == 0) return 0;
    const int64_t reach = std::clamp<int64_t>(static_cast<int64_t>((v.step >> 16) * (rate / 100) >> 16), 1, kMeterFrames);
    const int64_t at = static_cast<int64_t>(v.position >> 32);
    const int64_t first = std::clamp<int64_t>(at - reach / 2, 0, s->length - 1);
    const int64_t last = std::clamp<int64_t>(at + reach / 2, first, s->length - 1);
    const int64_t stride = (last - first) / kMeterReads + 1;
    int32_t peak = 0;
    for (int64_t i = first; i <= last; i += stride) peak = std::max(peak, std::abs(static_cast<int32_t>(s->data[i])));
    return peak;
}

float voice_level(const Voice& v, unsigned rate) {
    if (!v.sample) return 0.0f;
    // While a ramp runs the level is where it has got to; settled, the gain.
    const int32_t left = v.ramp_remaining ? v.level_left : v.gain_left * 256;
    const int32_t right = v.ramp_remaining ? v.level_right : v.gain_right * 256;
    const double gain = std::max(left, right) / kGainSteps;
    return static_cast<float>(std::min(1.0, gain * sample_peak_near(v, rate) / 32768.0));
}

qfxm_channel channel_view(const qfxm_player* player, int index) {
    const PlayState* play = player->module->play;
    const Channel& c = play->channels[index];
    qfxm_channel view{};
    // A channel's notes play on its own voice in either bank; the other may
    // still be fading out.
    view.level = std::max(voice_level(play->voices[index], player->rate),
                          voice_level(play->voices[index + kChannelCount], player->rate));
    view.active = c.voice && c.voice->sample ? 1 : 0;
    view.note = view.active ? c.latched_note + 1 : 0;
    view.instrument = view.active ? c.latched_instrument + 1 : 0;
    view.volume = c.volume;
    view.panning = c.panning;
    return view;
}
}  // namespace

extern "C" {

int qfxm_pattern_rows(const qfxm_player* player, int pattern) {
    const Pattern* p = pattern_at(player, pattern);
    return p ? p->row_count : -1;
}

int qfxm_get_row(const qfxm_player* player, int pattern, int row, qfxm_cell* cells, int count) {
    const Pattern* p = pattern_at(player, pattern);
    if (!p || row < 0 || row >= p->row_count || !cells || count < 0) return -1;
    const int channels = std::min<int>(player->module->channel_count, count);
    const PatternCell* from = p->cells + static_cast<size_t>(row) * static_cast<size_t>(player->module->channel_count);
    for (int c = 0; c < channels; ++c) {
        cells[c] = {view_note(from[c].note), from[c].instrument, from[c].volume, from[c].effect, from[c].param};
    }
    return channels;
}

int qfxm_get_channels(const qfxm_player* player, qfxm_channel* channels, int count, size_t struct_size) {
    if (!player || !channels || count < 0 || struct_size == 0) return -1;
    const int written = std::min<int>({player->module->channel_count, count, kChannelCount});
    const size_t bytes = std::min(struct_size, sizeof(qfxm_channel));
    auto* out = reinterpret_cast<unsigned char*>(channels);
    for (int i = 0; i < written; ++i) {
        const qfxm_channel view = channel_view(player, i);
        unsigned char* at = out + static_cast<size_t>(i) * struct_size;
        std::memcpy(at, &view, bytes);
        std::memset(at + bytes, 0, struct_size - bytes);
    }
    return written;
}

double qfxm_order_seconds(const qfxm_player* player, int order) {
    if (!player || order < 0 || order >= player->module->song_length) return -1;
    const int64_t frame = player_length(player).order_frames[static_cast<size_t>(order)];
    return frame < 0 ? -1 : static_cast<double>(frame) / player->rate;
}

}  // extern "C"
