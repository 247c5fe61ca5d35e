// The player page's sound: the loaded song on the web's wave-out device,
// mixed a whole ring ahead of what is heard, as the presentation's device
// path does, so that slow frames and a hidden tab leave no gap.
#pragma once

// Stops and forgets what the device holds (a new song is about to load).
void player_audio_stop();
