// Periods as FastTracker 2 kept them: 16 bits, finetune in sixteenths of a
// semitone, slides limited one way only, and notes found again from a
// period for glissando and arpeggio.
#include <algorithm>

#include "music/modulators.h"
#include "music/rules/tracker/tracker_rules.h"

namespace {
constexpr int32_t kLowestSlidPeriod = 1;
constexpr int32_t kHighestSlidPeriod = 31999;
// The arpeggio reaches no higher than the format's last note, untuned.
constexpr int32_t kHighestArpeggioNote = 95;

int32_t finetune_steps(int8_t finetune) { return (finetune + 128) / 8 - 16; }

int32_t period_at(const Module* m, int32_t real_note, int32_t steps) {
    if (m->flags & kSongLinearFrequencyTable) return 7680 - 64 * real_note - 4 * steps;
    return amiga_period(real_note, 8 * steps);
}

// The note whose period lies nearest; halfway goes to the lower note.
int32_t nearest_note(const Module* m, int32_t period, int32_t steps) {
    if (m->flags & kSongLinearFrequencyTable) {
        return std::clamp((7680 - 4 * steps - period + 31) / 64, 0, kTrackerNotes - 1);
    }
    // Amiga periods fall as notes rise: the last note at or above the
    // period, or the one after it when that is nearer.
    int32_t low = 0, high = kTrackerNotes - 1;
    while (low < high) {
        const int32_t mid = (low + high + 1) / 2;
        if (period_at(m, mid, steps) >= period) low = mid; else high = mid - 1;
    }
    if (low + 1 < kTrackerNotes && period_at(m, low, steps) >= period) {
        const int32_t lower = period_at(m, low, steps), upper = period_at(m, low + 1, steps);
        if (2 * period < lower + upper) low += 1;
    }
    return low;
}
}  // namespace

int32_t tracker_note_period(const Module* m, int32_t real_note, int8_t finetune) {
    return period_at(m, real_note, finetune_steps(finetune));
}

int32_t tracker_nearest_note_period(const Module* m, int32_t period, int8_t finetune, int32_t semitones) {
    int32_t steps = finetune_steps(finetune);
    int32_t note = nearest_note(m, period, steps) + semitones;
    if (semitones != 0 && note > kHighestArpeggioNote) {
        note = kHighestArpeggioNote;
        steps = 0;
    }
    return period_at(m, note, steps);
}

void tracker_slide_up(Channel* c, int32_t amount) {
    c->period = std::clamp(c->period - amount, kLowestSlidPeriod, kHighestSlidPeriod);
    c->out_period = c->period;
}

void tracker_slide_down(Channel* c, int32_t amount) {
    c->period = (c->period + amount) & 0xFFFF;
    c->out_period = c->period;
}

void tracker_aim_portamento(Channel* c) {
    c->porta_target = c->note_period;
    if (c->porta_target == c->period) {
        c->porta_direction = kPortaNone;
    } else {
        c->porta_direction = c->porta_target < c->period ? kPortaPeriodDown : kPortaPeriodUp;
    }
}

void tracker_tone_porta_step(const Module* m, Channel* c) {
    if (c->porta_direction == kPortaNone) return;
    const int32_t speed = 4 * c->porta_speed;
    if (c->porta_direction == kPortaPeriodDown) {
        c->period -= speed;
        if (c->period <= c->porta_target) {
            c->period = c->porta_target;
            c->porta_direction = kPortaPeriodUp;
        }
    } else {
        c->period += speed;
        if (c->period >= c->porta_target) {
            c->period = c->porta_target;
            c->porta_direction = kPortaPeriodUp;
        }
    }
    c->out_period = c->glissando ? tracker_nearest_note_period(m, c->period, c->note_finetune, 0) : c->period;
}
