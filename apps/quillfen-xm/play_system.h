// What play needs from the system: a sound stream that pulls the song from
// its own thread and single keys from the terminal. Each system brings its
// own (SDL and a POSIX terminal; WinMM and the Windows console). Ctrl-C is
// the platform's stop signal, as for the presentation.
#pragma once
#include <string>

#include "quillfen/xm.h"

struct PlayAudio;
// Starts paused; null with the reason in error when no device opens.
PlayAudio* play_audio_open(qfxm_player* player, unsigned rate, std::string* error);
void play_audio_pause(PlayAudio* audio, bool paused);
// Keeps the sound thread off the player while the caller uses it.
void play_audio_lock(PlayAudio* audio);
void play_audio_unlock(PlayAudio* audio);
// True once the player has rendered its last frame and the device has
// taken it on.
bool play_audio_ended(const PlayAudio* audio);
// Hands the device another player (the next song), keeping it open and its
// pause as it is: from here it plays the new one from where that is, and
// ended starts over. The old one is the caller's again, to free.
void play_audio_swap(PlayAudio* audio, qfxm_player* player);
void play_audio_close(PlayAudio* audio);

enum class PlayAction { none, quit, pause, previous_order, next_order, earlier, later, mute, previous_song, next_song };
struct PlayKey {
    PlayAction action = PlayAction::none;
    int channel = 0;  // mute: the channel from 0 (keys 1-9 and 0 for the tenth)
};
struct PlayKeys;
// Reads single keys without waiting for Enter when standard input is a
// terminal; restores the terminal when closed. Keys typed together are
// handed out one call at a time.
PlayKeys* play_keys_open();
PlayKey play_keys_next(PlayKeys* keys);
void play_keys_close(PlayKeys* keys);

bool play_stderr_is_terminal();
// True when standard output is a terminal that takes the view's control
// sequences; its size in columns and lines.
bool play_stdout_is_terminal();
void play_terminal_size(int* columns, int* lines);

// Keys as a terminal sends them: ESC [ or ESC O before the arrows' letters.
// Takes the first key from bytes and returns how many bytes it used (at
// least 1 when there are any).
int play_key_decode(const char* bytes, int count, PlayKey* key);
