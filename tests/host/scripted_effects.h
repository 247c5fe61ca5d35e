// Effects whose inits answer as a test says and whose calls are logged.
#pragma once

struct ScriptedEffects {
    int mesh_init = 0, particles_init = 0, background_init = 0, scroller_init = 0;
};

void scripted_effects_set(const ScriptedEffects& results);
