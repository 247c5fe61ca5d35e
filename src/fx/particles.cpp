// The particle burst: 1024 additive point sprites flying out from a shell
// around the mesh, drawn with the transforms and fog the mesh set this frame.
#include "fx/particles.h"

#include <cmath>
#include <cstring>

#include "fx/effects.h"
#include "gfx/device.h"
#include "gfx/texture.h"
#include "services/clock.h"
#include "services/random.h"

extern const uint8_t particle_image[];

Particle particles[kParticleCount];

namespace {
constexpr DWORD kParticleFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
constexpr float kLife = 20.0f;

struct ParticleVertex {
    float x, y, z;
    D3DCOLOR color;
};

constexpr RenderStatePair particle_states[14] = {
    {D3DRS_ZENABLE, D3DZB_TRUE},
    {D3DRS_ZWRITEENABLE, FALSE},
    {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_LIGHTING, FALSE},
    {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},  // additive: source and destination added whole
    {D3DRS_DESTBLEND, D3DBLEND_ONE},
    {D3DRS_POINTSIZE_MIN, gfx_float_bits(0.0f)},
    {D3DRS_POINTSCALE_A, gfx_float_bits(0.0f)},
    {D3DRS_POINTSCALE_B, gfx_float_bits(0.0f)},
    {D3DRS_POINTSCALE_C, gfx_float_bits(0.5f)},
    {D3DRS_POINTSIZE, gfx_float_bits(32.0f)},
    {D3DRS_POINTSPRITEENABLE, TRUE},
    {D3DRS_POINTSCALEENABLE, TRUE},
};

constexpr RenderStatePair particle_sprite_off_states[2] = {
    {D3DRS_POINTSPRITEENABLE, FALSE},
    {D3DRS_POINTSCALEENABLE, FALSE},
};

IDirect3DTexture8* particle_texture = nullptr;
IDirect3DVertexBuffer8* particle_vertex_buffer = nullptr;

// Under additive blending black is invisible: a grey ramp is the fade.
D3DCOLOR particle_color(float life) {
    float grey;
    if (life > 19.0f) {
        grey = (20.0f - life) * 255.0f;
    } else if (life < 1.0f) {
        grey = life * 255.0f;
    } else {
        return 0xFFFFFFFFu;
    }
    const auto g = static_cast<uint32_t>(std::lrint(grey)) & 0xFF;  // ties to even
    return 0xFF000000u | g * 0x10101u;
}
}  // namespace

void particle_respawn(int i) {
    Particle& p = particles[i];
    const float r1 = static_cast<float>(rand_next());
    const float r2 = static_cast<float>(rand_next());
    const float r3 = static_cast<float>(rand_next());
    // A random point in a cube, not on the sphere: the directions bunch a little toward its corners.
    p.position = {0.5f - r1 * rand_unit, 0.5f - r2 * rand_unit, 0.5f - r3 * rand_unit};
    vec3_normalize(&p.position);
    p.velocity = p.position;
    vec3_scale(&p.position, 200.0f);
    const float r4 = static_cast<float>(rand_next());
    vec3_scale(&p.velocity, (r4 * rand_unit + 1.0f) * 25.0f);
    p.life = kLife;
}

int fx_particles_init() {
    particle_texture = nullptr;
    particle_vertex_buffer = nullptr;
    if (gfx_load_texture(particle_image, &particle_texture, 32, 32, D3DFMT_R5G6B5, 0) != 0) return -1;
    for (int i = 0; i < kParticleCount; ++i) {
        particle_respawn(i);
        // Start each as if part of its life had passed, spread over the cycle.
        const float t = static_cast<float>(rand_next()) * rand_unit;
        Particle& p = particles[i];
        Vector3 travelled;
        vec3_scaled(&p.velocity, p.life, &travelled);
        vec3_scale(&travelled, t);
        vec3_add(&p.position, &travelled);
        p.life = p.life - t * p.life;
    }
    const DWORD usage = D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS | D3DUSAGE_DYNAMIC;
    return gfx_device->CreateVertexBuffer(kParticleCount * sizeof(ParticleVertex), usage, kParticleFvf,
                                          D3DPOOL_DEFAULT, &particle_vertex_buffer) == D3D_OK
               ? 0
               : -1;
}

void fx_particles_frame() {
    BYTE* locked = nullptr;
    // A buffer that cannot be locked this frame is drawn as it was, and the
    // particles stand still rather than be written nowhere.
    if (particle_vertex_buffer->Lock(0, 0, &locked, D3DLOCK_DISCARD) == D3D_OK) {
        for (int i = 0; i < kParticleCount; ++i) {
            Particle& p = particles[i];
            const ParticleVertex vertex = {p.position.x, p.position.y, p.position.z, particle_color(p.life)};
            std::memcpy(locked + sizeof(ParticleVertex) * i, &vertex, sizeof vertex);
            p.life = p.life - frame_dt;
            if (p.life < 0.0f) {
                particle_respawn(i);
            } else {
                Vector3 moved;
                vec3_scaled(&p.velocity, frame_dt, &moved);
                vec3_add(&p.position, &moved);
            }
        }
        particle_vertex_buffer->Unlock();
    }
    const bool mixed = gfx_vertex_processing == D3DCREATE_MIXED_VERTEXPROCESSING;
    if (mixed) gfx_device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, TRUE);
    gfx_device->SetTexture(0, particle_texture);
    gfx_apply_render_states(particle_states, 14);
    gfx_device->SetVertexShader(kParticleFvf);
    gfx_device->SetStreamSource(0, particle_vertex_buffer, sizeof(ParticleVertex));
    gfx_device->DrawPrimitive(D3DPT_POINTLIST, 0, kParticleCount);
    gfx_apply_render_states(particle_sprite_off_states, 2);
    if (mixed) gfx_device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, FALSE);
}

void fx_particles_cleanup() {
    if (particle_vertex_buffer) particle_vertex_buffer->Release();
    if (particle_texture) particle_texture->Release();
}
