// The host's two hooks into the player: the embedded song started before
// the first frame and stopped after the last.
#pragma once

void host_start_song();
void host_stop_song();
