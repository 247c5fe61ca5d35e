// The Direct3D 8 device on OpenGL shaders, which the presentation, the
// captures and the frame benchmark draw on: its picture lives in
// framebuffers of its own, shown in the window or handed back as RGBA rows.
#pragma once
#include <vector>

#include "platform/d3d8_rules/state_defaults.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_program_cache.h"
#include "platform/gl/gl_resources.h"

class GlDevice final : public GlRefCounted<IDirect3DDevice8> {
public:
    // width x height is the back buffer Direct3D sees; the picture itself is
    // drawn at the largest multiple of it that fits target_width x
    // target_height (never smaller), multisampled when that is larger.
    GlDevice(UINT width, UINT height, GlContextKind kind, bool has_s3tc, int target_width, int target_height);
    ~GlDevice() override;
    // Builds the back buffer in the asked formats; false when OpenGL refuses them.
    bool create_back_buffer(D3DFORMAT color, D3DFORMAT depth);

    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT SetVertexShader(DWORD fvf) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT base_vertex) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT min_index, UINT vertex_count, UINT start_index,
                                 UINT primitive_count) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override;

    // Reads the picture as rows of RGBA bytes, top row first.
    void read_back_buffer(std::vector<BYTE>* rgba);
    int picture_width() const { return picture_width_; }
    int picture_height() const { return picture_height_; }
    // Programs made so far, one per combination of states drawn with.
    size_t program_count() const { return programs_.size(); }

private:
    // Where a draw's vertices come from: a buffer object at a byte offset.
    struct VertexSource {
        GLuint buffer;
        size_t offset;
        UINT stride;
    };
    bool prepare_draw(D3DPRIMITIVETYPE type, const VertexSource& source);
    void apply_render_states();
    void bind_stages(const GlProgramKey& key);
    void set_uniforms(const GlProgram& program, const GlProgramKey& key);
    void bind_vertices(const VertexSource& source);
    // Makes the single-sampled picture current in resolved_framebuffer_.
    void resolve_picture();
    // Sets the picture's size for a target; true when it changed.
    bool fit_picture(int target_width, int target_height);
    // Gives the picture's buffers storage at its size.
    void store_picture();
    void follow_picture_target();
    void draw_to_picture();

    UINT width_, height_;
    GlContextKind kind_;
    bool has_s3tc_;
    int picture_width_ = 0, picture_height_ = 0;
    float picture_scale_ = 1.0f;  // picture pixels per back-buffer pixel
    // Drawing goes to framebuffer_; with multisampling it is resolved into
    // resolved_framebuffer_ for presenting and reading, otherwise the two are one.
    GLuint framebuffer_ = 0, color_buffer_ = 0, depth_buffer_ = 0;
    GLuint resolved_framebuffer_ = 0, resolved_color_buffer_ = 0;
    GLsizei samples_ = 0;
    GLenum color_internal_ = 0, depth_internal_ = 0;
    GLuint vertex_array_ = 0, stream_buffer_ = 0;
    GLuint samplers_[kD3d8Stages] = {};
    GlProgramCache programs_;
    DWORD render_state_[kD3d8RenderStateCount] = {};
    DWORD stage_state_[kD3d8Stages][kD3d8StageStateCount] = {};
    D3DMATRIX world_{}, view_{}, projection_{}, texture_matrix_[kD3d8Stages]{};
    IDirect3DBaseTexture8* textures_[kD3d8Stages] = {};
    DWORD fvf_ = 0;
    IDirect3DVertexBuffer8* stream_ = nullptr;
    UINT stream_stride_ = 0;
    IDirect3DIndexBuffer8* indices_ = nullptr;
    UINT base_vertex_ = 0;
    // Kept between read-backs: a fresh picture-sized buffer each frame costs
    // its page faults and zeroing every time.
    std::vector<BYTE> bottom_up_rows_;
};

// The device the backend created last, for readback by tools; null when none.
GlDevice* gl_live_device();
void gl_device_destroyed(GlDevice* device);
