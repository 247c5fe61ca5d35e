// Which rules a loaded song plays by. The exact profile is the player as
// the presentation has always played; the tracker profile plays songs as
// FastTracker 2, the tracker the format comes from, played them, for
// people who open their own songs. A song's profile is chosen when it is
// loaded and kept with it, so players of both kinds run side by side.
#pragma once
#include <cstdint>

enum class PlayProfile : uint8_t {
    exact = 0,
    tracker = 1,
};

inline bool profile_is_tracker(PlayProfile profile) { return profile == PlayProfile::tracker; }
