// The replay's driver: moves the song's position tick by tick, reads its
// rows, and hands every channel's cell to the song's rule set, which also
// says where the song goes next (its flow: B, D, E6, EE, F) and how long a
// tick lasts.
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

// Reads the row at the position: every channel's cell in full, or only what
// moves the position (kFlowOnly), both through the set's one flow. A cell's
// flow comes first; the rule sets read nothing the flow changes while they
// play the row. A tempo a set's flow leaves in the module's bpm sets the
// tick's length once the row is read.
template <bool kFlowOnly>
void read_row(Module* m) {
    PlayState* play = m->play;
    const RuleSet* rules = m->rules;
    const int32_t bpm = m->bpm;
    rules->flow_row_start(m);
    if (const PatternCell* cells = row_cells(m)) {
        const int count = std::min<int>(m->channel_count, kChannelCount);
        for (int c = 0; c < count; ++c) {
            rules->flow_cell(m, &play->channels[c], &cells[c]);
            if constexpr (!kFlowOnly) rules->row_channel(m, &play->channels[c], &cells[c]);
        }
    }
    rules->flow_row_end(m);
    if (m->bpm != bpm) replay_set_bpm(m, m->bpm);
}

template <bool kFlowOnly>
void advance_tick(Module* m) {
    if (m->rules->tick_start) m->rules->tick_start(m);
    if (m->tick != 0) {
        if constexpr (!kFlowOnly) replay_tick_effects(m);
    } else {
        if (m->next_order >= 0) m->order = m->next_order;
        if (m->next_row >= 0) m->row = m->next_row;
        read_row<kFlowOnly>(m);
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
