// A Direct3D 8 device on OpenGL shaders, the same code on an OpenGL 3.3
// core context and on OpenGL ES 3.0. It follows Direct3D's conventions
// where the two differ: pixel centres on integer coordinates, depth from 0
// to 1, row-vector matrices, a left-handed view space, clockwise front
// faces on screen and W-based table fog. The rules every device shares
// (defaults, vertex layouts, which calls are refused) come from d3d8_rules.
#include "platform/gl/gl_device.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d8_rules/draw_checks.h"
#include "platform/d3d8_rules/fvf_layout.h"
#include "platform/d3d8_rules/state_checks.h"
#include "platform/gl/gl_shader_source.h"
#include "platform/gl/gl_transforms.h"

namespace {
// Takes the new reference before dropping the old one, so rebinding the object already in the slot
// never lets its count reach zero in between. Every binding the device holds goes through here.
template <typename T>
void hold(T*& slot, T* object) {
    if (object) object->AddRef();
    if (slot) slot->Release();
    slot = object;
}

// Direct3D keeps float render states such as fog start and point size as the bits of a float in a
// DWORD; memcpy reads them back, e.g. 0x3F800000 gives 1.0f.
float float_of(DWORD bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// D3DCOLOR is ARGB in one DWORD: 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255, about
// 0.5.
void color_of(D3DCOLOR argb, float out[4]) {
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

// Any blend value without a case here falls back to GL_ONE.
GLenum blend_factor(DWORD blend) {
    switch (blend) {
        case D3DBLEND_ZERO: return GL_ZERO;
        case D3DBLEND_ONE: return GL_ONE;
        case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
        default: return GL_ONE;
    }
}

// A minification filter at or above LINEAR counts as linear; the mip filter picks the mipmap mode,
// e.g. LINEAR with mip POINT gives GL_LINEAR_MIPMAP_NEAREST, and any mip filter beyond POINT
// blends between levels.
GLint min_filter(DWORD min, DWORD mip) {
    const bool linear = min >= D3DTEXF_LINEAR;
    if (mip == D3DTEXF_NONE) return linear ? GL_LINEAR : GL_NEAREST;
    if (mip == D3DTEXF_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

// Any type not listed, triangle fan included, draws as GL_TRIANGLE_FAN.
GLenum gl_mode(D3DPRIMITIVETYPE type) {
    switch (type) {
        case D3DPT_POINTLIST: return GL_POINTS;
        case D3DPT_LINELIST: return GL_LINES;
        case D3DPT_LINESTRIP: return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
        default: return GL_TRIANGLE_FAN;
    }
}

// The largest size of the back buffer's shape inside the target, and never
// below the back buffer itself: a small screen gets the scaled picture.
float scale_to_fit(UINT width, UINT height, int target_width, int target_height) {
    // A target of 0 on either side means none, so the picture keeps the back buffer's size. A 640
    // x 480 back buffer in 1920 x 1080 gets min(3, 2.25) = 2.25; in 320 x 240 the 0.5 is raised to
    // 1.
    if (target_width <= 0 || target_height <= 0) return 1.0f;
    const float scale = std::min(static_cast<float>(target_width) / static_cast<float>(width),
                                 static_cast<float>(target_height) / static_cast<float>(height));
    return std::max(scale, 1.0f);
}

// OpenGL ES has no 32-bit integer depth; its 32-bit float depth keeps at
// least as much precision over Direct3D's 0..1.
GLenum depth_format(D3DFORMAT depth, GlContextKind kind) {
    // Depth formats other than D16 and D32 give 0, which create_back_buffer treats as unsupported.
    if (depth == D3DFMT_D16) return GL_DEPTH_COMPONENT16;
    if (depth == D3DFMT_D32) return kind == GlContextKind::core ? GL_DEPTH_COMPONENT32 : GL_DEPTH_COMPONENT32F;
    return 0;
}

// Only these two back buffer formats have a GL match; any other gives 0 and create_back_buffer
// fails.
GLenum color_format(D3DFORMAT color) {
    if (color == D3DFMT_X8R8G8B8) return GL_RGB8;
    if (color == D3DFMT_R5G6B5) return GL_RGB565;
    return 0;
}

// With a buffer bound, GL takes byte offsets into it in pointer arguments.
void* byte_offset(size_t offset) { return reinterpret_cast<void*>(offset); }

// The sample count asked for when the picture is scaled up; create_back_buffer lowers it to what
// the driver offers.
constexpr GLsizei kWantedSamples = 4;
}  // namespace

GlDevice::GlDevice(UINT width, UINT height, GlContextKind kind, bool has_s3tc, int target_width, int target_height)
    : width_(width), height_(height), kind_(kind), has_s3tc_(has_s3tc), programs_(kind) {
    // The picture size and scale are settled first, since create_back_buffer sizes its storage and
    // decides multisampling from them.
    fit_picture(target_width, target_height);
    d3d8_default_render_states(render_state_);
    for (DWORD stage = 0; stage < kD3d8Stages; ++stage) d3d8_default_stage_states(stage, stage_state_[stage]);
    for (D3DMATRIX* m : {&world_, &view_, &projection_, &texture_matrix_[0], &texture_matrix_[1]}) {
        // Only the diagonals are written, turning the five matrices into identity.
        for (int i = 0; i < 4; ++i) m->m[i][i] = 1.0f;
    }
}

GlDevice::~GlDevice() {
    gl_device_destroyed(this);
    // hold with null releases each texture and buffer the device still holds.
    for (auto& texture : textures_) hold<IDirect3DBaseTexture8>(texture, nullptr);
    hold<IDirect3DVertexBuffer8>(stream_, nullptr);
    hold<IDirect3DIndexBuffer8>(indices_, nullptr);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // Without multisampling resolved_framebuffer_ is framebuffer_ itself, so the shared name is
    // deleted once, below.
    if (resolved_framebuffer_ != framebuffer_) gl.DeleteFramebuffers(1, &resolved_framebuffer_);
    if (framebuffer_) gl.DeleteFramebuffers(1, &framebuffer_);
    if (resolved_color_buffer_) gl.DeleteRenderbuffers(1, &resolved_color_buffer_);
    if (color_buffer_) gl.DeleteRenderbuffers(1, &color_buffer_);
    if (depth_buffer_) gl.DeleteRenderbuffers(1, &depth_buffer_);
    if (vertex_array_) gl.DeleteVertexArrays(1, &vertex_array_);
    if (stream_buffer_) gl.DeleteBuffers(1, &stream_buffer_);
    gl.DeleteSamplers(static_cast<GLsizei>(kD3d8Stages), samplers_);
}

// Returns true only when the picture's pixel size changed, so storage is reallocated only then;
// 640 x 480 at scale 2.25 gives 1440 x 1080.
bool GlDevice::fit_picture(int target_width, int target_height) {
    const float scale = scale_to_fit(width_, height_, target_width, target_height);
    // Rounded down, so the picture never exceeds its target.
    const int width = static_cast<int>(static_cast<float>(width_) * scale);
    const int height = static_cast<int>(static_cast<float>(height_) * scale);
    if (width == picture_width_ && height == picture_height_) return false;
    picture_scale_ = scale;
    picture_width_ = width;
    picture_height_ = height;
    return true;
}

// Sizes every renderbuffer to the picture; with samples_ 0 the multisample call gives ordinary
// storage. The resolved buffer stays single-sampled as the blit target. Attachments are untouched,
// so this runs both at creation and after a size change.
void GlDevice::store_picture() {
    gl.BindRenderbuffer(GL_RENDERBUFFER, color_buffer_);
    gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, color_internal_, picture_width_, picture_height_);
    gl.BindRenderbuffer(GL_RENDERBUFFER, depth_buffer_);
    gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, depth_internal_, picture_width_, picture_height_);
    if (resolved_color_buffer_) {
        gl.BindRenderbuffer(GL_RENDERBUFFER, resolved_color_buffer_);
        gl.RenderbufferStorage(GL_RENDERBUFFER, color_internal_, picture_width_, picture_height_);
    }
}

// A target that changed size (a page's canvas follows its window) gets a
// picture drawn at its new size, so it stays sharp.
void GlDevice::follow_picture_target() {
    int target_width = 0, target_height = 0;
    // glctx_picture_target gives 0 x 0 to keep the back buffer's size, which fit_picture turns
    // into scale 1.
    glctx_picture_target(&target_width, &target_height);
    if (fit_picture(target_width, target_height)) store_picture();
}

bool GlDevice::create_back_buffer(D3DFORMAT color, D3DFORMAT depth) {
    color_internal_ = color_format(color);
    depth_internal_ = depth_format(depth, kind_);
    // Fails before any GL object is made when either format has no GL match.
    if (!color_internal_ || !depth_internal_) return false;
    // Earlier GL errors are drained so the error checks below see only errors from this setup.
    while (gl.GetError() != GL_NO_ERROR) {
    }
    // Only a picture drawn above the back buffer's size is multisampled: at
    // that size it stays the very picture Direct3D would give.
    if (picture_scale_ > 1.0f) {
        GLint max_samples = 0;
        gl.GetIntegerv(GL_MAX_SAMPLES, &max_samples);
        // A driver maximum of 8 gives 4 samples; a maximum of 1 gives 0, meaning single sampling.
        samples_ = std::min<GLsizei>(kWantedSamples, max_samples);
        if (samples_ < 2) samples_ = 0;
    }
    gl.GenFramebuffers(1, &framebuffer_);
    gl.GenRenderbuffers(1, &color_buffer_);
    gl.GenRenderbuffers(1, &depth_buffer_);
    // The single-sampled copy exists only when multisampling, as the target of resolve_picture.
    if (samples_ > 0) gl.GenRenderbuffers(1, &resolved_color_buffer_);
    store_picture();
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_buffer_);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_buffer_);
    if (gl.GetError() != GL_NO_ERROR || gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        return false;
    }
    // Equal framebuffers mean nothing needs resolving; resolve_picture and the destructor test
    // exactly this.
    resolved_framebuffer_ = framebuffer_;
    if (samples_ > 0) {
        gl.GenFramebuffers(1, &resolved_framebuffer_);
        gl.BindFramebuffer(GL_FRAMEBUFFER, resolved_framebuffer_);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolved_color_buffer_);
        if (gl.GetError() != GL_NO_ERROR || gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            return false;
        }
    }
    gl.GenVertexArrays(1, &vertex_array_);
    gl.GenBuffers(1, &stream_buffer_);
    // One sampler per stage, bound to its unit once here; bind_stages only changes filters
    // afterwards.
    gl.GenSamplers(static_cast<GLsizei>(kD3d8Stages), samplers_);
    for (DWORD stage = 0; stage < kD3d8Stages; ++stage) {
        // No addressing mode is offered: Direct3D's default, wrap.
        gl.SamplerParameteri(samplers_[stage], GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl.SamplerParameteri(samplers_[stage], GL_TEXTURE_WRAP_T, GL_REPEAT);
        gl.BindSampler(stage, samplers_[stage]);
    }
    // Leaves the picture's framebuffer and viewport bound for the first draw.
    draw_to_picture();
    // Less-or-equal matches Direct3D's default depth comparison.
    gl.DepthFunc(GL_LEQUAL);
    // Desktop OpenGL takes point sizes from the shader only when asked; ES always does.
    if (kind_ == GlContextKind::core) gl.Enable(GL_PROGRAM_POINT_SIZE);
    return true;
}

// The viewport covers the whole picture; vertices stay in back-buffer
// coordinates and the viewport scales them.
void GlDevice::draw_to_picture() {
    // Called again after Present and read_back_buffer, which bind other framebuffers and
    // viewports, so later draws go back to the picture.
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl.Viewport(0, 0, picture_width_, picture_height_);
}

void GlDevice::resolve_picture() {
    // Nothing to resolve without multisampling: the picture is already single-sampled.
    if (resolved_framebuffer_ == framebuffer_) return;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_framebuffer_);
    // Source and destination are the same size, so the blit only merges samples and never scales.
    gl.BlitFramebuffer(0, 0, picture_width_, picture_height_, 0, 0, picture_width_, picture_height_,
                       GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

HRESULT GlDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD) {
    if (const HRESULT refused = d3d8_check_clear(count, rects, flags)) return refused;
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        float rgba[4];
        color_of(color, rgba);
        gl.ClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        // Colour writes are switched fully on so the clear reaches every channel.
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        // Direct3D clears depth whatever the depth-write state says.
        gl.DepthMask(GL_TRUE);
        // When the loaded ClearDepthf entry point is null, the double-precision ClearDepth is
        // used.
        if (gl.ClearDepthf) gl.ClearDepthf(z); else gl.ClearDepth(z);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    // Flags naming neither target nor depth clear nothing but still succeed.
    if (mask) gl.Clear(mask);
    return D3D_OK;
}

HRESULT GlDevice::Present(const RECT*, const RECT*, HWND, const void*) {
    int window_width = 0, window_height = 0;
    glctx_drawable_size(&window_width, &window_height);
    // A window of zero size presents nothing and swaps nothing.
    if (window_width > 0 && window_height > 0) {
        // Scale to the window with the aspect ratio kept, bars in black.
        int width = window_width;
        // Letterboxing: a 1440 x 1080 picture in a 1920 x 1200 window first gets height 1920 *
        // 1080 / 1440 = 1440, too tall, so height 1200 and width 1600, at x 160, y 0. The 64-bit
        // products keep large sizes from overflowing.
        int height = static_cast<int>(static_cast<int64_t>(window_width) * picture_height_ / picture_width_);
        if (height > window_height) {
            height = window_height;
            width = static_cast<int>(static_cast<int64_t>(window_height) * picture_width_ / picture_height_);
        }
        const int x = (window_width - width) / 2;
        const int y = (window_height - height) / 2;
        resolve_picture();
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, resolved_framebuffer_);
        gl.Viewport(0, 0, window_width, window_height);
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        // Nearest filtering when unscaled keeps pixels exact; linear smooths a scaled picture.
        const bool same_size = width == picture_width_ && height == picture_height_;
        gl.BlitFramebuffer(0, 0, picture_width_, picture_height_, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT,
                           same_size ? GL_NEAREST : GL_LINEAR);
        glctx_swap();
        // The target is checked after the swap, so a new size takes effect from the next frame;
        // draw_to_picture then restores the picture's framebuffer and viewport that the blit
        // replaced.
        follow_picture_target();
        draw_to_picture();
    }
    return D3D_OK;
}

// Returns the picture as RGBA, four bytes a pixel, top row first, at picture size, which exceeds
// the back buffer when scaled. ReadPixels gives the bottom row first, so rows are copied back in
// reverse; bottom_up_rows_ is reused between calls.
void GlDevice::read_back_buffer(std::vector<BYTE>* rgba) {
    const size_t row = static_cast<size_t>(picture_width_) * 4;
    std::vector<BYTE>& flipped = bottom_up_rows_;
    flipped.resize(row * static_cast<size_t>(picture_height_));
    resolve_picture();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, resolved_framebuffer_);
    // Rows are read tightly packed at width * 4 bytes, the row size the flip loop assumes.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, picture_width_, picture_height_, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    rgba->resize(flipped.size());
    for (int y = 0; y < picture_height_; ++y) {
        std::memcpy(rgba->data() + static_cast<size_t>(y) * row,
                    flipped.data() + static_cast<size_t>(picture_height_ - 1 - y) * row, row);
    }
    draw_to_picture();
}

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (const HRESULT refused = d3d8_check_render_state(state)) return refused;
    // Stored only after the shared check accepts the state; it reaches GL at the next draw through
    // apply_render_states and set_uniforms.
    render_state_[state] = value;
    return D3D_OK;
}

HRESULT GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    // Stages the device does not have are accepted and ignored.
    if (stage < kD3d8Stages && type < kD3d8StageStateCount) stage_state_[stage][type] = value;
    return D3D_OK;
}

HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (const HRESULT refused = d3d8_check_transform(state, matrix)) return refused;
    switch (state) {
        case D3DTS_WORLD: world_ = *matrix; break;
        case D3DTS_VIEW: view_ = *matrix; break;
        case D3DTS_PROJECTION: projection_ = *matrix; break;
        case D3DTS_TEXTURE0: texture_matrix_[0] = *matrix; break;
        // Any other state the check accepts sets the second texture matrix.
        default: texture_matrix_[1] = *matrix; break;
    }
    return D3D_OK;
}

HRESULT GlDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    if (const HRESULT refused = d3d8_check_texture_stage(stage, texture)) return refused;
    // Stages the check accepts but the device lacks are ignored; hold keeps a reference to the new
    // texture and releases the old one.
    if (stage < kD3d8Stages) hold(textures_[stage], texture);
    return D3D_OK;
}

HRESULT GlDevice::SetVertexShader(DWORD fvf) {
    // Not checked here; the FVF code decides the vertex layout and the program at draw time.
    fvf_ = fvf;
    return D3D_OK;
}

HRESULT GlDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    if (const HRESULT refused = d3d8_check_stream(stream)) return refused;
    // hold keeps the buffer alive while bound, even after the caller releases its own reference.
    hold(stream_, buffer);
    stream_stride_ = stride;
    return D3D_OK;
}

HRESULT GlDevice::SetIndices(IDirect3DIndexBuffer8* buffer, UINT base_vertex) {
    hold(indices_, buffer);
    base_vertex_ = base_vertex;
    return D3D_OK;
}

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count) {
    auto* buffer = static_cast<GlVertexBuffer*>(stream_);
    // A draw without indices passes no index buffer size or base vertex.
    const D3d8Streams streams{buffer ? buffer->length() : 0, stream_stride_, 0, 0};
    if (const HRESULT refused = d3d8_check_draw(streams, type, start_vertex, primitive_count)) return refused;
    UINT count = 0;
    d3d8_primitive_vertices(type, primitive_count, &count);
    // Zero vertices, or no program for the current state, draws nothing yet reports success.
    if (count == 0 || !prepare_draw(type, {buffer->name(), 0, stream_stride_})) return D3D_OK;
    gl.DrawArrays(gl_mode(type), static_cast<GLint>(start_vertex), static_cast<GLsizei>(count));
    return D3D_OK;
}

HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT min_index, UINT vertex_count, UINT start_index,
                                       UINT primitive_count) {
    auto* buffer = static_cast<GlVertexBuffer*>(stream_);
    auto* index_buffer = static_cast<GlIndexBuffer*>(indices_);
    const D3d8Streams streams{buffer ? buffer->length() : 0, stream_stride_,
                              index_buffer ? index_buffer->length() : 0, base_vertex_};
    if (const HRESULT refused =
            d3d8_check_indexed_draw(streams, type, min_index, vertex_count, start_index, primitive_count)) {
        return refused;
    }
    UINT index_count = 0;
    d3d8_primitive_vertices(type, primitive_count, &index_count);
    // OpenGL ES 3.0 has no base vertex for indices: the vertices start there instead.
    const VertexSource source{buffer->name(), static_cast<size_t>(base_vertex_) * stream_stride_, stream_stride_};
    // A vertex_count of 0 returns here, before min_index + vertex_count - 1 below could wrap.
    if (index_count == 0 || vertex_count == 0 || !prepare_draw(type, source)) return D3D_OK;
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer->name());
    // The index range tells GL which vertices the indices touch; indices start at start_index * 2
    // bytes, so start_index 30 reads from byte 60.
    gl.DrawRangeElements(gl_mode(type), min_index, min_index + vertex_count - 1, static_cast<GLsizei>(index_count),
                         GL_UNSIGNED_SHORT, byte_offset(static_cast<size_t>(start_index) * sizeof(WORD)));
    return D3D_OK;
}

HRESULT GlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride) {
    if (const HRESULT refused = d3d8_check_user_draw(type, vertices, stride)) return refused;
    // Direct3D unbinds stream 0 after a draw from user memory.
    hold<IDirect3DVertexBuffer8>(stream_, nullptr);
    UINT count = 0;
    d3d8_primitive_vertices(type, primitive_count, &count);
    if (count == 0) return D3D_OK;
    // A fresh store for every draw: the driver never waits for the last one.
    gl.BindBuffer(GL_ARRAY_BUFFER, stream_buffer_);
    // Stores count * stride bytes, e.g. 6 vertices of 24 bytes take 144.
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * stride, vertices, GL_STREAM_DRAW);
    if (!prepare_draw(type, {stream_buffer_, 0, stride})) return D3D_OK;
    gl.DrawArrays(gl_mode(type), 0, static_cast<GLsizei>(count));
    return D3D_OK;
}

HRESULT GlDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD, D3DFORMAT format, D3DPOOL,
                                IDirect3DTexture8** texture) {
    GlTextureFormat gl_format{};
    if (!texture || width == 0 || height == 0) return D3DERR_INVALIDCALL;
    // has_s3tc_ decides whether DXT formats get a GL format; without it they are refused with
    // D3DERR_NOTAVAILABLE.
    if (!gl_texture_format(format, has_s3tc_, &gl_format)) return D3DERR_NOTAVAILABLE;
    *texture = new GlTexture(width, height, levels, format, gl_format);
    return D3D_OK;
}

HRESULT GlDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD, D3DPOOL, IDirect3DVertexBuffer8** buffer) {
    if (!buffer || length == 0) return D3DERR_INVALIDCALL;
    *buffer = new GlVertexBuffer(length, (usage & D3DUSAGE_DYNAMIC) != 0, GL_ARRAY_BUFFER, vertex_array_);
    return D3D_OK;
}

HRESULT GlDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL,
                                    IDirect3DIndexBuffer8** buffer) {
    // Only 16-bit indices, matching the GL_UNSIGNED_SHORT that DrawIndexedPrimitive draws with.
    if (!buffer || length == 0 || format != D3DFMT_INDEX16) return D3DERR_INVALIDCALL;
    *buffer = new GlIndexBuffer(length, (usage & D3DUSAGE_DYNAMIC) != 0, GL_ELEMENT_ARRAY_BUFFER, vertex_array_);
    return D3D_OK;
}

// Everything but the draw call itself; false when no program can draw it.
bool GlDevice::prepare_draw(D3DPRIMITIVETYPE type, const VertexSource& source) {
    bool textured[kD3d8Stages];
    // A bound texture that is not a GlTexture counts as no texture for the program choice.
    for (DWORD stage = 0; stage < kD3d8Stages; ++stage) textured[stage] = dynamic_cast<GlTexture*>(textures_[stage]) != nullptr;
    const GlDrawState state{render_state_, stage_state_, textured, d3d8_fvf_layout(fvf_), type == D3DPT_POINTLIST};
    const GlProgramKey key = gl_program_key(state);
    // programs_ returns the program for this key, or null when none can draw the state.
    const GlProgram* program = programs_.get(key);
    if (!program) return false;
    // The program is made current first, since set_uniforms writes into the current program.
    gl.UseProgram(program->name);
    apply_render_states();
    bind_stages(key);
    set_uniforms(*program, key);
    bind_vertices(source);
    return true;
}

void GlDevice::apply_render_states() {
    const DWORD* rs = render_state_;
    // Every draw reapplies these states in full, so a Clear that changed the depth or colour mask
    // is undone here.
    if (rs[D3DRS_ZENABLE]) gl.Enable(GL_DEPTH_TEST); else gl.Disable(GL_DEPTH_TEST);
    gl.DepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    // Both interfaces name the winding as seen on screen; Direct3D culls the
    // faces the mode names.
    if (rs[D3DRS_CULLMODE] == D3DCULL_NONE) {
        gl.Disable(GL_CULL_FACE);
    } else {
        gl.Enable(GL_CULL_FACE);
        gl.CullFace(GL_BACK);
        // D3DCULL_CW culls clockwise faces: making counter-clockwise the GL front leaves clockwise
        // faces as back faces, which GL_BACK culls; D3DCULL_CCW does the reverse with GL_CW.
        gl.FrontFace(rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_CCW : GL_CW);
    }
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        gl.Enable(GL_BLEND);
        gl.BlendFunc(blend_factor(rs[D3DRS_SRCBLEND]), blend_factor(rs[D3DRS_DESTBLEND]));
    } else {
        gl.Disable(GL_BLEND);
    }
}

void GlDevice::bind_stages(const GlProgramKey& key) {
    for (DWORD stage = 0; stage < kD3d8Stages; ++stage) {
        // Stages that are disabled or untextured in the key keep whatever their units had bound.
        if (!key.stages[stage].enabled || !key.stages[stage].textured) continue;
        const DWORD* s = stage_state_[stage];
        gl.ActiveTexture(GL_TEXTURE0 + stage);
        gl.BindTexture(GL_TEXTURE_2D, static_cast<GlTexture*>(textures_[stage])->name());
        gl.SamplerParameteri(samplers_[stage], GL_TEXTURE_MAG_FILTER,
                             s[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        gl.SamplerParameteri(samplers_[stage], GL_TEXTURE_MIN_FILTER,
                             min_filter(s[D3DTSS_MINFILTER], s[D3DTSS_MIPFILTER]));
    }
    // Leaves unit 0 active after the loop.
    gl.ActiveTexture(GL_TEXTURE0);
}

void GlDevice::set_uniforms(const GlProgram& program, const GlProgramKey& key) {
    const float width = static_cast<float>(width_), height = static_cast<float>(height_);
    GlTransforms t;
    // Both paths take width_ and height_, the back buffer's size, not the picture's: the viewport
    // does the scaling.
    if (key.pretransformed) {
        gl_screen_transforms(width, height, &t);
    } else {
        gl_transforms(world_, view_, projection_, width, height, &t);
    }
    gl.UniformMatrix4fv(program.world_view, 1, GL_FALSE, t.world_view);
    gl.UniformMatrix4fv(program.projection, 1, GL_FALSE, t.projection);
    gl.UniformMatrix3fv(program.normal_matrix, 1, GL_FALSE, t.normal_matrix);
    for (DWORD stage = 0; stage < kD3d8Stages; ++stage) {
        gl.UniformMatrix4fv(program.texture_matrix[stage], 1, GL_FALSE, &texture_matrix_[stage].m[0][0]);
    }
    const DWORD* rs = render_state_;
    if (key.fog) {
        const float start = float_of(rs[D3DRS_FOGSTART]), end = float_of(rs[D3DRS_FOGEND]);
        const float span = end - start;
        // The two numbers are end / span and -1 / span, whose sum with distance d is (end - d) /
        // (end - start): start 10 and end 50 give (1.25, -0.025), and d 30 gives 0.5. Equal start
        // and end give a constant 1.
        const float fog[4] = {span != 0.0f ? end / span : 1.0f, span != 0.0f ? -1.0f / span : 0.0f, 0, 0};
        float color[4];
        color_of(rs[D3DRS_FOGCOLOR], color);
        gl.Uniform4fv(program.fog, 1, fog);
        gl.Uniform4fv(program.fog_color, 1, color);
    }
    if (key.points) {
        // Sizes are in back-buffer pixels; the picture has picture_scale_ of its pixels to each.
        const float point[4] = {float_of(rs[D3DRS_POINTSIZE]), float_of(rs[D3DRS_POINTSIZE_MIN]), height,
                                picture_scale_};
        // The three point-scale coefficients go to the program as stored, with the fourth slot
        // unused.
        const float scale[4] = {float_of(rs[D3DRS_POINTSCALE_A]), float_of(rs[D3DRS_POINTSCALE_B]),
                                float_of(rs[D3DRS_POINTSCALE_C]), 0};
        gl.Uniform4fv(program.point, 1, point);
        gl.Uniform4fv(program.point_scale, 1, scale);
    }
}

void GlDevice::bind_vertices(const VertexSource& source) {
    const D3d8FvfLayout layout = d3d8_fvf_layout(fvf_);
    // One stride, from the source, serves every attribute.
    const auto stride = static_cast<GLsizei>(source.stride);
    gl.BindVertexArray(vertex_array_);
    gl.BindBuffer(GL_ARRAY_BUFFER, source.buffer);
    auto attribute = [&](GLuint location, int offset, GLint size, GLenum type, GLboolean normalized) {
        // A negative offset means the FVF lacks that component; its array is disabled so no array
        // left enabled by an earlier draw feeds the shader.
        if (offset < 0) {
            gl.DisableVertexAttribArray(location);
            return;
        }
        gl.EnableVertexAttribArray(location);
        // Offsets are relative to source.offset, which is the base vertex's byte position or 0.
        gl.VertexAttribPointer(location, size, type, normalized, stride,
                               byte_offset(source.offset + static_cast<size_t>(offset)));
    };
    // Position always sits at offset 0 and has as many floats as the layout says.
    attribute(kGlPositionAttribute, 0, static_cast<GLint>(layout.position_floats), GL_FLOAT, GL_FALSE);
    attribute(kGlNormalAttribute, layout.normal, 3, GL_FLOAT, GL_FALSE);
    // The diffuse colour is four normalized unsigned bytes, so 255 reads as 1.0.
    attribute(kGlDiffuseAttribute, layout.diffuse, 4, GL_UNSIGNED_BYTE, GL_TRUE);
    attribute(kGlTexcoordAttribute, layout.texcoord, 2, GL_FLOAT, GL_FALSE);
}
