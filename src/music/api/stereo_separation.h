// The listener's stereo width, applied to each block as it is mixed.
#pragma once

struct qfxm_player;

// The separation that leaves the song's sound untouched.
constexpr int kStereoAsWritten = 100;

// Widens or narrows the block just filled (its float mix and the 16-bit
// samples made from it) by the player's separation; does nothing at all at
// kStereoAsWritten.
void player_apply_stereo_separation(qfxm_player* player);
