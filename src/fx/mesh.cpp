// The reflective mesh: a packed mesh tumbling and drifting before a rising
// and sinking camera, textured by its own coordinates (stage 0) times an
// environment picture looked up by camera-space normals (stage 1), in fog.
#include "fx/mesh.h"

#include <cmath>
#include <cstring>

#include "fx/effects.h"
#include "gfx/device.h"
#include "gfx/texture.h"
#include "services/clock.h"

// The packed mesh, read little-endian: a float scale, the vertex count and index count as 16-bit
// words, then the 16-bit indices, then 16 bytes per vertex (position, normal and texture
// coordinates, each as three or two signed words).
extern const uint8_t mesh_data[];
extern const uint8_t mesh_texture_a_image[];
extern const uint8_t mesh_texture_b_image[];

Camera mesh_camera;
// Seven phases in radians, advanced each frame: 0 moves the camera, 1 to 3 turn the mesh, and 4 to
// 6 move it.
float mesh_angles[7];

namespace {
constexpr DWORD kMeshFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
// Multiplying by this maps a signed word into about -1..1, so 32767 gives 1.0.
constexpr float kUnit = 3.051851e-05f;  // 1 / 32767 as a float
constexpr float kPhaseLimit = 6.283184f;  // a little below 2 pi

struct MeshVertex {
    float x, y, z, nx, ny, nz, u, v;
};

constexpr float kInitialAngles[7] = {2.0f, 3.0f, 2.0f, 4.5f, 1.0f, 3.9f, 2.5f};
constexpr float mesh_angle_speeds[7] = {1.47f, 1.0f, 0.7f, 1.3f, 0.033f, 0.023f, 0.43f};

// Stage 1 multiplies the camera-space normal, as a row (x, y, z, 1), by this matrix and keeps two
// coordinates: u = 0.1x + 0.2y + 0.3z + 0.5 and v = 0.2x + 0.1y + 0.2z + 0.5. A normal of (0, 0,
// 1) gives (0.8, 0.7).
const Matrix44 mesh_texture_matrix = {{{0.1f, 0.2f, 0.3f, 0}, {0.2f, 0.1f, 0.3f, 0}, {0.3f, 0.2f, 0.1f, 0},
                                       {0.5f, 0.5f, 0, 1}}};

constexpr RenderStatePair mesh_states[11] = {
    {D3DRS_ZENABLE, D3DZB_TRUE},
    {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_CULLMODE, D3DCULL_CW},
    {D3DRS_LIGHTING, FALSE},
    {D3DRS_ALPHABLENDENABLE, FALSE},
    {D3DRS_FOGENABLE, TRUE},
    {D3DRS_FOGTABLEMODE, D3DFOG_LINEAR},
    {D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
    {D3DRS_FOGCOLOR, 0x000000},  // black
    {D3DRS_FOGSTART, gfx_float_bits(1024.0f)},
    {D3DRS_FOGEND, gfx_float_bits(2048.0f)},
};

IDirect3DTexture8* mesh_texture_a = nullptr;
IDirect3DTexture8* mesh_texture_b = nullptr;
IDirect3DVertexBuffer8* mesh_vertex_buffer = nullptr;
IDirect3DIndexBuffer8* mesh_index_buffer = nullptr;
UINT mesh_vertex_count = 0;
UINT mesh_index_count = 0;

// The sign comes from the cast, so the bytes FF FF read as -1.
int16_t word_at(const uint8_t* bytes) { return static_cast<int16_t>(bytes[0] | (bytes[1] << 8)); }

bool decode_vertices(const uint8_t* packed, float scale) {
    BYTE* locked = nullptr;
    // Nothing is written through a lock that failed.
    if (mesh_vertex_buffer->Lock(0, 0, &locked, 0) != D3D_OK) return false;
    for (UINT i = 0; i < mesh_vertex_count; ++i) {
        const uint8_t* w = packed + 16 * i;
        // Positions are scaled by the header's float. Texture coordinates are multiplied by 8, so
        // a word of 16384 gives u of about 4.0 and the texture repeats across the mesh.
        const MeshVertex vertex = {
            word_at(w) * scale * kUnit,      word_at(w + 2) * scale * kUnit,  word_at(w + 4) * scale * kUnit,
            word_at(w + 6) * kUnit,          word_at(w + 8) * kUnit,          word_at(w + 10) * kUnit,
            (8 * word_at(w + 12)) * kUnit,   (8 * word_at(w + 14)) * kUnit,
        };
        std::memcpy(locked + sizeof(MeshVertex) * i, &vertex, sizeof vertex);
    }
    mesh_vertex_buffer->Unlock();
    return true;
}

bool copy_indices(const uint8_t* packed) {
    BYTE* locked = nullptr;
    if (mesh_index_buffer->Lock(0, 0, &locked, 0) != D3D_OK) return false;
    // The indices are copied byte for byte, so the packed words must already be in D3DFMT_INDEX16
    // layout.
    std::memcpy(locked, packed, 2 * static_cast<size_t>(mesh_index_count));
    mesh_index_buffer->Unlock();
    return true;
}
}  // namespace

int fx_mesh_init() {
    // The pointers are nulled first so that cleanup after a failed init releases only what was
    // created.
    mesh_texture_a = mesh_texture_b = nullptr;
    mesh_vertex_buffer = nullptr;
    mesh_index_buffer = nullptr;
    std::memcpy(mesh_angles, kInitialAngles, sizeof mesh_angles);
    if (gfx_load_texture(mesh_texture_a_image, &mesh_texture_a, 256, 256, D3DFMT_R5G6B5, 0) != 0) return -1;
    if (gfx_load_texture(mesh_texture_b_image, &mesh_texture_b, 256, 256, D3DFMT_R5G6B5, 0) != 0) return -1;

    float scale;
    std::memcpy(&scale, mesh_data, 4);
    mesh_vertex_count = static_cast<uint16_t>(mesh_data[4] | (mesh_data[5] << 8));
    mesh_index_count = static_cast<uint16_t>(mesh_data[6] | (mesh_data[7] << 8));
    const uint8_t* indices = mesh_data + 8;
    // The vertices follow the index block, which is 2 bytes per index.
    const uint8_t* vertices = indices + 2 * mesh_index_count;

    // 32 bytes is sizeof(MeshVertex), eight floats, and matches the stride given to
    // SetStreamSource.
    if (gfx_device->CreateVertexBuffer(mesh_vertex_count * 32, D3DUSAGE_WRITEONLY, kMeshFvf, D3DPOOL_DEFAULT,
                                       &mesh_vertex_buffer) != D3D_OK) {
        return -1;
    }
    if (!decode_vertices(vertices, scale)) return -1;
    if (gfx_device->CreateIndexBuffer(mesh_index_count * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                      &mesh_index_buffer) != D3D_OK) {
        return -1;
    }
    if (!copy_indices(indices)) return -1;

    camera_init(&mesh_camera);
    mesh_camera.far_z = 2048.0f;
    mesh_camera.target = {0, 0, 0};
    return 0;
}

void mesh_update_transforms() {
    // Only z moves, between -500 and 500, while the camera looks at the origin from 1000 units
    // down y.
    mesh_camera.position = {0, -1000, 500 * std::cos(mesh_angles[0])};
    camera_look_at(&mesh_camera);
    camera_apply_projection(&mesh_camera);
    camera_apply_view(&mesh_camera);

    Matrix44 world;
    mat44_identity(&world);
    mat44_from_euler_xyz(&world, mesh_angles[1], mesh_angles[2], mesh_angles[3]);
    // Row 3 carries the translation, since Direct3D multiplies row vectors.
    world.m[3][0] = 500 * std::cos(mesh_angles[4]);
    world.m[3][1] = 250 * std::sin(mesh_angles[5]);
    world.m[3][2] = 500 * std::cos(mesh_angles[6]);
    gfx_device->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(&world));

    // Used first, then advanced: the first frame shows the initial phases.
    for (int i = 0; i < 7; ++i) {
        mesh_angles[i] = mesh_angles[i] + frame_dt * mesh_angle_speeds[i] * 0.1f;
        // A phase that passes the limit loses it once. For example, 6.28 plus a step of 0.01
        // becomes 0.006816.
        if (mesh_angles[i] > kPhaseLimit) mesh_angles[i] -= kPhaseLimit;
    }
}

void fx_mesh_frame() {
    mesh_update_transforms();
    gfx_device->SetTexture(0, mesh_texture_a);
    gfx_device->SetTexture(1, mesh_texture_b);
    gfx_device->SetTransform(D3DTS_TEXTURE1, reinterpret_cast<const D3DMATRIX*>(&mesh_texture_matrix));
    gfx_device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    gfx_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    gfx_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    gfx_apply_render_states(mesh_states, 11);
    gfx_device->SetVertexShader(kMeshFvf);
    gfx_device->SetStreamSource(0, mesh_vertex_buffer, 32);
    gfx_device->SetIndices(mesh_index_buffer, 0);
    // The draw assumes a triangle list, so it takes a third of the index count as the triangle
    // count.
    gfx_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, mesh_vertex_count, 0, mesh_index_count / 3);
    // Stage 1 is put back to pass-through and disabled, so effects drawn later are not multiplied
    // by the environment texture.
    gfx_device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    gfx_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_PASSTHRU);  // the vertices' own set 0
    gfx_device->SetTexture(1, nullptr);
    gfx_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

void fx_mesh_cleanup() {
    if (mesh_vertex_buffer) mesh_vertex_buffer->Release();
    if (mesh_index_buffer) mesh_index_buffer->Release();
    if (mesh_texture_a) mesh_texture_a->Release();
    if (mesh_texture_b) mesh_texture_b->Release();
}
