/*
 * Checks the particle effect against the recording device fixture, with the random generator
 * reseeded to 1 before fx_particles_init so each test starts from the same particle array. A test
 * sets frame_dt, calls fx_particles_frame, and reads back either the global particles array or the
 * vertex bytes and call log the recording device captured. As the tests pin it down, a respawned
 * particle sits on a 200-unit shell, moves outward along the same ray at 25 to 50 units per
 * second, and has life 20, and its colour follows a ramp over that life.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fx/effects.h"
#include "fx/particles.h"
#include "services/clock.h"
#include "services/random.h"
#include "support/logged_call.h"
#include "support/recording_device.h"

namespace {
class Particles : public RecordingDeviceTest {
protected:
    void SetUp() override {
        RecordingDeviceTest::SetUp();
        // The seed comes before init, so the starting lives and positions that
        // StartSpreadOverTheCycle inspects are the same on every run.
        rand_seed(1);
        ASSERT_EQ(fx_particles_init(), 0);
    }
    void TearDown() override {
        fx_particles_cleanup();
        RecordingDeviceTest::TearDown();
    }
    // Reads vertex i of the first recorded buffer, taking vertices as 16 bytes with the colour at
    // offset 12, so vertex 2 reads bytes 44 to 47; memcpy avoids an unaligned uint32_t read.
    uint32_t vertex_color(int i) {
        uint32_t color;
        std::memcpy(&color, recording_buffers()[0]->bytes.data() + 16 * i + 12, 4);
        return color;
    }
};

TEST_F(Particles, RespawnRanges) {
    for (int i = 0; i < kParticleCount; ++i) {
        particle_respawn(i);
        const Particle& p = particles[i];
        const float speed = vec3_length(&p.velocity);
        EXPECT_NEAR(vec3_length(&p.position), 200.0f, 1e-3);
        EXPECT_GE(speed, 25.0f - 1e-3);
        EXPECT_LE(speed, 50.0f + 1e-3);
        EXPECT_NEAR(p.position.x / 200.0f, p.velocity.x / speed, 1e-5);  // same unit direction
        EXPECT_EQ(p.life, 20.0f);
    }
}

// Init spreads lives over the whole 20-second cycle and advances each particle by its elapsed
// time, so a particle with life 15 and speed 30 should be 200 + 5 * 30 = 350 from the centre.
TEST_F(Particles, StartSpreadOverTheCycle) {
    float shortest = 20, longest = 0;
    for (const Particle& p : particles) {
        shortest = std::min(shortest, p.life);
        longest = std::max(longest, p.life);
        // Still on its ray from the shell, as far out as the time passed.
        const float travelled = (20.0f - p.life) * vec3_length(&p.velocity);
        EXPECT_NEAR(vec3_length(&p.position), 200.0f + travelled, 0.05f);
    }
    EXPECT_LT(shortest, 1.0f);
    EXPECT_GT(longest, 19.0f);
}

TEST_F(Particles, ColourRamp) {
    // Colours are black at life 20 and 0, full white from 19 down to 1, and 0x80 grey halfway
    // through each one-second edge, with alpha always 0xFF.
    const std::pair<float, uint32_t> cases[] = {{19.5f, 0xFF808080u}, {20.0f, 0xFF000000u}, {19.0f, 0xFFFFFFFFu},
                                                {0.5f, 0xFF808080u},  {1.0f, 0xFFFFFFFFu},  {0.0f, 0xFF000000u},
                                                {10.0f, 0xFFFFFFFFu}};
    for (size_t i = 0; i < std::size(cases); ++i) particles[i].life = cases[i].first;
    // With a zero step, the lives set above are the ones the colours are computed from.
    frame_dt = 0;
    fx_particles_frame();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(vertex_color(static_cast<int>(i)), cases[i].second) << "life " << cases[i].first;
    }
}

// Particle 0 outlives its 0.25 seconds within the 0.5-second frame, so it is reborn on the shell
// with full life and does not move; particle 1 just moves by velocity * 0.5.
TEST_F(Particles, LongFrameRebirthsWithoutMoving) {
    particles[0].life = 0.25f;
    particles[1].life = 5.0f;
    const Vector3 before = particles[1].position;
    frame_dt = 0.5f;
    fx_particles_frame();
    EXPECT_EQ(particles[0].life, 20.0f);
    EXPECT_NEAR(vec3_length(&particles[0].position), 200.0f, 1e-3);
    EXPECT_FLOAT_EQ(particles[1].position.x, before.x + particles[1].velocity.x * 0.5f);
}

TEST_F(Particles, ZeroFrameTimeChangesNothing) {
    std::vector<Particle> before(particles, particles + kParticleCount);
    frame_dt = 0;
    fx_particles_frame();
    EXPECT_EQ(0, std::memcmp(before.data(), particles, sizeof particles));
}

// With the default configuration the frame never turns on software vertex processing, locks the
// first vertex buffer at its start, draws one point list of all particles, and ends by turning off
// point scaling.
TEST_F(Particles, SoftwareProcessingOnlyInMixedMode) {
    frame_dt = 0;
    const size_t mark = recording_log().size();
    fx_particles_frame();
    const auto calls = calls_since(mark);
    const std::string software_on = call("SetRenderState", D3DRS_SOFTWAREVERTEXPROCESSING, TRUE);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), software_on), 0);
    EXPECT_EQ(calls.front(), "vb1.Lock(0, 0, 0x2000)");
    EXPECT_EQ(calls.back(), call("SetRenderState", D3DRS_POINTSCALEENABLE, FALSE));
    const std::string draw = call("DrawPrimitive", D3DPT_POINTLIST, 0, kParticleCount);
    EXPECT_NE(std::find(calls.begin(), calls.end(), draw), calls.end());

    // The effect is cleaned up before the device is restarted with the mixed-mode configuration,
    // and it is then initialised again on that device.
    fx_particles_cleanup();
    RecordingConfig config;
    config.max_point_size = 1.0f;  // mixed mode
    start(config);
    ASSERT_EQ(fx_particles_init(), 0);
    const size_t mixed_mark = recording_log().size();
    fx_particles_frame();
    const auto mixed = calls_since(mixed_mark);
    // In mixed mode software processing is switched on as the third call and off as the last,
    // which accounts for the exactly two extra calls.
    EXPECT_EQ(mixed[2], software_on);
    EXPECT_EQ(mixed.back(), call("SetRenderState", D3DRS_SOFTWAREVERTEXPROCESSING, FALSE));
    EXPECT_EQ(mixed.size(), calls.size() + 2);
}
}  // namespace
