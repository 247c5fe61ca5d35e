// A valid XM song described by fuzzer bytes: channels, orders, patterns of
// any notes, volume-column bytes and effects with any parameters,
// instruments with envelopes, auto-vibrato and samples of both widths with
// any loops. The writer turns it into an image the loader accepts, so the
// bytes reach the replay, the modulators, voice control and the mixer.
// For the tracker profile it may also be written in the older layouts, and
// with instruments of more than 16 samples.
#pragma once
#include "fuzz_input.h"
#include "xm_writer.h"

xmw::Song fuzz_song(FuzzInput& in, bool tracker);
