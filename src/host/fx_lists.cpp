#include "host/fx_lists.h"

#include "fx/effects.h"
#include "gfx/device.h"
#include "host/messages.h"
#include "platform/kernel.h"
#include "platform/win_ui.h"
#include "services/random.h"

// The particles draw with the transforms and fog the mesh sets in the same
// frame, so the frame order is binding.
const FxInit fx_init_list[4] = {fx_mesh_init, fx_particles_init, fx_background_init, fx_scroller_init};
const FxFrame fx_frame_list[4] = {fx_background_frame, fx_mesh_frame, fx_particles_frame, fx_scroller_frame};
const FxCleanup fx_cleanup_list[4] = {fx_mesh_cleanup, fx_particles_cleanup, fx_background_cleanup,
                                      fx_scroller_cleanup};

int fx_init_all() {
    gfx_set_default_states();
    int64_t counter = 0;
    QueryPerformanceCounter(&counter);
    rand_seed(static_cast<uint32_t>(counter));

    // Every init runs, also after one has failed.
    int status = 0;
    for (FxInit init : fx_init_list) status |= init();
    if (status == 0) return 0;
    MessageBoxA(nullptr, kMessagePluginsTrouble, kMessageCaption, MB_OK);
    return -1;
}

void fx_cleanup_all() {
    for (FxCleanup cleanup : fx_cleanup_list) cleanup();
}
