// Effect memories, slides, the retrigger's volume table, arpeggio periods,
// and the effects every rule set plays alike.
#include <algorithm>

#include "music/modulators.h"
#include "music/rules/shared/shared_rules.h"

// An effect's memory: a zero parameter keeps and reuses the last non-zero one.
void replay_remember(uint8_t* memory, uint8_t value) {
    if (value != 0) *memory = value;
}

// Adds delta in 64-bit, then clamps to plus or minus 2^30, so repeated slides can't overflow an
// int32.
void replay_add_period(Channel* c, int32_t delta) {
    // Periods stay far inside the integer range, whatever a song does to them.
    constexpr int32_t kLimit = 1 << 30;
    c->period = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(c->period) + delta, -kLimit, kLimit));
}

// Applies the remembered slide once: a non-zero high nibble raises the volume, and otherwise the
// low nibble lowers it, within 0..64. So 0x35 adds 3, and 0x05 takes off 5.
void replay_volume_slide_tick(Channel* c) {
    const uint8_t m = c->volume_slide_memory;
    if (m >> 4) {
        c->volume = std::min(c->volume + (m >> 4), 64);
    } else {
        c->volume = std::max(c->volume - (m & 15), 0);
    }
    c->update_flags |= kUpdateVolume;
}

// Uses y, or when y is 0 the value already in *memory; the caller chooses which memory both fine
// directions share.
void replay_fine_volume_up(Channel* c, uint8_t* memory, uint8_t y) {
    replay_remember(memory, y);
    c->volume = std::min(c->volume + *memory, 64);
    c->update_flags |= kUpdateVolume;
}

void replay_fine_volume_down(Channel* c, uint8_t* memory, uint8_t y) {
    replay_remember(memory, y);
    c->volume = std::max(c->volume - *memory, 0);
    c->update_flags |= kUpdateVolume;
}

// A zero parameter keeps both the volume code (high nibble) and the interval (low nibble).
void replay_set_retrigger(Channel* c, uint8_t param) {
    if (param == 0) return;
    c->retrig_volume_code = param >> 4;
    c->retrig_interval = param & 15;
}

// Stores each length one above its nibble, so 0x23 gives on 3 and off 4; a zero parameter keeps
// the previous setting.
void replay_set_tremor(Channel* c, uint8_t param) {
    if (param == 0) return;
    c->tremor_on = static_cast<uint8_t>((param >> 4) + 1);
    c->tremor_off = static_cast<uint8_t>((param & 15) + 1);
}

// Codes 1 to 5 subtract 1, 2, 4, 8 and 16; 6 and 7 scale by 2/3 and 1/2; 9 to 13 add; 14 and 15
// scale by 3/2 and 2. Code 0 returns without flagging, and 8 changes nothing but still flags.
// Volume 50 with code 14 gives 75, which is clamped to 64.
void replay_retrigger_volume(Channel* c) {
    int32_t v = c->volume;
    switch (c->retrig_volume_code) {
        case 0: return;
        case 1: v -= 1; break;
        case 2: v -= 2; break;
        case 3: v -= 4; break;
        case 4: v -= 8; break;
        case 5: v -= 16; break;
        case 6: v = 2 * v / 3; break;
        case 7: v >>= 1; break;
        case 9: v += 1; break;
        case 10: v += 2; break;
        case 11: v += 4; break;
        case 12: v += 8; break;
        case 13: v += 16; break;
        case 14: v = 3 * v / 2; break;
        case 15: v *= 2; break;
        default: break;
    }
    c->volume = std::clamp(v, 0, 64);
    c->update_flags |= kUpdateVolume;
}

// On a linear table each semitone is 64, so 7 semitones gives 448; otherwise the offset is the
// Amiga period of real_note+semitones minus that of real_note, both at finetune.
void replay_arpeggio_apply(const Module* m, Channel* c, int32_t semitones, int32_t finetune) {
    if (m->flags & kSongLinearFrequencyTable) {
        c->period_offset = 64 * semitones;
    } else {
        c->period_offset = amiga_period(c->real_note + semitones, finetune) - amiga_period(c->real_note, finetune);
    }
    c->update_flags |= kUpdatePitch;
}

namespace {
// Row-time extended commands that every set plays alike; the panning command gives 16*y, from 0 to
// 240. It returns false for any other sub-command, which leaves it to the caller.
bool extended_row(Channel* c, uint8_t x, uint8_t y) {
    switch (x) {
        case kExtendedVibratoWaveform:
            c->waveform_control = static_cast<uint8_t>((c->waveform_control & 0xF0) | y);
            return true;
        case kExtendedTremoloWaveform:
            c->waveform_control = static_cast<uint8_t>((c->waveform_control & 0x0F) | (y << 4));
            return true;
        case kExtendedSetPanning:
            c->panning = 16 * y;
            c->update_flags |= kUpdatePanning;
            return true;
        default: return false;
    }
}
}  // namespace

// Row handling of the common effects: it stores non-zero parameters in their memories and returns
// true when it has handled the effect, false when the rule set must play it.
bool replay_effect_row(const RowContext& r) {
    Module* m = r.m;
    Channel* c = r.c;
    const uint8_t param = r.cell->param;
    const uint8_t x = param >> 4, y = param & 15;
    switch (r.cell->effect) {
        case kEffectPortamentoUp: replay_remember(&c->porta_up_memory, param); return true;
        case kEffectPortamentoDown: replay_remember(&c->porta_down_memory, param); return true;
        // Aims at the row's note_period and clears the pitch and trigger flags, so the row neither
        // retriggers the note nor sets its pitch.
        case kEffectTonePortamento:
            replay_remember(&c->porta_speed, param);
            c->porta_target = c->note_period;
            c->update_flags &= ~(kUpdatePitch | kUpdateTrigger);
            return true;
        // Speed and depth change only for non-zero nibbles; the row applies the vibrato at its
        // current phase without advancing it.
        case kEffectVibrato:
            if (x) c->vibrato_speed = x;
            if (y) c->vibrato_depth = y;
            vibrato_apply(c);
            return true;
        case kEffectTonePortamentoVolumeSlide:
            c->porta_target = c->note_period;
            replay_remember(&c->volume_slide_memory, param);
            c->update_flags &= ~(kUpdatePitch | kUpdateTrigger);
            return true;
        case kEffectVibratoVolumeSlide:
            replay_remember(&c->volume_slide_memory, param);
            vibrato_apply(c);
            return true;
        // Stores speed and depth only; replay_effect_tick has no tremolo case, so playing it on
        // later ticks is left to the caller.
        case kEffectTremolo:
            if (x) c->tremolo_speed = x;
            if (y) c->tremolo_depth = y;
            return true;
        case kEffectSetPanning:
            c->panning = param;
            c->update_flags |= kUpdatePanning;
            return true;
        case kEffectVolumeSlide: replay_remember(&c->volume_slide_memory, param); return true;
        case kEffectSetVolume:
            c->volume = param;
            c->update_flags |= kUpdateVolume;
            return true;
        case kEffectExtended: return extended_row(c, x, y);
        // Capped at 64, and this channel's volume is flagged so the change is heard.
        case kEffectSetGlobalVolume:
            m->global_volume = std::min<int32_t>(param, 64);
            c->update_flags |= kUpdateVolume;
            return true;
        case kEffectGlobalVolumeSlide: replay_remember(&m->global_volume_slide, param); return true;
        // Only a non-zero parameter flags panning on the row; a zero one just reuses the memory.
        case kEffectPanningSlide:
            replay_remember(&c->panning_slide_memory, param);
            if (param) c->update_flags |= kUpdatePanning;
            return true;
        default: return false;
    }
}

// Per-tick work for effects whose memory the row stored; it returns false for effects the caller
// must play.
bool replay_effect_tick(const RowContext& r) {
    Module* m = r.m;
    Channel* c = r.c;
    switch (r.cell->effect) {
        // Applies the vibrato at the current phase first, then advances the phase for the next
        // tick.
        case kEffectVibrato:
            vibrato_apply(c);
            vibrato_advance(c);
            return true;
        case kEffectVibratoVolumeSlide:
            vibrato_apply(c);
            vibrato_advance(c);
            replay_volume_slide_tick(c);
            return true;
        case kEffectVolumeSlide: replay_volume_slide_tick(c); return true;
        // The high nibble takes priority, the result stays within 0..64, and a zero memory leaves
        // the global volume as it is.
        case kEffectGlobalVolumeSlide: {
            const uint8_t slide = m->global_volume_slide;
            if (slide >> 4) {
                m->global_volume = std::min(m->global_volume + (slide >> 4), 64);
            } else if (slide & 15) {
                m->global_volume = std::max(m->global_volume - (slide & 15), 0);
            }
            return true;
        }
        // Moves by one nibble per tick within 0..255, so 0x30 at panning 250 stops at 255; panning
        // is flagged even when it didn't move.
        case kEffectPanningSlide: {
            const uint8_t slide = c->panning_slide_memory;
            if (slide >> 4) {
                c->panning = std::min(c->panning + (slide >> 4), 255);
            } else if (slide & 15) {
                c->panning = std::max(c->panning - (slide & 15), 0);
            }
            c->update_flags |= kUpdatePanning;
            return true;
        }
        default: return false;
    }
}
