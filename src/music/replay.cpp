// The replay's driver: moves the song's position tick by tick, reads its
// rows, follows its flow (B, D, E6, EE, F) and tempo, and hands every
// channel's cell to the song's rule set.
#include "music/replay.h"

#include <algorithm>

#include "music/play_state.h"
#include "music/rules/rule_set.h"

namespace {
// The cells of the row being played, or null when there are none.
const PatternCell* row_cells(const Module* m) {
    if (m->channel_count <= 0) return nullptr;
    const uint8_t pattern_number = m->orders[m->order];
    if (pattern_number >= m->pattern_count) return nullptr;
    const Pattern& pattern = m->patterns[pattern_number];
    // A D may land beyond a shorter pattern's rows: that row is played empty.
    if (!pattern.cells || m->row >= pattern.row_count || m->row < 0) return nullptr;
    return pattern.cells + m->row * m->channel_count;
}

int32_t pattern_rows_at(const Module* m, int32_t order) {
    const uint8_t pattern_number = m->orders[order];
    return pattern_number < m->pattern_count ? m->patterns[pattern_number].row_count : 0;
}

int32_t restart_position(const Module* m) {
    // A restart outside the song plays it from the start.
    return (m->restart_order >= 0 && m->restart_order < m->song_length) ? m->restart_order : 0;
}

// The row effects that decide where the song goes next and how long its
// ticks and rows last: all that a pass through the song without its voices
// follows, and that no rule set plays.
void flow_effect_row(Module* m, Channel* c, const PatternCell* cell) {
    const uint8_t param = cell->param;
    const uint8_t x = param >> 4, y = param & 15;
    switch (cell->effect) {
        case kEffectPositionJump:
            m->next_row = 0;
            m->next_order = param >= m->song_length ? 0 : param;
            m->play->jump_mark = true;
            break;
        case kEffectPatternBreak:
            m->next_row = 10 * x + y;
            if (m->next_row > 63) m->next_row = 0;
            if (!m->play->jump_mark) m->next_order = m->order + 1;
            if (m->next_order >= m->song_length) m->next_order = 0;
            break;
        case kEffectExtended:
            if (x == kExtendedPatternLoop) {
                if (y == 0) {
                    c->pattern_loop_row = m->row;
                } else {
                    if (c->pattern_loop_count == 0) c->pattern_loop_count = y; else c->pattern_loop_count -= 1;
                    if (c->pattern_loop_count != 0) m->play->loop_jump_row = c->pattern_loop_row;
                }
            } else if (x == kExtendedPatternDelay) {
                m->pattern_delay = y * m->speed;
            }
            break;
        case kEffectSetSpeedTempo:
            if (param < 32) m->speed = param; else replay_set_bpm(m, param);
            break;
        default: break;
    }
}

// Reads the row at the position: every channel's cell in full, or only what
// moves the position (kFlowOnly). A cell's flow comes first; the rule sets
// read nothing the flow changes while they play the row.
template <bool kFlowOnly>
void read_row(Module* m) {
    PlayState* play = m->play;
    m->next_order = -1;
    m->next_row = -1;
    play->loop_jump_row = -1;
    play->jump_mark = false;
    const PatternCell* cells = row_cells(m);
    if (!cells) return;
    const int count = std::min<int>(m->channel_count, kChannelCount);
    for (int c = 0; c < count; ++c) {
        flow_effect_row(m, &play->channels[c], &cells[c]);
        if constexpr (!kFlowOnly) m->rules->row_channel(m, &play->channels[c], &cells[c]);
    }
}

template <bool kFlowOnly>
void advance_tick(Module* m) {
    if (!kFlowOnly && m->rules->tick_start) m->rules->tick_start(m);
    if (m->tick != 0) {
        if constexpr (!kFlowOnly) replay_tick_effects(m);
    } else {
        if (m->next_order >= 0) m->order = m->next_order;
        if (m->next_row >= 0) m->row = m->next_row;
        read_row<kFlowOnly>(m);
        if (m->next_row == -1) {
            m->next_row = m->play->loop_jump_row >= 0 ? m->play->loop_jump_row : m->row + 1;
            if (m->next_row >= pattern_rows_at(m, m->order)) {
                m->next_order = m->order + 1 >= m->song_length ? restart_position(m) : m->order + 1;
                m->next_row = 0;
            }
        }
    }
    m->tick += 1;
    if (m->tick >= m->speed + m->pattern_delay) {
        m->tick = 0;
        m->pattern_delay = 0;
    }
}
}  // namespace

void replay_set_bpm(Module* m, int32_t bpm) {
    // A tempo of 0 or less would divide by zero; such songs play at 125.
    if (bpm <= 0) bpm = 125;
    m->bpm = bpm;
    m->frames_per_tick = m->rules->frames_per_tick(m->play->geometry.rate, bpm);
}

void replay_row(Module* m) { read_row<false>(m); }

void replay_tick_effects(Module* m) {
    PlayState* play = m->play;
    const PatternCell* cells = row_cells(m);
    if (!cells) return;
    const int count = std::min<int>(m->channel_count, kChannelCount);
    for (int c = 0; c < count; ++c) m->rules->tick_channel(m, &play->channels[c], &cells[c]);
}

void replay_tick(Module* m) { advance_tick<false>(m); }

void replay_flow_tick(Module* m) { advance_tick<true>(m); }
