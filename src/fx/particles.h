// The particle pool, for tests.
#pragma once
#include "gfx/math3d.h"

struct Particle {
    Vector3 position;  // in the mesh's object space
    Vector3 velocity;  // units per second
    float life;        // seconds left, 20 at birth
};

constexpr int kParticleCount = 1024;
extern Particle particles[kParticleCount];

void particle_respawn(int index);
