// A part of the player that programs may not reach.
