// Stepping a channel's envelopes and fadeout, and moving its volume
// envelope to a tick.
#include <algorithm>

#include "music/modulators.h"
#include "music/rules/shared/shared_rules.h"

// Steps only enabled envelopes that haven't finished, passing whether the key is off; each
// envelope carries its own update bit, volume or panning.
void replay_step_envelopes(Channel* c, const Instrument* instrument) {
    if ((instrument->volume_envelope_flags & kEnvelopeOn) && !c->volume_envelope_finished) {
        envelope_step(c, volume_envelope_state(c), instrument->volume_envelope_flags, instrument->volume_point_count,
                      instrument->volume_envelope, instrument->volume_loop_end, instrument->volume_loop_start,
                      instrument->volume_sustain, kUpdateVolume, c->key_off != 0);
    }
    if ((instrument->panning_envelope_flags & kEnvelopeOn) && !c->panning_envelope_finished) {
        envelope_step(c, panning_envelope_state(c), instrument->panning_envelope_flags,
                      instrument->panning_point_count, instrument->panning_envelope, instrument->panning_loop_end,
                      instrument->panning_loop_start, instrument->panning_sustain, kUpdatePanning, c->key_off != 0);
    }
}

// Runs only after a key-off and lowers fadeout_volume by the instrument's fadeout on each call,
// stopping at 0; from 65536 with fadeout 4096, it takes 16 calls to reach silence.
void replay_step_fadeout(Channel* c, const Instrument* instrument) {
    if (!c->key_off) return;
    c->fadeout_volume = std::max(c->fadeout_volume - instrument->fadeout, 0);
    c->update_flags |= kUpdateVolume;
}

// Moves the volume envelope to tick param by finding the segment that holds it and interpolating
// in 16.16 fixed point; past the last point, the envelope ends on that point's value.
void replay_set_envelope_position(Channel* c, const Instrument* instrument, uint8_t param) {
    if (!(instrument->volume_envelope_flags & kEnvelopeOn)) return;
    const EnvelopePoint* t = instrument->volume_envelope;
    const int32_t n = instrument->volume_point_count;
    const int32_t p = param;
    int32_t j = 0;
    // Stops at the last stored point rather than reading the one after it.
    while (j < n - 1 && p > t[j + 1].tick) ++j;
    c->volume_envelope_point = j;
    if (j >= n - 1) {
        c->volume_envelope_value = t[n - 1].value;
        c->volume_envelope_finished = 1;
        return;
    }
    const int32_t ticks = t[j + 1].tick - t[j].tick;
    // Per-tick slope in 16.16: points (0,64) and (10,32) give (32-64)*65536/10 = -209715; points
    // on the same tick give a slope of 0.
    const int32_t step = ticks == 0 ? 0 : (static_cast<int32_t>(t[j + 1].value) - t[j].value) * 65536 / ticks;
    c->volume_envelope_finished = 0;
    c->volume_envelope_position = p;
    c->volume_envelope_step = step;
    // Value at p, counted from the segment's start: in the example, p=5 gives 4194304 - 5*209715 =
    // 3145729, which is 48 once shifted.
    const int64_t fixed = static_cast<int64_t>(t[j].value) * 65536 + static_cast<int64_t>(p - t[j].tick) * step;
    c->volume_envelope_fixed = static_cast<int32_t>(std::clamp<int64_t>(fixed, 0, 64 << 16));
    c->volume_envelope_value = c->volume_envelope_fixed >> 16;
    // Left on the segment's end point j+1, whereas the finished case above leaves it on j.
    c->volume_envelope_point = j + 1;
}
