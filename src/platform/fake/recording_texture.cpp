/*
 * Implements the recording texture and its per-level surfaces over real memory. Each level is a
 * RecLevel with its own bytes and pitch and gets one RecSurface, made in the constructor and
 * deleted in the destructor. Surfaces keep no count of their own: AddRef and Release on a surface
 * move the level's refs and the texture's count together, so a surface handed out by
 * GetSurfaceLevel keeps its texture alive. Surface calls are logged under names such as "tex1.L0".
 */
#include <algorithm>

#include "platform/d3d8_rules/texture_formats.h"
#include "platform/fake/recording_state.h"

namespace {
class RecSurface final : public IDirect3DSurface8 {
public:
    RecSurface(RecTexture* owner, UINT level) : owner_(owner), level_(level) {}
    // The level's count lets tests see references still held on a level; the texture's count is
    // what keeps the memory alive.
    ULONG AddRef() override {
        ++owner_->levels[level_].refs;
        return owner_->AddRef();
    }
    ULONG Release() override {
        rec::log(owner_->name + ".L" + std::to_string(level_) + ".Release()");
        --owner_->levels[level_].refs;
        // drop() rather than Release(), so one surface release writes one log entry and not a
        // texture release as well.
        return owner_->drop();
    }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override {
        rec::log(owner_->name + ".L" + std::to_string(level_) + ".GetDesc()");
        if (!desc) return D3DERR_INVALIDCALL;
        // The size reported is the level's whole byte count, row padding included; usage 0 and the
        // managed pool are fixed.
        const RecLevel& level = owner_->levels[level_];
        *desc = {owner_->format,      D3DRTYPE_SURFACE, 0,           D3DPOOL_MANAGED,
                 static_cast<UINT>(level.bits.size()), D3DMULTISAMPLE_NONE, level.width, level.height};
        return D3D_OK;
    }
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
        rec::log(owner_->name + ".L" + std::to_string(level_) + ".LockRect(" + (rect ? "rect" : "null") + ", " +
                 std::to_string(flags) + ")");
        if (rec::should_fail("LockRect") || !locked) return D3DERR_INVALIDCALL;
        RecLevel& level = owner_->levels[level_];
        // One lock at a time per level; a second LockRect fails until UnlockRect. The rect is not
        // used: the returned bits always start at the level's first byte.
        if (level.locks > 0) return D3DERR_INVALIDCALL;
        ++level.locks;
        locked->Pitch = static_cast<INT>(level.pitch);
        locked->pBits = level.bits.data();
        return D3D_OK;
    }
    HRESULT UnlockRect() override {
        rec::log(owner_->name + ".L" + std::to_string(level_) + ".UnlockRect()");
        RecLevel& level = owner_->levels[level_];
        // The lock is undone before the injected failure is checked, so a failed UnlockRect still
        // leaves the level unlocked.
        if (level.locks > 0) --level.locks;
        if (rec::should_fail("UnlockRect")) return D3DERR_INVALIDCALL;
        return D3D_OK;
    }

private:
    RecTexture* owner_;
    UINT level_;
};
}  // namespace

RecTexture::RecTexture(std::string texture_name, UINT width, UINT height, UINT level_count, D3DFORMAT texture_format)
    : name(std::move(texture_name)), format(texture_format) {
    D3d8FormatSize size{};
    d3d8_texture_format_size(format, &size);
    // The requested level count is replaced by the count d3d8_texture_levels settles for this
    // size.
    level_count = d3d8_texture_levels(width, height, level_count);
    for (UINT i = 0; i < level_count; ++i) {
        const UINT w = d3d8_level_side(width, i), h = d3d8_level_side(height, i);
        // Padding at the end of row-format rows shows that callers honour the pitch.
        const UINT padding = size.block_bytes ? 0 : rec::config.pitch_padding;
        const UINT pitch = d3d8_level_pitch(size, w) + padding;
        // The padding is added once per row, so with pitch_padding 8 and a height of 16 the level
        // gets 128 bytes beyond its unpadded size.
        RecLevel level{w, h, pitch, std::vector<BYTE>(static_cast<size_t>(d3d8_level_bytes(size, w, h)) +
                                                      static_cast<size_t>(padding) * h),
                       0, 0};
        levels.push_back(std::move(level));
        // Surfaces are made once, in level order, so surfaces[i] always belongs to levels[i].
        surfaces.push_back(new RecSurface(this, i));
    }
    rec::textures.push_back(this);
    rec::names[static_cast<IDirect3DTexture8*>(this)] = name;
    ++rec::live_objects;
}

RecTexture::~RecTexture() {
    // The texture owns its surfaces and deletes them directly, whatever counts they show.
    for (IDirect3DSurface8* surface : surfaces) delete static_cast<RecSurface*>(surface);
    rec::textures.erase(std::find(rec::textures.begin(), rec::textures.end(), this));
    rec::names.erase(static_cast<IDirect3DTexture8*>(this));
    --rec::live_objects;
}

ULONG RecTexture::AddRef() { return static_cast<ULONG>(++refs); }

ULONG RecTexture::Release() {
    rec::log(name + ".Release()");
    return drop();
}

// Shared by Release and by the surfaces; the texture deletes itself when the last reference, its
// own or a surface's, goes.
ULONG RecTexture::drop() {
    const int left = --refs;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

DWORD RecTexture::GetLevelCount() {
    rec::log(name + ".GetLevelCount()");
    return static_cast<DWORD>(levels.size());
}

HRESULT RecTexture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
    rec::log(name + ".GetSurfaceLevel(" + std::to_string(level) + ")");
    if (rec::should_fail("GetSurfaceLevel") || !surface || level >= levels.size()) return D3DERR_INVALIDCALL;
    // The surface's AddRef also adds a texture reference, so the caller's surface keeps the
    // texture alive until it is released.
    surfaces[level]->AddRef();
    *surface = surfaces[level];
    return D3D_OK;
}
