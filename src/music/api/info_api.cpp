// What a player tells about its song and about the library.
#include <cstddef>

#include "music/api/player.h"
#include "music/mixer.h"
#include "music/module_text.h"
#include "quillfen/xm.h"

namespace {
// The sum of every instrument's sample_count; 0 for a song with no instruments.
int sample_total(const Module* m) {
    int total = 0;
    for (int32_t i = 0; i < m->instrument_count; ++i) total += m->instruments[i].sample_count;
    return total;
}

// Instruments are numbered from 1 to instrument_count at this API, so callers index with
// instrument - 1.
bool valid_instrument(const qfxm_player* player, int instrument) {
    return player && instrument >= 1 && instrument <= player->module->instrument_count;
}
}  // namespace

extern "C" {

const char* qfxm_version(void) try {
    return QF_VERSION;
} catch (...) {
    return "";
}

// Programs built against version 1.1 pass a structure of exactly this
// layout, and qfxm_get_info writes all of it (the header's rule).
static_assert(sizeof(void*) != 8 || (sizeof(qfxm_info) == 72 && offsetof(qfxm_info, endless) == 68),
              "qfxm_info is fixed; a new field belongs in a new structure filled by a sized call");

void qfxm_get_info(const qfxm_player* player, qfxm_info* info) try {
    if (!info) return;
    *info = {};
    info->name = info->tracker = "";
    if (!player) return;
    const Module* m = player->module;
    info->name = m->text->name.c_str();
    info->tracker = m->text->tracker.c_str();
    info->channels = m->channel_count;
    info->orders = m->song_length;
    info->patterns = m->pattern_count;
    info->instruments = m->instrument_count;
    // linear_table gets the masked flag bit, which is nonzero but not necessarily 1 when the table
    // is linear.
    info->linear_table = m->flags & kSongLinearFrequencyTable;
    info->speed = m->default_speed;
    info->tempo = m->default_bpm;
    const SongLength& length = player_length(player);
    // Seconds of one pass at the player's rate, e.g. 441000 frames at 44100 Hz give 10.0; when
    // endless is set this is the hour the measure stopped at.
    info->seconds = static_cast<double>(length.frames) / player->rate;
    info->rate = player->rate;
    info->samples = sample_total(m);
    info->restart = m->restart_order;
    info->endless = length.capped ? 1 : 0;
} catch (...) {
    qfxm_get_info(nullptr, info);  // rate 0 tells the caller
}

const char* qfxm_format_name(const qfxm_player* player) try {
    if (!player) return nullptr;
    const Module* m = player->module;
    switch (m->format) {
        case SongFormat::xm: return "XM";
        case SongFormat::s3m: return "S3M";
        // MOD songs report the format text stored with the song; the other two formats have fixed
        // names.
        case SongFormat::mod: return m->text->format.c_str();
    }
    return nullptr;
} catch (...) {
    return nullptr;
}

const char* qfxm_instrument_name(const qfxm_player* player, int instrument) try {
    if (!valid_instrument(player, instrument)) return "";
    return player->module->text->instruments[static_cast<size_t>(instrument - 1)].c_str();
} catch (...) {
    return "";
}

int qfxm_sample_count(const qfxm_player* player, int instrument) try {
    if (!valid_instrument(player, instrument)) return 0;
    return player->module->instruments[instrument - 1].sample_count;
} catch (...) {
    return 0;
}

const char* qfxm_sample_name(const qfxm_player* player, int instrument, int sample) try {
    // An invalid player or instrument makes qfxm_sample_count return 0, so this one range test
    // also covers those cases before any indexing.
    if (sample < 0 || sample >= qfxm_sample_count(player, instrument)) return "";
    return player->module->text->samples[static_cast<size_t>(instrument - 1)][static_cast<size_t>(sample)].c_str();
} catch (...) {
    return "";
}

const char* qfxm_mixer_path(void) try {
    return mixer_isa_name(mixer_active_isa());
} catch (...) {
    return "";
}

}  // extern "C"
