#include "platform/gl/gl_resources.h"

#include <algorithm>

GlSurface::GlSurface(GlTexture* owner, UINT level, UINT width, UINT height, UINT pitch, UINT size, D3DFORMAT format)
    : owner_(owner), level_(level), width_(width), height_(height), pitch_(pitch), format_(format), bits_(size) {}

ULONG GlSurface::AddRef() { return owner_->AddRef(); }
ULONG GlSurface::Release() { return owner_->Release(); }

HRESULT GlSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {format_, D3DRTYPE_SURFACE, 0, D3DPOOL_MANAGED, static_cast<UINT>(bits_.size()), D3DMULTISAMPLE_NONE,
             width_, height_};
    return D3D_OK;
}

HRESULT GlSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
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

UINT gl_full_chain_levels(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT size = std::max(width, height); size > 1; size >>= 1) ++levels;
    return levels;
}

GlTexture::GlTexture(UINT width, UINT height, UINT levels, D3DFORMAT format, const GlTextureFormat& gl_format)
    : gl_format_(gl_format) {
    const UINT full = gl_full_chain_levels(width, height);
    if (levels == 0 || levels > full) levels = full;
    for (UINT i = 0; i < levels; ++i) {
        const UINT w = std::max(1u, width >> i);
        const UINT h = std::max(1u, height >> i);
        surfaces_.push_back(
            new GlSurface(this, i, w, h, gl_level_pitch(gl_format, w), gl_level_size(gl_format, w, h), format));
    }
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    // Allocate every level now so the texture is complete before all are filled.
    for (GlSurface* surface : surfaces_) upload(*surface);
}

GlTexture::~GlTexture() {
    glDeleteTextures(1, &name_);
    for (GlSurface* surface : surfaces_) delete surface;
}

HRESULT GlTexture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
    if (!surface || level >= surfaces_.size()) return D3DERR_INVALIDCALL;
    AddRef();
    *surface = surfaces_[level];
    return D3D_OK;
}

void GlTexture::upload(const GlSurface& surface) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name_);
    const auto level = static_cast<GLint>(surface.level_);
    const auto width = static_cast<GLsizei>(surface.width_);
    const auto height = static_cast<GLsizei>(surface.height_);
    if (gl_format_.block_bytes) {
        glCompressedTexImage2D(GL_TEXTURE_2D, level, gl_format_.internal_format, width, height, 0,
                               static_cast<GLsizei>(surface.bits_.size()), surface.bits_.data());
    } else {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(surface.pitch_ / gl_format_.bytes_per_texel));
        glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(gl_format_.internal_format), width, height, 0,
                     gl_format_.format, gl_format_.type, surface.bits_.data());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}
