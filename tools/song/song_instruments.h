// The presentation song's instruments, synthesised: drums from noise and
// swept sines, bass, pad, arpeggio and lead from single cycles.
#pragma once
#include "xm_writer.h"

enum SongInstrument : uint8_t {
    kKick = 1,
    kSnare,
    kHat,
    kCrash,
    kBass,
    kPad,
    kArp,
    kLead,
    kInstrumentCount = kLead,
};

std::vector<xmw::Instrument> song_instruments();
