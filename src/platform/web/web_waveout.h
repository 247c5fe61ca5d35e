// What the web's wave-out needs beyond the WinMM shape. Without shared
// memory the worklet cannot read the ring, so frames are handed to it ahead
// of play; the device's owner says when the ring is filled as far as the
// position last reported, and the device then hands over everything up to
// one ring (less a guard) past that position.
#pragma once

// After whoever fills the ring has caught up with the last reported
// position: hand the frames it has filled to the worklet.
void web_waveout_flush();
// Holds the device still (the play position too) or lets it play on.
void web_waveout_pause(bool paused);
