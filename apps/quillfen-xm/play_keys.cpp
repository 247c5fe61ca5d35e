// The keys of play, from a terminal's bytes.
#include "play_system.h"

namespace {
constexpr char kEscape = 27;

PlayKey key_of(PlayAction action, int channel = 0) { return PlayKey{action, channel}; }

PlayKey arrow(char letter) {
    switch (letter) {
        case 'A': return key_of(PlayAction::earlier);
        case 'B': return key_of(PlayAction::later);
        case 'C': return key_of(PlayAction::next_order);
        case 'D': return key_of(PlayAction::previous_order);
        default: return {};
    }
}
}  // namespace

// Only the first key is decoded. An ESC with fewer than two bytes after it uses just that byte and
// yields none. ESC [ or ESC O plus an unknown letter uses all 3 bytes for none. So "\x1b[A"
// returns 3 with earlier.
int play_key_decode(const char* bytes, int count, PlayKey* key) {
    *key = {};
    if (count <= 0) return 0;
    const char b = bytes[0];
    if (b == kEscape) {
        if (count >= 3 && (bytes[1] == '[' || bytes[1] == 'O')) {
            *key = arrow(bytes[2]);
            return 3;
        }
        return 1;
    }
    // Byte 3 is Ctrl-C read as a plain byte.
    if (b == 'q' || b == 'Q' || b == 3) *key = key_of(PlayAction::quit);
    if (b == ' ') *key = key_of(PlayAction::pause);
    if (b == ',' || b == '<') *key = key_of(PlayAction::earlier);
    if (b == '.' || b == '>') *key = key_of(PlayAction::later);
    // Keys '1'-'9' mute channels 0-8, so '3' gives channel 2.
    if (b >= '1' && b <= '9') *key = key_of(PlayAction::mute, b - '1');
    if (b == '0') *key = key_of(PlayAction::mute, 9);
    if (b == 'n' || b == 'N') *key = key_of(PlayAction::next_song);
    if (b == 'p' || b == 'P') *key = key_of(PlayAction::previous_song);
    return 1;
}
