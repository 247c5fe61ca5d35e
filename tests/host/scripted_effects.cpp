/*
 * Provides the four effects' init, frame and cleanup functions for host tests. Every call appends
 * its name to the recording, so the host's call order shows in the log. Inits return whatever the
 * last scripted_effects_set stored.
 */
#include "host/scripted_effects.h"

#include "fx/effects.h"
#include "platform/fake/recording.h"

namespace {
// All fields start at zero, so every init succeeds until a test sets otherwise.
ScriptedEffects results;

// Logs the call before answering, so a failing init still appears in the log.
int init(const char* name, int result) {
    recording_note(std::string(name) + "()");
    return result;
}
}  // namespace

void scripted_effects_set(const ScriptedEffects& r) { results = r; }

int fx_mesh_init() { return init("fx_mesh_init", results.mesh_init); }
void fx_mesh_frame() { recording_note("fx_mesh_frame()"); }
void fx_mesh_cleanup() { recording_note("fx_mesh_cleanup()"); }
int fx_particles_init() { return init("fx_particles_init", results.particles_init); }
void fx_particles_frame() { recording_note("fx_particles_frame()"); }
void fx_particles_cleanup() { recording_note("fx_particles_cleanup()"); }
int fx_background_init() { return init("fx_background_init", results.background_init); }
void fx_background_frame() { recording_note("fx_background_frame()"); }
void fx_background_cleanup() { recording_note("fx_background_cleanup()"); }
int fx_scroller_init() { return init("fx_scroller_init", results.scroller_init); }
void fx_scroller_frame() { recording_note("fx_scroller_frame()"); }
void fx_scroller_cleanup() { recording_note("fx_scroller_cleanup()"); }
