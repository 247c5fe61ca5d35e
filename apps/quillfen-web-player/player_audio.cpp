#include "player_audio.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/waveout.h"
#include "platform/web/web_waveout.h"
#include "player_song.h"

namespace {
// The ring of the presentation's device path: 100 blocks of 20 ms (rounded
// up to whole groups of four frames), about two seconds.
constexpr int kBlocks = 100;
constexpr int kBlockFrames = (kPlayerRate * 20 / 1000 + 3) & ~3;
constexpr int kRingFrames = kBlocks * kBlockFrames;

constexpr int kMostChannels = 32;

// Where the song was when a block began, and how loud each channel was:
// what the view shows while the device plays that block.
struct BlockView {
    qfxm_position position;
    float levels[kMostChannels];
};

struct PlayerAudio {
    HWAVEOUT device = nullptr;
    WAVEHDR header{};
    std::vector<int16_t> ring = std::vector<int16_t>(2 * kRingFrames);
    BlockView views[kBlocks]{};
    int write_block = 0;
    uint64_t heard_frames = 0;  // the device's position when last asked, in frames
    bool started = false;
    bool paused = false;
    uint64_t end_frame = 0;  // the song's frame after its last, once rendered; 0 before
};

PlayerAudio audio;
std::string view_text;

bool device_open() {
    if (audio.device) return true;
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, kPlayerRate, kPlayerRate * 4, 4, 16, 0};
    return waveOutOpen(&audio.device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR;
}

void fill_block(int block) {
    qfxm_player* player = player_song();
    int16_t* pcm = audio.ring.data() + static_cast<size_t>(block) * kBlockFrames * 2;
    BlockView& view = audio.views[block];
    qfxm_get_position(player, &view.position);
    qfxm_channel channels[kMostChannels];
    const int count = qfxm_get_channels(player, channels, kMostChannels, sizeof(qfxm_channel));
    for (int c = 0; c < kMostChannels; ++c) view.levels[c] = c < count ? channels[c].level : 0.0f;
    const size_t got = qfxm_render_s16(player, pcm, kBlockFrames);
    // Past the song's end the voices keep their last state; the meters fall to nothing.
    if (got == 0) std::fill(std::begin(view.levels), std::end(view.levels), 0.0f);
    if (got < static_cast<size_t>(kBlockFrames)) {
        std::memset(pcm + got * 2, 0, (kBlockFrames - got) * 4);
        if (audio.end_frame == 0) audio.end_frame = view.position.frames + got;
    }
}

// From the song's current place: the whole ring filled, then played from its start.
void start_ring() {
    waveOutReset(audio.device);
    audio.end_frame = 0;
    for (int block = 0; block < kBlocks; ++block) fill_block(block);
    audio.write_block = 0;
    audio.heard_frames = 0;
    audio.header = {};
    audio.header.lpData = reinterpret_cast<char*>(audio.ring.data());
    audio.header.dwBufferLength = kRingFrames * 4;
    audio.header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    audio.header.dwLoops = 0xFFFFFFFFu;
    waveOutPrepareHeader(audio.device, &audio.header, sizeof audio.header);
    waveOutWrite(audio.device, &audio.header, sizeof audio.header);
    audio.started = true;
}

// Every block the device has finished is filled again, one ring ahead.
void refill_behind_device() {
    MMTIME time{TIME_BYTES, {0}};
    if (waveOutGetPosition(audio.device, &time, sizeof time) != MMSYSERR_NOERROR) return;
    audio.heard_frames = time.u.cb / 4;
    const int playing = static_cast<int>(audio.heard_frames % kRingFrames / kBlockFrames);
    while (audio.write_block != playing) {
        fill_block(audio.write_block);
        audio.write_block = (audio.write_block + 1) % kBlocks;
    }
    web_waveout_flush();
}

const BlockView& heard_view() { return audio.views[audio.heard_frames % kRingFrames / kBlockFrames]; }

// The song's frame being heard: seeks set the frames counted to the song's time.
uint64_t heard_song_frame() { return heard_view().position.frames + audio.heard_frames % kBlockFrames; }

bool heard_end() { return audio.end_frame != 0 && heard_song_frame() >= audio.end_frame; }

// The sound from a time in the song on, at once: the ring filled anew from there.
int seek_heard(double seconds) {
    if (qfxm_seek_seconds(player_song(), seconds) != 0) return 0;
    start_ring();
    return 1;
}
}  // namespace

void player_audio_stop() {
    if (audio.device) waveOutReset(audio.device);
    audio.started = false;
    audio.end_frame = 0;
}

extern "C" {
// Starts the loaded song from where it stands, or readies it paused there;
// 0 when no sound device opens.
EMSCRIPTEN_KEEPALIVE int qfw_play(int paused) {
    if (!player_song() || !device_open()) return 0;
    audio.paused = paused != 0;
    web_waveout_pause(audio.paused);
    start_ring();
    return 1;
}

EMSCRIPTEN_KEEPALIVE void qfw_pause(int paused) {
    audio.paused = paused != 0;
    web_waveout_pause(audio.paused);
}

// Called from a timer and each frame: keeps the device a ring ahead.
EMSCRIPTEN_KEEPALIVE void qfw_poll() {
    if (audio.started && !audio.paused) refill_behind_device();
}

// To a time in the song, bit for bit as a fresh player renders it from there.
EMSCRIPTEN_KEEPALIVE int qfw_seek_seconds(double seconds) {
    if (!player_song() || !audio.started) return 0;
    return seek_heard(seconds);
}

// One order back or on from the one heard, to where the song first enters it.
EMSCRIPTEN_KEEPALIVE int qfw_step_order(int by) {
    if (!player_song() || !audio.started) return 0;
    const double seconds = qfxm_order_seconds(player_song(), heard_view().position.order + by);
    return seconds < 0 ? 0 : seek_heard(seconds);
}

// A channel muted or back, heard at once: the song from the moment heard on,
// as it sounds with the channel muted from its start.
EMSCRIPTEN_KEEPALIVE void qfw_mute(int channel, int muted) {
    qfxm_mute_channel(player_song(), channel, muted);
    if (audio.started) seek_heard(static_cast<double>(heard_song_frame()) / kPlayerRate);
}

// A stereo separation (0 to 200) for this song and the next, heard at once
// as a seek to the moment heard makes it; 0 when out of range.
EMSCRIPTEN_KEEPALIVE int qfw_set_stereo(int percent) {
    if (percent < 0 || percent > 200) return 0;
    player_song_set_stereo(percent);
    if (player_song() && audio.started) seek_heard(static_cast<double>(heard_song_frame()) / kPlayerRate);
    return 1;
}

// 1 once the song's end is heard (the page moves on to the next song then).
EMSCRIPTEN_KEEPALIVE int qfw_ended() { return audio.started && heard_end() ? 1 : 0; }

// What is heard now, as JSON: order, pattern, row, speed, tempo, the song's
// time (and its frame, for a seek to exactly there), whether it is paused or
// has played to its end, and each channel's level.
EMSCRIPTEN_KEEPALIVE const char* qfw_view_json() {
    // Before the device has the song (no sound yet, or none at all) the
    // view is the song where it stands, not a ring of blocks never filled.
    BlockView view = heard_view();
    if (!audio.started) {
        view = BlockView{};
        qfxm_get_position(player_song(), &view.position);
    }
    const qfxm_position& p = view.position;
    const uint64_t frame = audio.started ? heard_song_frame() : p.frames;
    char text[256];
    std::snprintf(text, sizeof text,
                  "{\"order\":%d,\"pattern\":%d,\"row\":%d,\"speed\":%d,\"tempo\":%d,\"seconds\":%.4f,"
                  "\"frame\":%llu,\"playing\":%d,\"paused\":%d,\"ended\":%d,\"levels\":[",
                  p.order, p.pattern, p.row, p.speed, p.tempo,
                  static_cast<double>(frame) / kPlayerRate, static_cast<unsigned long long>(frame),
                  audio.started ? 1 : 0,
                  audio.paused ? 1 : 0, heard_end() ? 1 : 0);
    view_text = text;
    qfxm_info info{};
    qfxm_get_info(player_song(), &info);
    for (int c = 0; c < info.channels && c < kMostChannels; ++c) {
        std::snprintf(text, sizeof text, "%s%.3f", c ? "," : "", view.levels[c]);
        view_text += text;
    }
    view_text += "]}";
    return view_text.c_str();
}
}
