// Loading a song on the page: the bytes the page read from a file (they
// never leave the page), or the song built into it, in a profile. A song
// that does not load leaves the one before it playing, and the loader's
// reason for the page. The bytes of the song playing are kept so that the
// page can play it again in the other profile.
#include "player_song.h"

#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../quillfen-xm/play_view.h"
#include "player_audio.h"

extern const uint8_t song_data[];
extern const int32_t song_size;

namespace {
qfxm_player* current = nullptr;
std::vector<uint8_t> current_bytes;  // empty while the built-in song plays
char refusal[256] = "";
int stereo_percent = 100;
std::string info_text;
std::string pattern_text;
std::string probe_text;

void append_text(std::string* out, const char* text) {
    out->push_back('"');
    for (const char* c = text ? text : ""; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\') {
            out->push_back('\\');
            out->push_back(*c);
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out->append(escaped);
        } else {
            out->push_back(*c);
        }
    }
    out->push_back('"');
}

void append_field(std::string* out, const char* name, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "\"%s\":%.17g,", name, value);
    out->append(text);
}

qfxm_player* load_bytes(const void* data, size_t size, int profile) {
    return qfxm_load_profile(data, size, kPlayerRate, profile, refusal, sizeof refusal);
}

int take(qfxm_player* loaded) {
    if (!loaded) return 0;
    player_audio_stop();
    qfxm_free(current);
    current = loaded;
    qfxm_set_passes(current, 1);
    if (stereo_percent != 100) qfxm_set_stereo_separation(current, stereo_percent);
    refusal[0] = '\0';
    return 1;
}
}  // namespace

qfxm_player* player_song() { return current; }

void player_song_set_stereo(int percent) {
    stereo_percent = percent;
    qfxm_set_stereo_separation(current, percent);
}

extern "C" {
// 1 when the song loaded in the profile and replaced the one before; 0 with
// the reason in qfw_refusal.
EMSCRIPTEN_KEEPALIVE int qfw_load(const void* data, unsigned size, int profile) {
    if (!take(load_bytes(data, size, profile))) return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    current_bytes.assign(bytes, bytes + size);
    return 1;
}

EMSCRIPTEN_KEEPALIVE int qfw_load_embedded(int profile) {
    if (!take(load_bytes(song_data, static_cast<size_t>(song_size), profile))) return 0;
    current_bytes.clear();
    return 1;
}

// The song playing, loaded again in another profile: from its start, with
// no channel muted.
EMSCRIPTEN_KEEPALIVE int qfw_reload(int profile) {
    if (!current) return 0;
    if (current_bytes.empty()) return qfw_load_embedded(profile);
    return take(load_bytes(current_bytes.data(), current_bytes.size(), profile));
}

EMSCRIPTEN_KEEPALIVE const char* qfw_refusal() { return refusal; }

// No song: the device stopped and the player freed (the last song left the queue).
EMSCRIPTEN_KEEPALIVE void qfw_unload() {
    player_audio_stop();
    qfxm_free(current);
    current = nullptr;
    current_bytes.clear();
}

// What the queue shows of a file before it plays, as JSON: its title,
// tracker and length in the profile, or the loader's reason
// ({"refusal":"..."}). Loaded into a player of its own and freed at once:
// the song playing is left alone.
EMSCRIPTEN_KEEPALIVE const char* qfw_probe_json(const void* data, unsigned size, int profile) {
    char why[256] = "";
    qfxm_player* probe = qfxm_load_profile(data, size, kPlayerRate, profile, why, sizeof why);
    std::string& out = probe_text;
    if (!probe) {
        out = "{\"refusal\":";
        append_text(&out, why);
        out += "}";
        return out.c_str();
    }
    qfxm_info info{};
    qfxm_get_info(probe, &info);
    out = "{\"title\":";
    append_text(&out, info.name);
    out += ",\"tracker\":";
    append_text(&out, info.tracker);
    out += ",";
    append_field(&out, "channels", info.channels);
    append_field(&out, "endless", info.endless);
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "\"seconds\":%.17g}", info.seconds);
    out += seconds;
    qfxm_free(probe);
    return out.c_str();
}

// A pattern's rows for the tracker view, as JSON: one array per row of its
// cells as quillfen-xm play shows them ("C-4 01 40 A0F").
EMSCRIPTEN_KEEPALIVE const char* qfw_pattern_json(int pattern) {
    qfxm_info info{};
    qfxm_get_info(current, &info);
    std::vector<qfxm_cell> cells(static_cast<size_t>(info.channels > 0 ? info.channels : 1));
    const int rows = qfxm_pattern_rows(current, pattern);
    std::string& out = pattern_text;
    out = "{\"rows\":[";
    for (int row = 0; row < rows; ++row) {
        const int count = qfxm_get_row(current, pattern, row, cells.data(), static_cast<int>(cells.size()));
        out += row ? ",[" : "[";
        for (int c = 0; c < count; ++c) {
            const qfxm_cell& cell = cells[static_cast<size_t>(c)];
            char instrument[4] = "..";
            if (cell.instrument) std::snprintf(instrument, sizeof instrument, "%02X", cell.instrument);
            if (c) out += ",";
            append_text(&out, (play_view_note(cell.note) + " " + instrument + " " + play_view_volume(cell.volume) + " " +
                               play_view_effect(cell.effect, cell.param))
                                  .c_str());
        }
        out += "]";
    }
    out += "]}";
    return out.c_str();
}

// The song's description as JSON: title, tracker, counts, one pass's
// length, and instrument and sample names (where trackers keep messages).
EMSCRIPTEN_KEEPALIVE const char* qfw_info_json() {
    qfxm_info info{};
    qfxm_get_info(current, &info);
    std::string& out = info_text;
    out = "{\"title\":";
    append_text(&out, info.name);
    out += ",\"tracker\":";
    append_text(&out, info.tracker);
    out += ",\"profile\":";
    append_text(&out, qfxm_profile_name(qfxm_get_profile(current)));
    out += ",";
    append_field(&out, "channels", info.channels);
    append_field(&out, "orders", info.orders);
    append_field(&out, "patterns", info.patterns);
    append_field(&out, "seconds", info.seconds);
    append_field(&out, "rate", info.rate);
    append_field(&out, "endless", info.endless);
    out += "\"instruments\":[";
    for (int instrument = 1; instrument <= info.instruments; ++instrument) {
        if (instrument > 1) out += ",";
        out += "{\"name\":";
        append_text(&out, qfxm_instrument_name(current, instrument));
        out += ",\"samples\":[";
        for (int sample = 0; sample < qfxm_sample_count(current, instrument); ++sample) {
            if (sample > 0) out += ",";
            append_text(&out, qfxm_sample_name(current, instrument, sample));
        }
        out += "]}";
    }
    out += "]}";
    return out.c_str();
}
}
