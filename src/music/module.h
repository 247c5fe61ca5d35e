// The song as the player holds it in memory, and the file access the loader
// reads it through.
#pragma once
#include <cstdint>

#include "music/play_profile.h"
#include "music/xm_format.h"

struct Module;
struct PlayState;
struct ModuleText;
struct RuleSet;

// The file format a song was loaded from: each fills the same model, and
// each has its own rules to play by.
enum class SongFormat : uint8_t {
    xm = 0,
    s3m = 1,
    mod = 2,
};

struct PatternCell {
    uint8_t note;        // 0 none, 1 to kLastNote a note, or kNoteKeyOff
    uint8_t instrument;  // 0 none, 1 to kLastInstrument
    uint8_t volume;      // volume-column byte
    uint8_t effect;      // an XmEffect
    uint8_t param;
};

struct Pattern {
    int32_t row_count;
    PatternCell* cells;  // row-major: row r, channel c at r * channel_count + c
};

struct EnvelopePoint {
    uint16_t tick;
    uint16_t value;
};

// What the mixer relies on for every sample a voice plays, set up by the
// loader: with length > 0, data holds length frames and an 8-frame tail (and
// the heap's 8 zero frames before and after), 0 < loop_length and
// loop_start + loop_length <= length + 7, so the guard frame lies in the
// tail; with length 0, data is null, the loop is 0 + 0 and loop_mode is not
// a loop, so a voice stops before reading anything.
struct Sample {
    int16_t* data;  // length frames, then an 8-frame tail holding the guard frame
    uint32_t length;
    uint32_t loop_start;
    uint32_t loop_length;  // never 0 when length > 0
    uint8_t volume;
    int8_t finetune;
    uint32_t panning;
    uint8_t bits;
    uint8_t loop_mode;  // an XmLoopMode
    int8_t relative_note;
    // The S3M's frequency of its C-4 (the XM rules tune by relative_note and finetune).
    uint32_t c4speed;
};

struct Instrument {
    int32_t sample_count;
    // slot_count slots: the larger of sample_count and kInstrumentSamples
    // (the tracker profile loads instruments of more than 16 samples);
    // slots past sample_count point at empty_sample.
    Sample** samples;
    int32_t slot_count;
    uint8_t sample_map[kLastNote];
    EnvelopePoint volume_envelope[kEnvelopePoints];
    EnvelopePoint panning_envelope[kEnvelopePoints];
    uint8_t volume_point_count;
    uint8_t panning_point_count;
    uint8_t volume_sustain;
    uint8_t volume_loop_start;
    uint8_t volume_loop_end;
    uint8_t panning_sustain;
    uint8_t panning_loop_start;
    uint8_t panning_loop_end;
    uint8_t volume_envelope_flags;  // XmEnvelopeFlag bits
    uint8_t panning_envelope_flags;
    uint8_t autovib_type;
    uint8_t autovib_sweep;
    uint8_t autovib_depth;
    uint8_t autovib_rate;
    uint16_t fadeout;
};

using SampleLoadCallback = void (*)(void* buffer, int32_t byte_count, uint8_t bits, int32_t instrument_index,
                                    int32_t sample_index);

struct Module {
    Pattern* patterns;
    Instrument* instruments;
    int32_t tick_frames_left;
    int32_t frames_per_tick;
    int16_t song_length;
    int16_t restart_order;
    int16_t channel_count;
    int32_t used_pattern_count;
    int32_t pattern_count;
    int16_t instrument_count;
    uint16_t flags;  // kSongLinearFrequencyTable
    int16_t default_speed;
    int16_t default_bpm;
    uint8_t orders[256];
    // Each channel's panning at the start (0 left to 255 right), for the
    // formats whose songs set it per channel; the XM rules do not read it.
    uint8_t channel_panning[32];
    uint8_t initial_global_volume;
    int32_t global_volume;
    uint8_t global_volume_slide;
    int32_t tick;
    int32_t speed;
    int32_t bpm;
    // A tempo set on a row that takes over from the next tick (ProTracker's
    // timer); 0 for none.
    int32_t next_bpm;
    int32_t row;
    int32_t order;
    int32_t pattern_delay;
    int32_t next_row;
    int32_t next_order;
    int32_t time_ms;
    // The rules the song plays by, chosen at load: the profile, and the
    // rule set the replay calls for it.
    PlayProfile profile;
    SongFormat format;
    const RuleSet* rules;
    // Tracker profile's flow: the row the next jump lands on, kept from row
    // to row as FastTracker 2 kept it (a pattern loop leaves it behind for
    // the next pattern's start); the ticks a row's X6x add to each of its
    // repetitions (a ModPlug extension).
    int32_t break_row;
    int32_t fine_pattern_delay;
    // Tracker profile: the global volume the channel being worked out
    // takes, as it stood when the channel's turn came; a Gxx or Hxy
    // reaches the channels after its own at once, and the rest a tick later.
    int32_t turn_global_volume;
    void (*on_tick)(Module* module);
    SampleLoadCallback on_sample_load;
    // Channels, voices and the rest of what playing changes; made by
    // music_load, so every loaded song plays on its own.
    PlayState* play;
    // The names the file carries, for players and tools; playback never reads them.
    ModuleText* text;
};

// Shared by every instrument slot without a sample; never freed.
extern Sample empty_sample;

using FileOpen = void* (*)(void* name);
using FileClose = int (*)(void* handle);
using FileRead = void (*)(void* destination, int32_t count, void* handle);
using FileSeek = void (*)(void* handle, int32_t offset, uint8_t mode);
// The modes of FileSeek: where the offset counts from.
enum : uint8_t { kSeekFromStart = 0, kSeekFromCurrent = 1, kSeekFromEnd = 2 };
using FileTell = int32_t (*)(void* handle);

struct FileCallbacks {
    FileOpen open;
    FileClose close;
    FileRead read;
    FileSeek seek;
    FileTell tell;
};

void music_set_file_callbacks(FileOpen open, FileClose close, FileRead read, FileSeek seek, FileTell tell);
bool music_file_callbacks_installed();
Module* music_load(void* name, SampleLoadCallback on_sample_load, PlayProfile profile = PlayProfile::exact);
// Stops the song on the device when it plays there, then releases it.
bool music_free(Module* module);
// Releases the song and its samples; it must not be playing on the device.
bool music_release(Module* module);
