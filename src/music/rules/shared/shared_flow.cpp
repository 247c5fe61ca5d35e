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

void flow_row_start_plain(Module* m) {
    PlayState* play = m->play;
    m->next_order = -1;
    m->next_row = -1;
    play->loop_jump_row = -1;
    play->jump_mark = false;
}

void flow_row_end_plain(Module* m) {
    if (m->next_row != -1) return;
    m->next_row = m->play->loop_jump_row >= 0 ? m->play->loop_jump_row : m->row + 1;
    if (m->next_row >= flow_pattern_rows(m, m->order)) {
        m->next_order = m->order + 1 >= m->song_length ? flow_restart_order(m) : m->order + 1;
        m->next_row = 0;
    }
}

bool flow_pattern_loop(const Module* m, Channel* c, uint8_t y) {
    if (y == 0) {
        c->pattern_loop_row = m->row;
        return false;
    }
    if (c->pattern_loop_count == 0) c->pattern_loop_count = y; else c->pattern_loop_count -= 1;
    return c->pattern_loop_count != 0;
}

void flow_position_jump(Module* m, uint8_t param) {
    m->next_row = 0;
    m->next_order = param >= m->song_length ? 0 : param;
    m->play->jump_mark = true;
}
