// The presentation with a song that does not load: no box, a silent run.
// This executable links these bytes in place of the real song.
#include <gtest/gtest.h>

#include "host/host.h"
#include "host/scripted_effects.h"
#include "platform/fake/fake_waveout.h"
#include "platform/fake/recording.h"

extern const uint8_t song_data[] = {'N', 'o', 't', ' ', 'a', 'n', ' ', 'X', 'M'};
extern const int32_t song_size = 9;

namespace {
TEST(BrokenSong, RunsSilentlyWithoutABox) {
    recording_reset();
    fake_waveout_reset();
    scripted_effects_set({});
    EXPECT_EQ(host_run(), 0);
    EXPECT_TRUE(recording_calls({"MessageBoxA"}).empty());
    EXPECT_TRUE(recording_calls({"waveOutWrite", "waveOutPrepareHeader"}).empty());
    EXPECT_EQ(recording_calls({"waveOutOpen", "waveOutClose"}),
              (std::vector<std::string>{"waveOutClose(null)", "waveOutOpen(44100)", "waveOutClose(device)"}));
    EXPECT_FALSE(fake_waveout_open());
}
}  // namespace
