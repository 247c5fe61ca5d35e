/* Renders an XM song to raw 16-bit stereo PCM at 44100 Hz on stdout, one pass. */
#include <quillfen/xm.h>
#include <stdio.h>

int main(int argc, char** argv) {
    char why[256];
    qfxm_player* player = qfxm_load_file(argc > 1 ? argv[1] : "", 44100, why, sizeof why);
    if (!player) {
        fprintf(stderr, "cannot play: %s\n", why);
        return 1;
    }
    qfxm_set_passes(player, 1);
    int16_t pcm[2 * 4096];
    size_t frames;
    while ((frames = qfxm_render_s16(player, pcm, 4096)) > 0) fwrite(pcm, 4, frames, stdout);
    qfxm_free(player);
    return 0;
}
