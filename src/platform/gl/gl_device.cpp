// A Direct3D 8 device on the OpenGL fixed-function pipeline. It follows
// Direct3D's conventions where the two differ: pixel centres on integer
// coordinates, depth from 0 to 1, row-vector matrices, a left-handed view
// space, clockwise front faces on screen and W-based table fog.
#include "platform/gl/gl_device.h"

#include "platform/gl/gl_context.h"
#include "platform/primitive_vertices.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {
template <typename T>
void hold(T*& slot, T* object) {
    if (object) object->AddRef();
    if (slot) slot->Release();
    slot = object;
}

float float_of(DWORD bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void color_of(D3DCOLOR argb, float out[4]) {
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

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

GLenum stage_source(DWORD argument) {
    switch (argument & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE: return GL_PRIMARY_COLOR;
        case D3DTA_TEXTURE: return GL_TEXTURE;
        default: return GL_PREVIOUS;
    }
}

// Sets one half (colour or alpha) of a texture unit's combiner from a stage operation.
void combine(GLenum combine_name, GLenum source0_name, GLenum source1_name, DWORD op, DWORD arg1, DWORD arg2) {
    switch (op) {
        case D3DTOP_SELECTARG1:
            glTexEnvi(GL_TEXTURE_ENV, combine_name, GL_REPLACE);
            glTexEnvi(GL_TEXTURE_ENV, source0_name, static_cast<GLint>(stage_source(arg1)));
            break;
        case D3DTOP_SELECTARG2:
            glTexEnvi(GL_TEXTURE_ENV, combine_name, GL_REPLACE);
            glTexEnvi(GL_TEXTURE_ENV, source0_name, static_cast<GLint>(stage_source(arg2)));
            break;
        case D3DTOP_MODULATE:
            glTexEnvi(GL_TEXTURE_ENV, combine_name, GL_MODULATE);
            glTexEnvi(GL_TEXTURE_ENV, source0_name, static_cast<GLint>(stage_source(arg1)));
            glTexEnvi(GL_TEXTURE_ENV, source1_name, static_cast<GLint>(stage_source(arg2)));
            break;
        default:  // a disabled alpha operation passes the alpha on
            glTexEnvi(GL_TEXTURE_ENV, combine_name, GL_REPLACE);
            glTexEnvi(GL_TEXTURE_ENV, source0_name, GL_PREVIOUS);
            break;
    }
}

GLint min_filter(DWORD min, DWORD mip) {
    const bool linear = min >= D3DTEXF_LINEAR;
    if (mip == D3DTEXF_NONE) return linear ? GL_LINEAR : GL_NEAREST;
    if (mip == D3DTEXF_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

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

// D3DTSS_TEXCOORDINDEX holds a coordinate set in its low word and a
// D3DTSS_TCI_ generation mode above it.
constexpr DWORD kTexCoordGenerationBits = 0xFFFF0000u;

struct FvfLayout {
    bool pretransformed;
    UINT position_size;  // floats
    int normal = -1, diffuse = -1, texcoord = -1;  // byte offsets, -1 when absent
};

FvfLayout fvf_layout(DWORD fvf) {
    FvfLayout layout{};
    layout.pretransformed = (fvf & D3DFVF_XYZRHW) != 0;
    layout.position_size = layout.pretransformed ? 4 : 3;
    int offset = static_cast<int>(layout.position_size * 4);
    if (fvf & D3DFVF_NORMAL) {
        layout.normal = offset;
        offset += 12;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuse = offset;
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) offset += 4;  // unused
    if (fvf & D3DFVF_TEXCOUNT_MASK) layout.texcoord = offset;
    return layout;
}

// Direct3D's view space looks down +z; OpenGL's eye space down -z. The
// device keeps OpenGL's eye space (for fog and generated normals) by
// flipping z between the view and the projection.
constexpr float kFlipZ[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
// Maps Direct3D's clip depth 0..w to OpenGL's -w..w.
constexpr float kDepthToGl[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};
// Direct3D puts pixel centres on whole screen coordinates, OpenGL half a
// pixel further on. Everything drawn moves by just under half a back-buffer
// pixel, right and down: a centre that Direct3D finds exactly on an edge
// then lies on the side its top-left rule gives it, whatever rule the
// OpenGL rasteriser has for ties.
constexpr float kPixelCentreShift = 63.0f / 128.0f;

// A point times a Direct3D matrix (row vector on the left).
void transform_point(const D3DMATRIX& m, const float in[3], float out[3]) {
    for (int column = 0; column < 3; ++column) {
        out[column] = in[0] * m.m[0][column] + in[1] * m.m[1][column] + in[2] * m.m[2][column] + m.m[3][column];
    }
}
}  // namespace

namespace {
// The largest size of the back buffer's shape inside the target, and never
// below the back buffer itself: a small screen gets the scaled picture.
float scale_to_fit(UINT width, UINT height, int target_width, int target_height) {
    if (target_width <= 0 || target_height <= 0) return 1.0f;
    const float scale = std::min(static_cast<float>(target_width) / static_cast<float>(width),
                                 static_cast<float>(target_height) / static_cast<float>(height));
    return std::max(scale, 1.0f);
}

constexpr GLsizei kWantedSamples = 4;
}  // namespace

GlDevice::GlDevice(UINT width, UINT height, bool has_s3tc, int target_width, int target_height)
    : width_(width), height_(height), has_s3tc_(has_s3tc) {
    picture_scale_ = scale_to_fit(width, height, target_width, target_height);
    // Rounded down, so the picture never exceeds its target.
    picture_width_ = static_cast<int>(static_cast<float>(width) * picture_scale_);
    picture_height_ = static_cast<int>(static_cast<float>(height) * picture_scale_);
    // Direct3D's defaults where they differ from zero.
    render_state_[D3DRS_ZENABLE] = D3DZB_TRUE;
    render_state_[D3DRS_ZWRITEENABLE] = TRUE;
    render_state_[D3DRS_CULLMODE] = D3DCULL_CCW;
    render_state_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    render_state_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    render_state_[D3DRS_LIGHTING] = TRUE;
    render_state_[D3DRS_FOGEND] = std::bit_cast<DWORD>(1.0f);
    render_state_[D3DRS_POINTSIZE] = std::bit_cast<DWORD>(1.0f);
    render_state_[D3DRS_POINTSCALE_A] = std::bit_cast<DWORD>(1.0f);
    for (int stage = 0; stage < kStages; ++stage) {
        DWORD* s = stage_state_[stage];
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        s[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(stage);
        s[D3DTSS_MAGFILTER] = s[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        s[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    }
    for (D3DMATRIX* m : {&world_, &view_, &projection_, &texture_matrix_[0], &texture_matrix_[1]}) {
        for (int i = 0; i < 4; ++i) m->m[i][i] = 1.0f;
    }
}

GlDevice::~GlDevice() {
    gl_device_destroyed(this);
    for (auto& texture : textures_) hold<IDirect3DBaseTexture8>(texture, nullptr);
    hold<IDirect3DVertexBuffer8>(stream_, nullptr);
    hold<IDirect3DIndexBuffer8>(indices_, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (resolved_framebuffer_ != framebuffer_) glDeleteFramebuffers(1, &resolved_framebuffer_);
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (resolved_color_buffer_) glDeleteRenderbuffers(1, &resolved_color_buffer_);
    if (color_buffer_) glDeleteRenderbuffers(1, &color_buffer_);
    if (depth_buffer_) glDeleteRenderbuffers(1, &depth_buffer_);
}

bool GlDevice::create_back_buffer(D3DFORMAT color, D3DFORMAT depth) {
    GLenum color_format = 0, depth_format = 0;
    if (color == D3DFMT_X8R8G8B8) color_format = GL_RGB8;
    if (color == D3DFMT_R5G6B5) color_format = GL_RGB565;
    if (depth == D3DFMT_D32) depth_format = GL_DEPTH_COMPONENT32;
    if (depth == D3DFMT_D16) depth_format = GL_DEPTH_COMPONENT16;
    if (!color_format || !depth_format) return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    // Only a picture drawn above the back buffer's size is multisampled: at
    // that size it stays the very picture Direct3D would give.
    if (picture_scale_ > 1.0f) {
        GLint max_samples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
        samples_ = std::min<GLsizei>(kWantedSamples, max_samples);
        if (samples_ < 2) samples_ = 0;
    }
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &color_buffer_);
    glGenRenderbuffers(1, &depth_buffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_buffer_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, color_format, picture_width_, picture_height_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_buffer_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, depth_format, picture_width_, picture_height_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_buffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_buffer_);
    if (glGetError() != GL_NO_ERROR || glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        return false;
    }
    resolved_framebuffer_ = framebuffer_;
    if (samples_ > 0) {
        glGenFramebuffers(1, &resolved_framebuffer_);
        glGenRenderbuffers(1, &resolved_color_buffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, resolved_color_buffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, color_format, picture_width_, picture_height_);
        glBindFramebuffer(GL_FRAMEBUFFER, resolved_framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolved_color_buffer_);
        if (glGetError() != GL_NO_ERROR || glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            return false;
        }
    }
    draw_to_picture();
    glDisable(GL_LIGHTING);
    glDepthFunc(GL_LEQUAL);
    glDepthRange(0.0, 1.0);
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_UPPER_LEFT);
    return true;
}

// The viewport covers the whole picture; vertices stay in back-buffer
// coordinates and the viewport scales them.
void GlDevice::draw_to_picture() {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, picture_width_, picture_height_);
}

void GlDevice::resolve_picture() {
    if (resolved_framebuffer_ == framebuffer_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_framebuffer_);
    glBlitFramebuffer(0, 0, picture_width_, picture_height_, 0, 0, picture_width_, picture_height_,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

HRESULT GlDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD) {
    if (count != 0 || rects) return D3DERR_INVALIDCALL;
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        float rgba[4];
        color_of(color, rgba);
        glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        // Direct3D clears depth whatever the depth-write state says.
        glDepthMask(GL_TRUE);
        glClearDepth(z);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    glClear(mask);
    return D3D_OK;
}

HRESULT GlDevice::Present(const RECT*, const RECT*, HWND, const void*) {
    int window_width = 0, window_height = 0;
    glctx_drawable_size(&window_width, &window_height);
    if (window_width > 0 && window_height > 0) {
        // Scale to the window with the aspect ratio kept, bars in black.
        int width = window_width;
        int height = static_cast<int>(static_cast<int64_t>(window_width) * picture_height_ / picture_width_);
        if (height > window_height) {
            height = window_height;
            width = static_cast<int>(static_cast<int64_t>(window_height) * picture_width_ / picture_height_);
        }
        const int x = (window_width - width) / 2;
        const int y = (window_height - height) / 2;
        resolve_picture();
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved_framebuffer_);
        glViewport(0, 0, window_width, window_height);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        const bool same_size = width == picture_width_ && height == picture_height_;
        glBlitFramebuffer(0, 0, picture_width_, picture_height_, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT,
                          same_size ? GL_NEAREST : GL_LINEAR);
        glctx_swap();
        draw_to_picture();
    }
    return D3D_OK;
}

void GlDevice::read_back_buffer(std::vector<BYTE>* rgba) {
    const size_t row = static_cast<size_t>(picture_width_) * 4;
    std::vector<BYTE>& flipped = bottom_up_rows_;
    flipped.resize(row * static_cast<size_t>(picture_height_));
    resolve_picture();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved_framebuffer_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, picture_width_, picture_height_, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    rgba->resize(flipped.size());
    for (int y = 0; y < picture_height_; ++y) {
        std::memcpy(rgba->data() + static_cast<size_t>(y) * row,
                    flipped.data() + static_cast<size_t>(picture_height_ - 1 - y) * row, row);
    }
    draw_to_picture();
}

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (state >= 256) return D3DERR_INVALIDCALL;
    render_state_[state] = value;
    return D3D_OK;
}

HRESULT GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    // Stages the device does not have are accepted and ignored.
    if (stage < kStages && type < 32) stage_state_[stage][type] = value;
    return D3D_OK;
}

HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    switch (state) {
        case D3DTS_WORLD: world_ = *matrix; break;
        case D3DTS_VIEW: view_ = *matrix; break;
        case D3DTS_PROJECTION: projection_ = *matrix; break;
        case D3DTS_TEXTURE0: texture_matrix_[0] = *matrix; break;
        case D3DTS_TEXTURE1: texture_matrix_[1] = *matrix; break;
        default: return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT GlDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    if (stage >= kStages) return texture ? D3DERR_INVALIDCALL : D3D_OK;
    hold(textures_[stage], texture);
    return D3D_OK;
}

HRESULT GlDevice::SetVertexShader(DWORD fvf) {
    fvf_ = fvf;
    return D3D_OK;
}

HRESULT GlDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    if (stream != 0) return D3DERR_INVALIDCALL;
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
    if (!buffer || stream_stride_ == 0) return D3DERR_INVALIDCALL;
    const UINT count = primitive_vertex_count(type, primitive_count);
    if ((static_cast<size_t>(start_vertex) + count) * stream_stride_ > buffer->length()) return D3DERR_INVALIDCALL;
    draw_arrays(type, buffer->bytes(), stream_stride_, start_vertex, count, nullptr, 0);
    return D3D_OK;
}

HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT min_index, UINT vertex_count, UINT start_index,
                                       UINT primitive_count) {
    auto* buffer = static_cast<GlVertexBuffer*>(stream_);
    auto* index_buffer = static_cast<GlIndexBuffer*>(indices_);
    if (!buffer || !index_buffer || stream_stride_ == 0) return D3DERR_INVALIDCALL;
    const UINT index_count = primitive_vertex_count(type, primitive_count);
    if ((static_cast<size_t>(start_index) + index_count) * 2 > index_buffer->length()) return D3DERR_INVALIDCALL;
    const size_t base = static_cast<size_t>(base_vertex_) * stream_stride_;
    if ((static_cast<size_t>(base_vertex_) + min_index + vertex_count) * stream_stride_ > buffer->length()) {
        return D3DERR_INVALIDCALL;
    }
    const auto* indices = reinterpret_cast<const WORD*>(index_buffer->bytes()) + start_index;
    draw_arrays(type, buffer->bytes() + base, stream_stride_, min_index, vertex_count, indices, index_count);
    return D3D_OK;
}

HRESULT GlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices, UINT stride) {
    if (!vertices || stride == 0) return D3DERR_INVALIDCALL;
    // Direct3D unbinds stream 0 after a draw from user memory.
    hold<IDirect3DVertexBuffer8>(stream_, nullptr);
    const UINT count = primitive_vertex_count(type, primitive_count);
    draw_arrays(type, static_cast<const BYTE*>(vertices), stride, 0, count, nullptr, 0);
    return D3D_OK;
}

HRESULT GlDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD, D3DFORMAT format, D3DPOOL,
                                IDirect3DTexture8** texture) {
    GlTextureFormat gl_format{};
    if (!texture || width == 0 || height == 0) return D3DERR_INVALIDCALL;
    if (!gl_texture_format(format, has_s3tc_, &gl_format)) return D3DERR_NOTAVAILABLE;
    *texture = new GlTexture(width, height, levels, format, gl_format);
    return D3D_OK;
}

HRESULT GlDevice::CreateVertexBuffer(UINT length, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer8** buffer) {
    if (!buffer || length == 0) return D3DERR_INVALIDCALL;
    *buffer = new GlVertexBuffer(length);
    return D3D_OK;
}

HRESULT GlDevice::CreateIndexBuffer(UINT length, DWORD, D3DFORMAT format, D3DPOOL, IDirect3DIndexBuffer8** buffer) {
    if (!buffer || length == 0 || format != D3DFMT_INDEX16) return D3DERR_INVALIDCALL;
    *buffer = new GlIndexBuffer(length);
    return D3D_OK;
}

void GlDevice::draw_arrays(D3DPRIMITIVETYPE type, const BYTE* vertices, UINT stride, UINT first, UINT count,
                           const WORD* indices, UINT index_count) {
    if (count == 0) return;
    const bool transformed = !(fvf_ & D3DFVF_XYZRHW);
    apply_render_states(transformed);
    apply_transforms(transformed);
    for (int stage = 0; stage < kStages; ++stage) apply_stage(stage, transformed);
    bind_arrays(vertices, stride, first, count);
    if (type == D3DPT_POINTLIST && transformed && render_state_[D3DRS_POINTSCALEENABLE] && !indices) {
        draw_scaled_points(vertices, stride, first, count);
    } else if (indices) {
        glDrawElements(gl_mode(type), static_cast<GLsizei>(index_count), GL_UNSIGNED_SHORT, indices);
    } else {
        glDrawArrays(gl_mode(type), static_cast<GLint>(first), static_cast<GLsizei>(count));
    }
}

void GlDevice::bind_arrays(const BYTE* vertices, UINT stride, UINT first, UINT count) {
    const FvfLayout layout = fvf_layout(fvf_);
    const auto gl_stride = static_cast<GLsizei>(stride);
    glEnableClientState(GL_VERTEX_ARRAY);
    if (layout.pretransformed) {
        // Screen positions with rhw become homogeneous (x, y, z, 1) / rhw, so
        // texturing stays perspective-correct.
        pretransformed_.resize(static_cast<size_t>(first + count) * 4);
        for (UINT i = first; i < first + count; ++i) {
            float p[4];
            std::memcpy(p, vertices + static_cast<size_t>(i) * stride, sizeof p);
            const float w = p[3] != 0.0f ? 1.0f / p[3] : 1.0f;
            float* out = &pretransformed_[static_cast<size_t>(i) * 4];
            out[0] = p[0] * w;
            out[1] = p[1] * w;
            out[2] = p[2] * w;
            out[3] = w;
        }
        glVertexPointer(4, GL_FLOAT, 0, pretransformed_.data());
    } else {
        glVertexPointer(3, GL_FLOAT, gl_stride, vertices);
    }
    if (layout.normal >= 0) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, gl_stride, vertices + layout.normal);
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        glNormal3f(0, 0, 1);
    }
    if (layout.diffuse >= 0) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, gl_stride, vertices + layout.diffuse);
    } else {
        // Vertices without colour count as opaque white.
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4f(1, 1, 1, 1);
    }
    for (int stage = 0; stage < kStages; ++stage) {
        glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
        const DWORD index = stage_state_[stage][D3DTSS_TEXCOORDINDEX];
        if (layout.texcoord >= 0 && (index & kTexCoordGenerationBits) == D3DTSS_TCI_PASSTHRU) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, gl_stride, vertices + layout.texcoord);
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glMultiTexCoord4f(GL_TEXTURE0 + static_cast<GLenum>(stage), 0, 0, 0, 1);
        }
    }
    glClientActiveTexture(GL_TEXTURE0);
}

// Direct3D sizes a scaled point by its distance from the eye. OpenGL's
// distance attenuation may use the eye depth instead (Mesa does), which
// grows the points away from the middle of the view, so each point gets its
// own size here.
void GlDevice::draw_scaled_points(const BYTE* vertices, UINT stride, UINT first, UINT count) {
    const DWORD* rs = render_state_;
    const float height = static_cast<float>(height_);
    const float size = float_of(rs[D3DRS_POINTSIZE]);
    const float a = float_of(rs[D3DRS_POINTSCALE_A]), b = float_of(rs[D3DRS_POINTSCALE_B]);
    const float c = float_of(rs[D3DRS_POINTSCALE_C]);
    const float min_size = float_of(rs[D3DRS_POINTSIZE_MIN]);
    const float none[3] = {1, 0, 0};
    glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, none);
    for (UINT i = first; i < first + count; ++i) {
        float p[3];
        std::memcpy(p, vertices + static_cast<size_t>(i) * stride, sizeof p);
        float world[3], eye[3];
        transform_point(world_, p, world);
        transform_point(view_, world, eye);
        const float distance = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
        const float falloff = a + b * distance + c * distance * distance;
        float scaled = falloff > 0.0f ? size * height * std::sqrt(1.0f / falloff) : size;
        if (scaled < min_size) scaled = min_size;
        glPointSize(scaled * picture_scale_);
        glDrawArrays(GL_POINTS, static_cast<GLint>(i), 1);
    }
}

void GlDevice::apply_render_states(bool transformed) {
    const DWORD* rs = render_state_;
    if (rs[D3DRS_ZENABLE]) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);

    // Both interfaces name the winding as seen on screen; Direct3D culls the
    // faces the mode names.
    if (rs[D3DRS_CULLMODE] == D3DCULL_NONE) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_CCW : GL_CW);
    }

    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        glBlendFunc(blend_factor(rs[D3DRS_SRCBLEND]), blend_factor(rs[D3DRS_DESTBLEND]));
    } else {
        glDisable(GL_BLEND);
    }

    const bool fog = rs[D3DRS_FOGENABLE] && rs[D3DRS_FOGTABLEMODE] == D3DFOG_LINEAR && transformed;
    if (fog) {
        float color[4];
        color_of(rs[D3DRS_FOGCOLOR], color);
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
        glFogf(GL_FOG_START, float_of(rs[D3DRS_FOGSTART]));
        glFogf(GL_FOG_END, float_of(rs[D3DRS_FOGEND]));
        glFogfv(GL_FOG_COLOR, color);
    } else {
        glDisable(GL_FOG);
    }

    // Sizes are in back-buffer pixels; the picture has picture_scale_ of its
    // pixels to each of them.
    glPointSize(float_of(rs[D3DRS_POINTSIZE]) * picture_scale_);
    glPointParameterf(GL_POINT_SIZE_MIN, float_of(rs[D3DRS_POINTSIZE_MIN]) * picture_scale_);
    if (rs[D3DRS_POINTSCALEENABLE] && transformed) {
        // Direct3D scales by the viewport height outside the square root:
        // size * H * sqrt(1 / (A + B d + C d^2)).
        const float h2 = static_cast<float>(height_) * static_cast<float>(height_);
        const float attenuation[3] = {float_of(rs[D3DRS_POINTSCALE_A]) / h2, float_of(rs[D3DRS_POINTSCALE_B]) / h2,
                                      float_of(rs[D3DRS_POINTSCALE_C]) / h2};
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
    } else {
        const float none[3] = {1, 0, 0};
        glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, none);
    }
    if (rs[D3DRS_POINTSPRITEENABLE]) glEnable(GL_POINT_SPRITE); else glDisable(GL_POINT_SPRITE);
}

void GlDevice::apply_transforms(bool transformed) {
    if (transformed) {
        // The shift is a translation in clip space, scaled by w.
        const float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2 * kPixelCentreShift / static_cast<float>(width_),
                                 -2 * kPixelCentreShift / static_cast<float>(height_), 0, 1};
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(shift);
        glMultMatrixf(kDepthToGl);
        glMultMatrixf(&projection_.m[0][0]);
        glMultMatrixf(kFlipZ);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(kFlipZ);
        glMultMatrixf(&view_.m[0][0]);
        glMultMatrixf(&world_.m[0][0]);
    } else {
        // Screen pixels, with Direct3D's pixel centres on whole coordinates:
        // x = 0 is (just left of) the centre of the first column.
        const float w = static_cast<float>(width_), h = static_cast<float>(height_);
        const float dx = 2 * kPixelCentreShift / w, dy = 2 * kPixelCentreShift / h;
        const float screen[16] = {2 / w, 0, 0, 0, 0, -2 / h, 0, 0, 0, 0, 2, 0, dx - 1, 1 - dy, -1, 1};
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(screen);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
}

void GlDevice::apply_stage(int stage, bool transformed) {
    const DWORD* s = stage_state_[stage];
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
    bool enabled = s[D3DTSS_COLOROP] != D3DTOP_DISABLE;
    for (int earlier = 0; earlier < stage; ++earlier) {
        if (stage_state_[earlier][D3DTSS_COLOROP] == D3DTOP_DISABLE) enabled = false;
    }
    auto* texture = dynamic_cast<GlTexture*>(textures_[stage]);
    if (!enabled) {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        return;
    }
    if (texture) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture->name());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                        s[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter(s[D3DTSS_MINFILTER], s[D3DTSS_MIPFILTER]));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    combine(GL_COMBINE_RGB, GL_SRC0_RGB, GL_SRC1_RGB, s[D3DTSS_COLOROP], s[D3DTSS_COLORARG1], s[D3DTSS_COLORARG2]);
    combine(GL_COMBINE_ALPHA, GL_SRC0_ALPHA, GL_SRC1_ALPHA, s[D3DTSS_ALPHAOP], s[D3DTSS_ALPHAARG1],
            s[D3DTSS_ALPHAARG2]);
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, render_state_[D3DRS_POINTSPRITEENABLE] ? GL_TRUE : GL_FALSE);

    const DWORD generation = s[D3DTSS_TEXCOORDINDEX] & kTexCoordGenerationBits;
    const bool camera_normal = generation == D3DTSS_TCI_CAMERASPACENORMAL && transformed;
    for (GLenum coord : {GL_S, GL_T, GL_R}) {
        glTexGeni(coord, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
    }
    for (GLenum gen : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R}) {
        if (camera_normal) glEnable(gen); else glDisable(gen);
    }
    glMatrixMode(GL_TEXTURE);
    if (s[D3DTSS_TEXTURETRANSFORMFLAGS] != D3DTTFF_DISABLE) {
        glLoadMatrixf(&texture_matrix_[stage].m[0][0]);
        // Generated normals come in the device's eye space; give the matrix
        // Direct3D's camera space.
        if (camera_normal) glMultMatrixf(kFlipZ);
    } else {
        glLoadIdentity();
    }
    glMatrixMode(GL_MODELVIEW);
}
