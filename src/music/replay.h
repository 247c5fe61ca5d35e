// Row and tick processing: the song's tick operation.
#pragma once
#include "music/channel.h"

void replay_tick(Module* module);
void replay_row(Module* module);
void replay_tick_effects(Module* module);
void replay_set_bpm(Module* module, int32_t bpm);
void channel_reset(Channel* channel, const Sample* sample);
void volume_column_row(Channel* channel, uint8_t volume);
