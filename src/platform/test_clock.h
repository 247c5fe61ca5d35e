// A counter held for picture tests, where the real one is used otherwise.
//
// QUILLFEN_TEST_CLOCK="FPS,SEED,FRAME" makes the counter move as an offline
// capture's does: its frequency is FPS steps of a frame, the first two
// reads (the random seed, the frame clock's start) give SEED, each later
// read (one per frame) one frame more, up to frame FRAME, where it stays.
// The presentation then shows exactly the capture's frame FRAME, for as long
// as it runs, so a screenshot taken at any time can be compared with it.
#pragma once
#include <cstdint>

// False, leaving the value alone, when QUILLFEN_TEST_CLOCK is not set (or
// not in that form): the caller reads its real counter then.
bool test_clock_frequency(int64_t* frequency);
bool test_clock_counter(int64_t* counter);
