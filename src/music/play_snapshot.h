// Everything that decides what a song sounds like from a given moment on,
// taken out of its play state and put back: the position, the channels,
// the voices and the finetunes the song has written into its samples.
#pragma once
#include <cstdint>
#include <vector>

#include "music/channel.h"
#include "music/module.h"
#include "music/voice.h"

struct PlaySnapshot {
    Module position;  // the Module's own fields; its pointers stay those of the song
    Channel channels[kChannelCount];
    Voice voices[kVoiceCount];
    int32_t loop_jump_row;
    bool jump_mark;
    std::vector<int8_t> finetunes;  // every sample of every instrument, in order
};

void music_snapshot_take(const Module* module, PlaySnapshot* snapshot);
// Into the module the snapshot was taken from: the channels' voice
// references point into that module's own voice table.
void music_snapshot_restore(Module* module, const PlaySnapshot& snapshot);

std::vector<int8_t> music_sample_finetunes(const Module* module);
void music_set_sample_finetunes(Module* module, const std::vector<int8_t>& finetunes);
