/*
 * Opens the embedded song image as a memory file, ignoring the name.
 */
#include "music/memory_file.h"

void* memfile_open(void*) { return memfile_open_image(song_data, song_size); }
