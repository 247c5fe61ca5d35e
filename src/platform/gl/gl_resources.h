// Textures, surfaces and buffers of the OpenGL device. Each keeps a copy of
// its contents in memory in Direct3D's layout, for locking; textures upload
// a level when its surface is unlocked, buffers the locked range when they
// are unlocked.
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
    std::vector<BYTE> swizzled_;
    friend class GlSurface;
};

// Vertex and index data in an OpenGL buffer object. A buffer is only ever
// bound to the target of its kind (WebGL 2 fixes a buffer's kind at its
// first binding); index buffers are bound in the device's vertex array,
// where the element binding lives.
class GlBufferObject {
public:
    GlBufferObject(UINT length, bool dynamic, GLenum target, GLuint vertex_array);
    ~GlBufferObject();
    HRESULT lock(UINT offset, UINT size, BYTE** data, DWORD flags);
    HRESULT unlock();
    GLuint name() const { return name_; }
    size_t length() const { return bytes_.size(); }

private:
    void bind() const;
    GLuint name_ = 0;
    bool dynamic_;
    GLenum target_;
    GLuint vertex_array_;
    std::vector<BYTE> bytes_;
    size_t locked_offset_ = 0, locked_size_ = 0;
    bool locked_ = false, discard_ = false;
};

template <typename Interface>
class GlBuffer final : public GlRefCounted<Interface>, public GlBufferObject {
public:
    GlBuffer(UINT length, bool dynamic, GLenum target, GLuint vertex_array)
        : GlBufferObject(length, dynamic, target, vertex_array) {}
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override { return lock(offset, size, data, flags); }
    HRESULT Unlock() override { return unlock(); }
};

using GlVertexBuffer = GlBuffer<IDirect3DVertexBuffer8>;
using GlIndexBuffer = GlBuffer<IDirect3DIndexBuffer8>;
