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
 * after another). Separate players share nothing they change, so each may
 * run on its own thread. Every function accepts a null player (it does
 * nothing, returns 0, -1, NULL or an empty result) and refuses or ignores
 * arguments out of range; none prints, exits or reads outside what it was
 * given.
 *
 * Compatibility: a program built against an older header of the same
 * major version (the library's SONAME) runs unchanged with a newer library,
 * in source and in binary; the major version changes only when that really
 * breaks. So the structures the library fills keep one rule:
 *  - qfxm_position and qfxm_info stay exactly as they are: they never gain
 *    a field, because their calls take no size and write the whole of them.
 *  - Every structure added from now on is filled by a call that also takes
 *    its size, as the program knows it (sizeof). Such a structure only ever
 *    gains fields at its end, and the library writes no byte past the size
 *    it is given, and zeroes what it is given beyond the fields it knows. */
#ifndef QUILLFEN_XM_H
#define QUILLFEN_XM_H

#include <stddef.h>
#include <stdint.h>

#define QFXM_VERSION_MAJOR 1
#define QFXM_VERSION_MINOR 1
#define QFXM_VERSION_PATCH 0
#define QFXM_VERSION_STRING "1.1.0"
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

/* Renders up to frames stereo frames, interleaved left, right. Returns the
 * frames written: fewer than asked only when the last pass has ended (see
 * qfxm_set_passes), then 0. */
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
/* Starts again at that order's first row, as a fresh start would: channels
 * and voices reset, the pass count begun again. 0, or -1 when out of range. */
QFXM_API int qfxm_seek_order(qfxm_player* player, int order);
/* A muted channel (0-based) plays as if its cells were empty: no notes and
 * none of its effects, from the next row on. Out-of-range channels are ignored. */
QFXM_API void qfxm_mute_channel(qfxm_player* player, int channel, int muted);

typedef struct {
    int order, pattern, row, tick, speed, tempo;
    uint64_t frames; /* frames rendered by this player since it was loaded */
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
/* Strings stay valid until the player is freed. */
QFXM_API void qfxm_get_info(const qfxm_player* player, qfxm_info* info);
/* Names as the file keeps them (trackers keep their messages there),
 * printable ASCII; instruments are 1-based, samples 0-based; "" when none. */
QFXM_API const char* qfxm_instrument_name(const qfxm_player* player, int instrument);
QFXM_API const char* qfxm_sample_name(const qfxm_player* player, int instrument, int sample);
QFXM_API int qfxm_sample_count(const qfxm_player* player, int instrument);

/* The mixer's instruction-set path in use: "avx512", "avx2" or "portable".
 * The environment variable QUILLFEN_MIXER may ask for one no better than
 * the processor has. */
QFXM_API const char* qfxm_mixer_path(void);

#ifdef __cplusplus
}
#endif

#endif
