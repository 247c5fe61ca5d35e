// What every set's flow builds on: a pattern's length at an order, the
// order a song restarts at, and F's speed or tempo.
#include "music/play_state.h"
#include "music/rules/rule_set.h"
#include "music/rules/shared/shared_rules.h"

int32_t flow_pattern_rows(const Module* m, int32_t order) {
    const uint8_t pattern_number = m->orders[order];
    return pattern_number < m->pattern_count ? m->patterns[pattern_number].row_count : 0;
}

int32_t flow_restart_order(const Module* m) {
    // A restart outside the song plays it from the start.
    return (m->restart_order >= 0 && m->restart_order < m->song_length) ? m->restart_order : 0;
}

void flow_speed_tempo(Module* m, uint8_t param) {
    if (param < 32) {
        m->speed = param;
        return;
    }
    m->bpm = param;
    m->frames_per_tick = m->rules->frames_per_tick(m->play->geometry.rate, param);
}
