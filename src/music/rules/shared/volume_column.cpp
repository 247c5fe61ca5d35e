// The volume column's commands.
#include <algorithm>

#include "music/modulators.h"
#include "music/rules/shared/shared_rules.h"

// A set value gives the volume directly, with the set range's first value meaning 0; both kinds of
// slide add or subtract y on the row, clamped to 0..64.
void volume_column_row(Channel* c, uint8_t v) {
    const uint8_t y = v & 15;
    if (v >= kVolumeColumnSetFirst && v <= kVolumeColumnSetLast) {
        c->volume = v - kVolumeColumnSetFirst;
        c->update_flags |= kUpdateVolume;
        return;
    }
    switch (v >> 4) {
        case kVolumeSlideDown:
        case kVolumeFineSlideDown:
            c->volume = std::max(c->volume - y, 0);
            c->update_flags |= kUpdateVolume;
            break;
        case kVolumeSlideUp:
        case kVolumeFineSlideUp:
            c->volume = std::min(c->volume + y, 64);
            c->update_flags |= kUpdateVolume;
            break;
        case kVolumeVibratoSpeed: c->vibrato_speed = y; break;
        case kVolumeVibrato: c->vibrato_depth = y; break;
        case kVolumeSetPanning:
            // Panning moves in steps of 16, so y of 15 gives 240.
            c->panning = 16 * y;
            c->update_flags |= kUpdatePanning;
            break;
        case kVolumePanningSlideLeft:
            c->panning -= y;
            c->update_flags |= kUpdatePanning;
            break;
        case kVolumePanningSlideRight:
            c->panning += y;
            c->update_flags |= kUpdatePanning;
            break;
        // Aims at the cell's note period; clearing the trigger flag makes the note slide there
        // rather than restart, and y of 0 keeps the last speed.
        case kVolumeTonePortamento:
            if (y) c->porta_speed = static_cast<uint8_t>(16 * y);
            c->porta_target = c->note_period;
            c->update_flags &= ~kUpdateTrigger;
            break;
        default: break;
    }
}

// Only the normal slides and vibrato repeat on each tick, reusing the row's code; fine slides fall
// to default and return false.
bool replay_volume_column_tick(Channel* c, uint8_t v) {
    switch (v >> 4) {
        case kVolumeSlideDown:
        case kVolumeSlideUp:
        case kVolumePanningSlideLeft:
        case kVolumePanningSlideRight: volume_column_row(c, v); return true;
        case kVolumeVibrato:
            c->vibrato_depth = v & 15;
            vibrato_apply(c);
            vibrato_advance(c);
            return true;
        default: return false;
    }
}
