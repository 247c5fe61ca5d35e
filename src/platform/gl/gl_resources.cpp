/*
 * Implements the OpenGL device's textures, their level surfaces, and its vertex and index buffers.
 * A texture creates one surface per level, sized by Direct3D's format rules, and allocates every
 * level on its GL texture. Unlocking a surface sends that level back through the texture's upload,
 * which converts row formats and passes block-compressed ones as they are. Buffers lock a byte
 * range of their copy; on unlock they either replace the whole store (a discard on a dynamic
 * buffer) or update just that range.
 */
#include "platform/gl/gl_resources.h"

#include "platform/d3d8_rules/texture_formats.h"

GlSurface::GlSurface(GlTexture* owner, UINT level, UINT width, UINT height, UINT pitch, UINT size, D3DFORMAT format)
    : owner_(owner), level_(level), width_(width), height_(height), pitch_(pitch), format_(format), bits_(size) {}

// A surface keeps no count of its own and forwards to its texture, so the texture and all its
// surfaces live until the last reference through any of them is released.
ULONG GlSurface::AddRef() { return owner_->AddRef(); }
ULONG GlSurface::Release() { return owner_->Release(); }

HRESULT GlSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {format_, D3DRTYPE_SURFACE, 0, D3DPOOL_MANAGED, static_cast<UINT>(bits_.size()), D3DMULTISAMPLE_NONE,
             width_, height_};
    return D3D_OK;
}

HRESULT GlSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    // Only whole-surface locks are offered: a rectangle, a lock already held or a null out pointer
    // fails, and the flags are ignored.
    if (!locked || locked_ || rect) return D3DERR_INVALIDCALL;
    locked->Pitch = static_cast<INT>(pitch_);
    locked->pBits = bits_.data();
    locked_ = true;
    return D3D_OK;
}

HRESULT GlSurface::UnlockRect() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    owner_->upload(*this);
    return D3D_OK;
}

GlTexture::GlTexture(UINT width, UINT height, UINT levels, D3DFORMAT format, const GlTextureFormat& gl_format)
    : gl_format_(gl_format) {
    D3d8FormatSize size{};
    d3d8_texture_format_size(format, &size);
    // The requested level count is replaced by what d3d8_texture_levels returns, and that is also
    // what GetLevelCount reports.
    levels = d3d8_texture_levels(width, height, levels);
    for (UINT i = 0; i < levels; ++i) {
        const UINT w = d3d8_level_side(width, i), h = d3d8_level_side(height, i);
        surfaces_.push_back(
            new GlSurface(this, i, w, h, d3d8_level_pitch(size, w), d3d8_level_bytes(size, w, h), format));
    }
    gl.GenTextures(1, &name_);
    gl.BindTexture(GL_TEXTURE_2D, name_);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // Setting MAX_LEVEL to the last level made keeps a chain shorter than a full mipmap chain
    // complete.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    // Allocate every level now so the texture is complete before all are filled.
    for (GlSurface* surface : surfaces_) upload(*surface);
}

GlTexture::~GlTexture() {
    gl.DeleteTextures(1, &name_);
    for (GlSurface* surface : surfaces_) delete surface;
}

HRESULT GlTexture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
    if (!surface || level >= surfaces_.size()) return D3DERR_INVALIDCALL;
    // The reference goes on the texture, as GlSurface::AddRef does, and the caller releases it
    // through the surface.
    AddRef();
    *surface = surfaces_[level];
    return D3D_OK;
}

// Binds the texture on the unit that is active; the device binds what it
// draws with before every draw, so nothing needs restoring.
void GlTexture::upload(const GlSurface& surface) {
    gl.BindTexture(GL_TEXTURE_2D, name_);
    const auto level = static_cast<GLint>(surface.level_);
    const auto width = static_cast<GLsizei>(surface.width_);
    const auto height = static_cast<GLsizei>(surface.height_);
    const auto bytes = static_cast<GLsizei>(surface.bits_.size());
    if (gl_format_.format == 0) {
        gl.CompressedTexImage2D(GL_TEXTURE_2D, level, gl_format_.internal_format, width, height, 0, bytes,
                                surface.bits_.data());
        return;
    }
    // swizzled_ is scratch space reused across uploads, so it keeps the size of the largest level
    // converted so far.
    swizzled_.resize(gl_uploaded_size(gl_format_.swizzle, surface.bits_.size()));
    gl_swizzle_texels(gl_format_.swizzle, surface.bits_.data(), surface.bits_.size(), swizzled_.data());
    // The unpacked rows have no padding.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(gl_format_.internal_format), width, height, 0,
                  gl_format_.format, gl_format_.type, swizzled_.data());
}

GlBufferObject::GlBufferObject(UINT length, bool dynamic, GLenum target, GLuint vertex_array)
    : dynamic_(dynamic), target_(target), vertex_array_(vertex_array), bytes_(length) {
    gl.GenBuffers(1, &name_);
    bind();
    gl.BufferData(target_, static_cast<GLsizeiptr>(length), nullptr, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
}

void GlBufferObject::bind() const {
    // The element-array binding belongs to the vertex array object, so the device's array is bound
    // first; otherwise the index buffer would attach to whichever array is current.
    if (target_ == GL_ELEMENT_ARRAY_BUFFER) gl.BindVertexArray(vertex_array_);
    gl.BindBuffer(target_, name_);
}

GlBufferObject::~GlBufferObject() { gl.DeleteBuffers(1, &name_); }

HRESULT GlBufferObject::lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    // Size 0 locks the rest of the buffer from the offset.
    const size_t span = size == 0 && offset <= bytes_.size() ? bytes_.size() - offset : size;
    // The range test subtracts rather than adding offset and span, so it cannot overflow.
    if (!data || locked_ || offset > bytes_.size() || span > bytes_.size() - offset) return D3DERR_INVALIDCALL;
    *data = bytes_.data() + offset;
    locked_offset_ = offset;
    locked_size_ = span;
    // Discard applies only to dynamic buffers; a static buffer always writes back just its locked
    // range.
    discard_ = dynamic_ && (flags & D3DLOCK_DISCARD);
    locked_ = true;
    return D3D_OK;
}

HRESULT GlBufferObject::unlock() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    bind();
    if (discard_) {
        // A fresh store: the driver need not wait for draws still reading the old one.
        gl.BufferData(target_, static_cast<GLsizeiptr>(bytes_.size()), bytes_.data(), GL_DYNAMIC_DRAW);
    } else if (locked_size_ > 0) {
        gl.BufferSubData(target_, static_cast<GLintptr>(locked_offset_),
                         static_cast<GLsizeiptr>(locked_size_), bytes_.data() + locked_offset_);
    }
    return D3D_OK;
}
