// Loads a song built by the XM writer and runs its tick operation by hand.
#pragma once
#include "music/channel.h"
#include "music/block_fill.h"
#include "music/play_state.h"
#include "music/replay.h"
#include "support/xm_load.h"
#include "xm_writer.h"

class ReplayHarness {
public:
    explicit ReplayHarness(const xmw::Song& song, uint32_t rate = 44100, PlayProfile profile = PlayProfile::exact) {
        image_ = xmw::write(song);
        module_ = load_xm(image_, profile);
        if (!module_) return;
        music_set_rate(module_.get(), rate);
        music_reset_play_state(module_.get());
    }
    Module* m() { return module_.get(); }
    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) replay_tick(module_.get());
    }
    // Runs one tick and returns the channel as it is after it.
    const Channel& step(int channel = 0) {
        tick();
        return module_->play->channels[channel];
    }
    Channel& channel(int i = 0) { return module_->play->channels[i]; }
    Voice& voice(int channel = 0) { return *module_->play->channels[channel].voice; }

private:
    std::vector<uint8_t> image_;
    ModulePtr module_;
};

// A song of one pattern whose cells the test fills in, with one instrument
// playing a looping sample of 1000 frames (loop 200 to 1000).
struct TestSong {
    xmw::Song song;
    explicit TestSong(int channels = 2, int rows = 16, bool linear = true) {
        song.channels = static_cast<uint16_t>(channels);
        song.flags = linear ? kSongLinearFrequencyTable : 0;
        song.patterns.push_back(xmw::Pattern{static_cast<uint16_t>(rows), {}, xmw::Coding::packed});
        xmw::Sample sample = xmw::sine_sample(1000, 50, true, 10000);
        sample.loop = xmw::forward_loop;
        sample.loop_start = 200;
        sample.loop_length = 800;
        sample.volume = 48;
        sample.panning = 100;
        song.instruments.push_back(xmw::single_sample_instrument(sample));
    }
    xmw::Cell& cell(int row, int channel, int pattern = 0) {
        return song.patterns[pattern].at(row, channel, song.channels);
    }
    xmw::Instrument& instrument(int i = 0) { return song.instruments[i]; }
};
