#include "host/song_hooks.h"

#include "host/messages.h"
#include "music/memory_file.h"
#include "music/output.h"
#include "platform/win_ui.h"

namespace {
// Owned from the song start to the song stop; null when sound is off.
Module* host_song = nullptr;
}  // namespace

void host_start_song() {
    music_set_file_callbacks(memfile_open, memfile_close, memfile_read, memfile_seek, memfile_tell);
    if (music_open_output(44100)) {
        host_song = music_load(nullptr, nullptr);
    } else {
        // Sound is optional: one box, then the presentation runs silently.
        MessageBoxA(nullptr, kMessageSoundTrouble, kMessageCaption, MB_OK);
        host_song = nullptr;
    }
    if (host_song) music_play(host_song);
}

void host_stop_song() {
    if (host_song) music_free(host_song);
    host_song = nullptr;
    music_close_output();
}
