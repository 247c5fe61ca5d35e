/* libquillfen-xm: the Quillfen XM module player as a library.
 *
 * Load a song into a player, then pull its sound out in any amounts:
 *
 *     char why[256];
 *     qfxm_player* p = qfxm_load_file("song.xm", 44100, why, sizeof why);
 *     int16_t pcm[2 * 1024];
 *     size_t got;
 *     while ((got = qfxm_render_s16(p, pcm, 1024)) > 0) fwrite(pcm, 4, got, out);
 *     qfxm_free(p);
 *
 * Threads: a player is used from one thread at a time (any thread, one
 * after another), the calls that take a const player included: some fill
 * caches of the player on their first use (the song's length, the samples'
 * peaks for levels). Separate players share nothing they change, so each
 * may run on its own thread. Every function accepts a null player (it does
 * nothing, returns 0, -1, NULL or an empty result) and refuses or ignores
 * arguments out of range; none prints, exits, throws or reads outside what
 * it was given.
 *
 * Memory: a call that cannot have the memory it needs fails as it does for
 * wrong arguments (NULL with "out of memory" as the reason, -1, 0 frames,
 * or the answer for a null player), and the player stays usable: a call
 * made again once memory is there gives the right answer, and qfxm_free
 * frees everything. A render or seek that runs out part way leaves the
 * player ended (see each), until a seek or qfxm_set_passes starts it again.
 *
 * Compatibility: a program built against an older header of the same
 * major version (the library's SONAME) runs unchanged with a newer library,
 * in source and in binary; the major version changes only when that really
 * breaks. So the structures the library fills keep one rule:
 *  - qfxm_position and qfxm_info (from 1.1) and qfxm_cell (from 1.2) stay
 *    exactly as they are: they never gain a field, because their calls take
 *    no size and write the whole of them.
 *  - Every structure added from now on is filled by a call that also takes
 *    its size, as the program knows it (sizeof). Such a structure only ever
 *    gains fields at its end, and the library writes no byte past the size
 *    it is given, and zeroes what it is given beyond the fields it knows.
 *
 * Profiles (since 1.3): the rules a player plays its song by, chosen when
 * it is loaded and kept for its life.
 *  - QFXM_PROFILE_EXACT: the player as the Quillfen presentation plays,
 *    bit for bit; what qfxm_load and qfxm_load_file give.
 *  - QFXM_PROFILE_TRACKER: the song as FastTracker 2, the tracker the XM
 *    format comes from, played it: its effect quirks, note delays, key-offs,
 *    square-root panning, tick lengths and periods; it also loads the
 *    format's older versions 1.02 and 1.03 and instruments of more than 16
 *    samples. For people who open their own songs.
 * Every call works the same in both; players of either run side by side.
 *
 * Lengths: nothing is measured at load. The first call that needs the
 * song's length (qfxm_get_info, qfxm_order_seconds) follows the song's
 * flow once, in about a millisecond; qfxm_frames_left follows it from where
 * the player is on each call. */
#ifndef QUILLFEN_XM_H
#define QUILLFEN_XM_H

#include <stddef.h>
#include <stdint.h>

#define QFXM_VERSION_MAJOR 1
#define QFXM_VERSION_MINOR 4
#define QFXM_VERSION_PATCH 0
#define QFXM_VERSION_STRING "1.4.0"
#define QFXM_VERSION_NUMBER (QFXM_VERSION_MAJOR * 10000 + QFXM_VERSION_MINOR * 100 + QFXM_VERSION_PATCH)

#if defined(_WIN32) && defined(QFXM_SHARED_BUILD)
#define QFXM_API __declspec(dllexport)
#elif defined(_WIN32) && defined(QFXM_SHARED)
#define QFXM_API __declspec(dllimport)
#elif defined(__GNUC__)
#define QFXM_API __attribute__((visibility("default")))
#else
#define QFXM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qfxm_player qfxm_player;

/* The library's own version, "MAJOR.MINOR.PATCH": compare it with
 * QFXM_VERSION_STRING to check that the library a program runs against is
 * the one it was built for. */
QFXM_API const char* qfxm_version(void);

/* Loads an XM song for output at rate Hz (1000 to 768000). NULL when the
 * song is refused or the arguments are wrong, with the reason in error
 * (when given, always terminated, cut to error_size). The data is copied;
 * the caller may free it at once. A load reads nothing but what it is given,
 * so any number may run at once, on any threads. */
QFXM_API qfxm_player* qfxm_load(const void* data, size_t size, unsigned rate, char* error, size_t error_size);
QFXM_API qfxm_player* qfxm_load_file(const char* path, unsigned rate, char* error, size_t error_size);
QFXM_API void qfxm_free(qfxm_player* player); /* NULL is fine */

#define QFXM_PROFILE_EXACT 0
#define QFXM_PROFILE_TRACKER 1
/* The same loads with a profile (see Profiles above): QFXM_PROFILE_EXACT
 * or QFXM_PROFILE_TRACKER. Any other value is refused (NULL, with the
 * reason in error). Same thread rules as qfxm_load: any number at once. */
QFXM_API qfxm_player* qfxm_load_profile(const void* data, size_t size, unsigned rate, int profile, char* error,
                                        size_t error_size);
QFXM_API qfxm_player* qfxm_load_file_profile(const char* path, unsigned rate, int profile, char* error,
                                             size_t error_size);
/* The profile the player plays by; -1 for a null player. */
QFXM_API int qfxm_get_profile(const qfxm_player* player);
/* "exact" or "tracker"; NULL for any other value. A static string. */
QFXM_API const char* qfxm_profile_name(int profile);

/* Renders up to frames stereo frames, interleaved left, right. Returns the
 * frames written: fewer than asked only when the last pass has ended (see
 * qfxm_set_passes), then 0; or when memory ran out: the player has then
 * ended where it stopped, at a tick's start, the frames before it right. */
QFXM_API size_t qfxm_render_s16(qfxm_player* player, int16_t* stereo, size_t frames);
/* The same signal before 16-bit rounding and clipping; full scale is 1.0.
 * Both calls take from one stream: mixing them never repeats or skips a frame. */
QFXM_API size_t qfxm_render_f32(qfxm_player* player, float* stereo, size_t frames);
/* Converts float samples (full scale 1.0) to 16 bits exactly as
 * qfxm_render_s16 does: rounded half to even, clipped, NaN as 0. For
 * programs that process the float signal (a fade, a mix) before writing it. */
QFXM_API void qfxm_float_to_s16(const float* samples, int16_t* out, size_t count);

/* 0: play forever (the default); N > 0: stop after N passes of the song. A
 * pass ends where the song comes back to a row it has played in the same
 * pattern-loop state; the next pass starts there (at the restart order).
 * Negative values are ignored. Counting starts again from here. */
QFXM_API void qfxm_set_passes(qfxm_player* player, int passes);
/* Moves to a time in the song, bit for bit: from here the player renders
 * exactly what a fresh player of the same song, rate, passes (as set now)
 * and muted channels renders from frame
 * round(seconds * rate) on, with every voice at the same sample position,
 * envelope, ramp and modulator, whatever this player rendered, muted or
 * sought before. Times count from the song's start (order 0), not from an
 * order chosen with qfxm_seek_order. Afterwards qfxm_get_position reports
 * frames = round(seconds * rate) and the passes completed before it, and
 * the pass count goes on from there as it would have.
 * 0, or -1 (changing nothing) for a null player, a negative or NaN time, a
 * time beyond the end of the set passes (the end itself is accepted: the
 * player has then ended), or beyond 24 hours. -1 too when memory runs out:
 * the player is then at the song's start and has ended (frames 0), until a
 * seek or qfxm_set_passes starts it again.
 * Cost: the first seek after loading simulates the song (without mixing)
 * up to the time asked for, keeping a
 * snapshot of the play state every second; later seeks start from the
 * nearest snapshot, about a millisecond on a 32-channel song. */
QFXM_API int qfxm_seek_seconds(qfxm_player* player, double seconds);
/* Where the song's first pass (unmuted, from the start) first enters an
 * order, in seconds: what a seek bar or a "next order" key seeks to. -1
 * for a null player, an order out of range or one the pass never plays. */
QFXM_API double qfxm_order_seconds(const qfxm_player* player, int order);
/* The frames the player still renders until its last pass ends, following
 * the song's flow from where it is (its position and passes): what a render that must know its length beforehand needs.
 * -1 for a null player, when no pass limit is set, or when a pass does not
 * end within an hour. */
QFXM_API int64_t qfxm_frames_left(const qfxm_player* player);
/* Starts again at that order's first row, as a fresh start would: channels
 * and voices reset, the pass count begun again. 0, or -1 when out of range. */
QFXM_API int qfxm_seek_order(qfxm_player* player, int order);
/* A muted channel (0-based) is left out of the mix from the next block the
 * player mixes on: its notes and effects play on unheard (its jumps, speed
 * and tempo changes still steer the song), so unmuting it brings it back
 * exactly as it would sound had it never been muted. A mute changes nothing
 * else: no seek or length measured depends on it. Out-of-range channels are
 * ignored. */
QFXM_API void qfxm_mute_channel(qfxm_player* player, int channel, int muted);

/* Stereo separation (since 1.4), in percent from 0 to 200: 100, the
 * default, is the song as written, and the player's sound is then bit for
 * bit what it is without this call; 0 is mono (both channels exactly
 * equal); 200 doubles the difference between them. It works on the mixed
 * signal before the 16-bit conversion, for both render calls alike: with
 * mid = (L + R) / 2 and side = (L - R) / 2 * percent / 100, in float, the
 * left channel becomes mid + side and the right mid - side. It applies from
 * the next block the player mixes on (a block is 20 ms; what is already
 * mixed is handed out as it is), and a seek renders what a fresh player
 * with the same separation renders. Thread rule: as every call that
 * changes a player, from the one thread using it at the time (a program
 * whose sound thread renders takes the lock it renders under).
 * 0, or -1 (changing nothing) for a null player or a percent outside 0 to 200. */
QFXM_API int qfxm_set_stereo_separation(qfxm_player* player, int percent);

typedef struct {
    int order, pattern, row, tick, speed, tempo;
    uint64_t frames; /* frames rendered since the player was loaded; after
                        qfxm_seek_seconds, its target frame plus those rendered since */
    int passes;      /* passes completed */
    int ended;       /* 1 once the last pass has ended */
} qfxm_position; /* fixed: never gains a field (see Compatibility above) */
/* Where the song is after the frames rendered so far. */
QFXM_API void qfxm_get_position(const qfxm_player* player, qfxm_position* position);

typedef struct {
    const char* name;    /* the song's title, "" when none */
    const char* tracker; /* the tracker that saved it */
    int channels, orders, patterns, instruments, linear_table, speed, tempo;
    double seconds; /* one pass */
    unsigned rate;
    int samples;
    int restart;  /* the order a song goes on from after its last */
    int endless;  /* 1: it never comes back to a played row; seconds is the hour followed */
} qfxm_info; /* fixed: never gains a field (see Compatibility above) */
/* Strings stay valid until the player is freed. When memory runs out (the
 * first call measures the song), the answer for a null player: rate 0. */
QFXM_API void qfxm_get_info(const qfxm_player* player, qfxm_info* info);
/* The song's file format: "XM", "S3M", or "MOD" with the kind its
 * signature names, such as "MOD (M.K.)" ("MOD (15 samples)" for the old
 * kind without one); NULL for a null player. Valid until the player is
 * freed. */
QFXM_API const char* qfxm_format_name(const qfxm_player* player);
/* Names as the file keeps them (trackers keep their messages there),
 * printable ASCII; instruments are 1-based, samples 0-based; "" when none. */
QFXM_API const char* qfxm_instrument_name(const qfxm_player* player, int instrument);
QFXM_API const char* qfxm_sample_name(const qfxm_player* player, int instrument, int sample);
QFXM_API int qfxm_sample_count(const qfxm_player* player, int instrument);

/* A tracker view. Patterns are numbered as in the file, 0 to patterns - 1
 * (qfxm_info), and a row holds one cell per channel of the song. */
typedef struct {
    uint8_t note;       /* 0 none, 1..96 C-0..B-7, 97 key off */
    uint8_t instrument; /* 0 none, 1..128 */
    uint8_t volume;     /* the volume column byte as stored (0x10..0x50 a volume, higher an effect) */
    uint8_t effect;     /* 0..35: 0-9 and A-Z as trackers show it; a stored byte beyond,
                           which plays nothing, shows as 0 with param 0 */
    uint8_t param;
} qfxm_cell; /* fixed: never gains a field (see Compatibility above) */
/* The rows of a pattern; -1 for a null player or a pattern out of range. */
QFXM_API int qfxm_pattern_rows(const qfxm_player* player, int pattern);
/* Copies a row's cells into cells: the song's channels, at most count. The
 * cells written, or -1 for a null player or cells, a negative count, or a
 * pattern or row out of range. */
QFXM_API int qfxm_get_row(const qfxm_player* player, int pattern, int row, qfxm_cell* cells, int count);

typedef struct {
    int active;     /* 1 while the channel's note sounds (its sample has not ended) */
    int note;       /* the note it plays, 1..96 as in qfxm_cell; 0 when not active */
    int instrument; /* 1..128; 0 when not active */
    int volume;     /* the channel's volume, 0..64, as its cells and effects set it */
    int panning;    /* 0 left .. 255 right, as its cells and effects set it; slides
                       past either end show as that end, as the channel sounds */
    float level;    /* 0..1, how loud the channel sounds now, for meters: its voices'
                       gains (ramps included) times the sample's peak about where they play */
} qfxm_channel;
/* The song's channels as they are after the frames rendered so far: at
 * most count of them, at a stride of struct_size (pass sizeof(qfxm_channel)),
 * each written as min(struct_size, sizeof(qfxm_channel)) bytes and zeroed
 * beyond that up to struct_size. The channels written, or -1 for a null
 * player or channels, a negative count or a struct_size of 0. Levels are
 * worked out by this call from the voices as they stand; rendering does no
 * work for them. */
QFXM_API int qfxm_get_channels(const qfxm_player* player, qfxm_channel* channels, int count, size_t struct_size);

/* The mixer's instruction-set path in use: "avx512", "avx2" or "portable"
 * natively, "wasm-simd128" in the browser build (WebAssembly SIMD, in place
 * of "portable"). Natively the environment variable QUILLFEN_MIXER may ask
 * for one no better than the processor has. */
QFXM_API const char* qfxm_mixer_path(void);

#ifdef __cplusplus
}
#endif

#endif
