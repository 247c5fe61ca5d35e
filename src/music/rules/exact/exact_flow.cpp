// The song's flow by the exact rules: B and D name the next order and row
// for this row alone, E6 jumps back within the pattern, EE lengthens the
// row, F sets the speed or tempo.
#include "music/play_state.h"
#include "music/rules/exact/exact_rules.h"

void exact_flow_cell(Module* m, Channel* c, const PatternCell* cell) {
    const uint8_t param = cell->param;
    const uint8_t x = param >> 4, y = param & 15;
    switch (cell->effect) {
        case kEffectPositionJump: flow_position_jump(m, param); break;
        case kEffectPatternBreak:
            m->next_row = 10 * x + y;
            if (m->next_row > 63) m->next_row = 0;
            // A B earlier in the row keeps its order.
            if (!m->play->jump_mark) m->next_order = m->order + 1;
            if (m->next_order >= m->song_length) m->next_order = 0;
            break;
        case kEffectExtended:
            if (x == kExtendedPatternLoop) {
                if (flow_pattern_loop(m, c, y)) m->play->loop_jump_row = c->pattern_loop_row;
            } else if (x == kExtendedPatternDelay) {
                m->pattern_delay = y * m->speed;
            }
            break;
        case kEffectSetSpeedTempo: flow_speed_tempo(m, param); break;
        default: break;
    }
}
