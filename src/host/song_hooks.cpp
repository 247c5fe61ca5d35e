#include "host/song_hooks.h"

void host_start_song() {}
void host_stop_song() {}
