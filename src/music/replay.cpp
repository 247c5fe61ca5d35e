// The replay's driver: moves the song's position tick by tick, reads its
// rows, and hands every channel's cell to the song's rule set: first to
// its flow (where the song goes next, speed and tempo), then to its row or
// tick rules.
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

// Reads the row at the position: every channel's cell in full, or only what
// moves the position (kFlowOnly). A cell's flow comes first; the rule sets
// read nothing the flow changes while they play the row. A new tempo sets
// the tick's length once the row is read.
template <bool kFlowOnly>
void read_row(Module* m) {
    PlayState* play = m->play;
    const int32_t bpm = m->bpm;
    m->next_order = -1;
    m->next_row = -1;
    play->loop_jump_row = -1;
    play->jump_mark = false;
    const PatternCell* cells = row_cells(m);
    if (!cells) return;
    const int count = std::min<int>(m->channel_count, kChannelCount);
    for (int c = 0; c < count; ++c) {
        m->rules->flow_row(m, &play->channels[c], &cells[c]);
        if constexpr (!kFlowOnly) m->rules->row_channel(m, &play->channels[c], &cells[c]);
    }
    if (m->bpm != bpm) replay_set_bpm(m, m->bpm);
}

template <bool kFlowOnly>
void advance_tick(Module* m) {
    // Also when only the flow is followed: a set may change the tempo there.
    if (m->rules->tick_start) m->rules->tick_start(m);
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
