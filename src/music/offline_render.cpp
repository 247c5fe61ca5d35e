/*
 * Drives the player's block fill without an audio device. Start sizes the module's own render
 * buffers for a rate and resets playback. Each block call fills one interleaved stereo block into
 * those buffers, and stop empties them.
 */
#include "music/offline_render.h"

#include <cstddef>

#include "music/block_fill.h"
#include "music/play_state.h"

bool music_render_start(Module* module, uint32_t rate) {
    // Refuses a rate out of range, and refuses a second start while a render is active.
    if (!module || rate < kMinOutputRate || rate > kMaxOutputRate || module->play->render.active) return false;
    PlayState* play = module->play;
    play->geometry = output_geometry(rate);
    music_reset_play_state(module);
    play->render.area.assign(2 * static_cast<size_t>(play->geometry.block_frames), 0.0f);
    play->render.pcm.assign(2 * static_cast<size_t>(play->geometry.block_frames), 0);
    play->render.active = true;
    return true;
}

const int16_t* music_render_block(Module* module) {
    if (!module || !module->play->render.active) return nullptr;
    RenderBuffers& render = module->play->render;
    music_fill_block_into(module, render.area.data(), render.pcm.data(), nullptr);
    // The returned pointer is overwritten by the next block and released by music_render_stop.
    return render.pcm.data();
}

void music_render_stop(Module* module) {
    if (!module) return;
    RenderBuffers& render = module->play->render;
    render.active = false;
    render.area = {};
    render.pcm = {};
}
