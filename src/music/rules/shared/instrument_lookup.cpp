#include "music/rules/shared/shared_rules.h"

const Instrument empty_instrument{};

Lookup replay_lookup(const Module* m, const Channel* c) {
    // empty_sample's data is null from the start and stays so; it is
    // shared by every player, so nothing here writes to it.
    if (c->latched_instrument >= m->instrument_count) return {&empty_instrument, &empty_sample};
    const Instrument* instrument = &m->instruments[c->latched_instrument];
    // latched_note stays below kLastNote: notes outside 1 to kLastNote never latch.
    const uint8_t slot = instrument->sample_map[c->latched_note];
    Sample* sample = slot < instrument->slot_count ? instrument->samples[slot] : &empty_sample;
    return {instrument, sample ? sample : &empty_sample};
}

bool replay_is_note(uint8_t note) { return note >= 1 && note <= kLastNote; }
