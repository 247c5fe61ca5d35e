// The song's flow as FastTracker 2 followed it. One row the jumps land on
// serves B, D and E6 alike and outlives the row: D sets it, B clears it, a
// pattern loop's jump sets it and nothing clears it afterwards, so the
// pattern after a loop starts at the loop's row. Only the rightmost EEx of
// a row counts (EE0 too), and each repetition lasts the speed the row ends with.
#include "music/play_state.h"
#include "music/rules/tracker/tracker_rules.h"

void tracker_flow_row_start(Module* m) {
    PlayState* play = m->play;
    m->next_order = -1;
    m->next_row = -1;
    m->fine_pattern_delay = 0;
    play->loop_jump_row = -1;
    play->jump_mark = false;
}

void tracker_flow_cell(Module* m, Channel* c, const PatternCell* cell) {
    const uint8_t param = cell->param;
    const uint8_t x = param >> 4, y = param & 15;
    PlayState* play = m->play;
    switch (cell->effect) {
        case kEffectPositionJump:
            m->next_order = param;
            m->break_row = 0;
            play->jump_mark = true;
            break;
        case kEffectPatternBreak:
            m->break_row = 10 * x + y;
            if (m->break_row > 63) m->break_row = 0;
            play->jump_mark = true;
            break;
        case kEffectExtended:
            if (x == kExtendedPatternLoop) {
                if (flow_pattern_loop(m, c, y)) {
                    m->break_row = c->pattern_loop_row;
                    play->loop_jump_row = c->pattern_loop_row;
                }
            } else if (x == kExtendedPatternDelay) {
                m->pattern_delay = y;  // in rows until the row's end
            }
            break;
        case kEffectExtraFinePortamento:
            // X6x, the fine pattern delay ModPlug trackers write into XM
            // files; FastTracker 2 has no such command, and its files none.
            if (x == kExtraFinePatternDelay) m->fine_pattern_delay += y;
            break;
        case kEffectSetSpeedTempo: flow_speed_tempo(m, param); break;
        default: break;
    }
}

void tracker_flow_row_end(Module* m) {
    const PlayState* play = m->play;
    // The row repeats pattern_delay more times, each as long as the speed
    // the row ends with and its fine delay; the driver counts the ticks.
    const int32_t row_ticks = m->speed + m->fine_pattern_delay;
    m->pattern_delay = row_ticks * (m->pattern_delay + 1) - m->speed;
    int32_t row = play->loop_jump_row >= 0 ? m->break_row : m->row + 1;
    int32_t order = m->order;
    if (row >= flow_pattern_rows(m, order) || play->jump_mark) {
        row = m->break_row;
        m->break_row = 0;
        order = m->next_order >= 0 ? m->next_order : order + 1;
        if (order >= m->song_length) order = flow_restart_order(m);
    }
    m->next_order = order;
    m->next_row = row;
}
