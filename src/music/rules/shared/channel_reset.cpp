/*
 * Returns a channel to a sample's volume and panning and restarts its envelopes, fadeout,
 * auto-vibrato and tremor; it flags volume and panning so the voice takes them up.
 */
#include "music/rules/shared/shared_rules.h"

void channel_reset(Channel* c, const Sample* sample) {
    c->volume = sample->volume;
    c->panning = static_cast<int32_t>(sample->panning);
    c->volume_envelope_value = 64;
    c->panning_envelope_value = 32;
    c->volume_envelope_position = c->volume_envelope_point = c->volume_envelope_step = 0;
    c->panning_envelope_position = c->panning_envelope_point = c->panning_envelope_step = 0;
    c->volume_envelope_finished = c->panning_envelope_finished = 0;
    c->key_off = 0;
    c->fadeout_volume = 65536;
    c->auto_vibrato_position = 0;
    c->auto_vibrato_sweep = 0;
    // The low nibble is the vibrato waveform and the high nibble the tremolo's; at
    // kWaveformKeepPhase or above, the phase carries on.
    if ((c->waveform_control & 0x0F) < kWaveformKeepPhase) c->vibrato_position = 0;
    if ((c->waveform_control >> 4) < kWaveformKeepPhase) c->tremolo_position = 0;
    c->tremor_counter = 0;
    c->update_flags |= kUpdateVolume | kUpdatePanning;
}
