// Where a Scream Tracker 3 song goes next, and its speed and tempo.
#include <cstddef>

#include "music/play_state.h"
#include "music/rules/st3/st3_rules.h"
#include "music/s3m_format.h"

namespace {
bool is_row_delay(const PatternCell& cell) { return cell.effect == s3m_effect('S') && cell.param >> 4 == 0xE; }

// Only the first row delay on a row counts; SE0 is none.
bool first_row_delay(const Module* m, const Channel* c, const PatternCell* cell) {
    const auto index = c - m->play->channels;
    for (std::ptrdiff_t i = 1; i <= index; ++i) {
        if (is_row_delay(cell[-i]) && (cell[-i].param & 15) != 0) return false;
    }
    return true;
}
}  // namespace

void st3_flow_row(Module* m, Channel* c, const PatternCell* cell) {
    const uint8_t param = cell->param;
    const uint8_t x = param >> 4, y = param & 15;
    const uint8_t effect = cell->effect;
    // A pattern's loop starts at its first row until an SB0 says otherwise.
    if (m->row == 0) c->pattern_loop_row = 0;
    // Kept here too, so that a pass following the flow alone reads S00 as the replay does.
    if (cell->param && st3_shares_memory(*cell)) c->st3_memory = cell->param;
    if (effect == s3m_effect('A')) {
        if (param) m->speed = param;  // A00 changes nothing
    } else if (effect == s3m_effect('B')) {
        m->next_row = 0;
        m->next_order = param >= m->song_length ? 0 : param;
        m->play->jump_mark = true;
    } else if (effect == s3m_effect('C')) {
        m->next_row = 10 * x + y;
        if (m->next_row > 63) m->next_row = 0;
        if (!m->play->jump_mark) m->next_order = m->order + 1;
        if (m->next_order >= m->song_length) m->next_order = 0;
    } else if (effect == s3m_effect('T')) {
        // ST3 takes tempos from 33 up; lower ones change nothing.
        if (param >= 33) m->bpm = param;
    } else if (effect == s3m_effect('S')) {
        const uint8_t value = c->st3_memory;
        const uint8_t sx = value >> 4, sy = value & 15;
        if (sx == 0xB) {
            if (flow_pattern_loop(m, c, sy)) m->play->loop_jump_row = c->pattern_loop_row;
        } else if (sx == 0xE && first_row_delay(m, c, cell)) {
            m->pattern_delay += sy * m->speed;
        } else if (sx == 0x6) {
            // ST3 itself had no tick delay; songs that use it are played
            // as the trackers that have it do: every S6x on the row adds
            // its ticks.
            m->pattern_delay += sy;
        }
    }
}
