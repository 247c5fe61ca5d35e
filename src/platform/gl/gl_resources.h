// Textures, surfaces and buffers of the OpenGL device. Each keeps a copy of
// its contents in memory in Direct3D's layout; textures upload a level to
// OpenGL when its surface is unlocked.
#pragma once
#include <cstddef>
#include <vector>

#include "platform/gl/gl_formats.h"

template <typename Interface>
class GlRefCounted : public Interface {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    ULONG refs_ = 1;
};

class GlTexture;

// A texture's level. It lives as long as its texture and counts its
// references on the texture, as Direct3D's subresources do.
class GlSurface final : public IDirect3DSurface8 {
public:
    GlSurface(GlTexture* owner, UINT level, UINT width, UINT height, UINT pitch, UINT size, D3DFORMAT format);
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

private:
    GlTexture* owner_;
    UINT level_, width_, height_, pitch_;
    D3DFORMAT format_;
    std::vector<BYTE> bits_;
    bool locked_ = false;
    friend class GlTexture;
};

class GlTexture final : public GlRefCounted<IDirect3DTexture8> {
public:
    GlTexture(UINT width, UINT height, UINT levels, D3DFORMAT format, const GlTextureFormat& gl_format);
    ~GlTexture() override;
    DWORD GetLevelCount() override { return static_cast<DWORD>(surfaces_.size()); }
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
    GLuint name() const { return name_; }

private:
    void upload(const GlSurface& surface);
    GLuint name_ = 0;
    GlTextureFormat gl_format_;
    std::vector<GlSurface*> surfaces_;
    friend class GlSurface;
};

// Vertex and index data stay in memory and are drawn from client arrays.
template <typename Interface>
class GlBuffer final : public GlRefCounted<Interface> {
public:
    explicit GlBuffer(UINT length) : bytes_(length) {}
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD) override {
        if (!data || offset > bytes_.size() || size > bytes_.size() - offset) return D3DERR_INVALIDCALL;
        *data = bytes_.data() + offset;
        return D3D_OK;
    }
    HRESULT Unlock() override { return D3D_OK; }
    const BYTE* bytes() const { return bytes_.data(); }
    size_t length() const { return bytes_.size(); }

private:
    std::vector<BYTE> bytes_;
};

using GlVertexBuffer = GlBuffer<IDirect3DVertexBuffer8>;
using GlIndexBuffer = GlBuffer<IDirect3DIndexBuffer8>;

// Number of levels of a full chain down to 1x1.
UINT gl_full_chain_levels(UINT width, UINT height);
