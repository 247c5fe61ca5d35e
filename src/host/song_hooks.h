#pragma once

void host_start_song();
void host_stop_song();
