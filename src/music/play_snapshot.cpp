/*
 * Takes a song's play state out into a PlaySnapshot and puts it back, so playback can resume from
 * a captured moment. Taking copies the Module's own fields, every channel and voice, the flow
 * markers and the finetunes of the song's samples; restoring writes the same things back.
 * Finetunes are gathered by walking each instrument's samples in order, skipping null slots and
 * the shared empty_sample. The vector is therefore positional: taking and restoring must see the
 * same instruments and samples.
 */
#include "music/play_snapshot.h"

#include <algorithm>
#include <iterator>

#include "music/play_state.h"

namespace {
// The samples a song owns; empty slots share empty_sample, which no song writes.
template <typename Visit>
void for_each_sample(const Module* m, Visit visit) {
    for (int32_t i = 0; i < m->instrument_count; ++i) {
        const Instrument& instrument = m->instruments[i];
        for (int32_t j = 0; j < instrument.sample_count; ++j) {
            if (instrument.samples[j] && instrument.samples[j] != &empty_sample) visit(instrument.samples[j]);
        }
    }
}
}  // namespace

std::vector<int8_t> music_sample_finetunes(const Module* m) {
    std::vector<int8_t> finetunes;
    for_each_sample(m, [&finetunes](const Sample* s) { finetunes.push_back(s->finetune); });
    return finetunes;
}

void music_set_sample_finetunes(Module* m, const std::vector<int8_t>& finetunes) {
    size_t next = 0;
    for_each_sample(m, [&](Sample* s) {
        // A shorter vector leaves the remaining samples' finetunes as they are, and extra entries
        // are ignored.
        if (next < finetunes.size()) s->finetune = finetunes[next++];
    });
}

void music_snapshot_take(const Module* m, PlaySnapshot* snapshot) {
    snapshot->position = *m;
    const PlayState* play = m->play;
    std::copy(std::begin(play->channels), std::end(play->channels), std::begin(snapshot->channels));
    std::copy(std::begin(play->voices), std::end(play->voices), std::begin(snapshot->voices));
    snapshot->loop_jump_row = play->loop_jump_row;
    snapshot->jump_mark = play->jump_mark;
    snapshot->finetunes = music_sample_finetunes(m);
}

void music_snapshot_restore(Module* m, const PlaySnapshot& snapshot) {
    // Read before *m is overwritten by the snapshot's copy of the Module.
    PlayState* play = m->play;
    *m = snapshot.position;
    std::copy(std::begin(snapshot.channels), std::end(snapshot.channels), std::begin(play->channels));
    std::copy(std::begin(snapshot.voices), std::end(snapshot.voices), std::begin(play->voices));
    play->loop_jump_row = snapshot.loop_jump_row;
    play->jump_mark = snapshot.jump_mark;
    music_set_sample_finetunes(m, snapshot.finetunes);
}
