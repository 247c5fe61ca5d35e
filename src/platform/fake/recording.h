// The recording platform for tests: a Direct3D 8 device that logs every call
// with its arguments, a scripted window and keyboard, and a hand-driven
// performance counter. Buffers and textures hold real memory.
#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d8.h"

struct RecordingConfig {
    bool create_fails = false;  // Direct3DCreate8 returns null
    UINT adapter_count = 1;
    std::set<UINT> hal_adapters = {0};  // adapters that answer GetDeviceCaps for HAL
    DWORD dev_caps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    float max_point_size = 64.0f;
    // (back buffer, depth) pairs CreateDevice accepts; empty accepts all.
    std::vector<std::pair<D3DFORMAT, D3DFORMAT>> device_formats;
    std::set<D3DFORMAT> texture_formats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                                           D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_DXT1, D3DFMT_DXT2,
                                           D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};
    // Extra bytes at the end of every texture row, to show pitch handling.
    UINT pitch_padding = 0;
    // Failure injection: method name -> which call of it fails (1-based), 0 = every call.
    // Names: CreateDevice, CreateTexture, CreateVertexBuffer, CreateIndexBuffer,
    // GetSurfaceLevel, LockRect, UnlockRect, VertexBuffer.Lock, IndexBuffer.Lock.
    std::multimap<std::string, int> failures;
    // Scripted keyboard: GetAsyncKeyState reports Escape down from this call on (1-based); 0 = never.
    int escape_down_at_call = 1;
    // Messages pending in the fake window's queue.
    int pending_messages = 0;
    bool window_fails = false;
};

class RecTexture;
struct RecBufferData;

// Starts a fresh recording with the given configuration and clears the log.
void recording_reset(const RecordingConfig& config = RecordingConfig{});
RecordingConfig& recording_config();
const std::vector<std::string>& recording_log();
// The log entries that start with one of the prefixes, in order.
std::vector<std::string> recording_calls(std::initializer_list<const char*> prefixes);
void recording_note(const std::string& entry);

// Live objects, for tests to read what was written.
const std::vector<RecTexture*>& recording_textures();
const std::vector<RecBufferData*>& recording_buffers();
RecTexture* recording_texture(const void* texture);
RecBufferData* recording_buffer(const void* buffer);
int recording_live_objects();
// The vertices the last DrawPrimitiveUP read, byte for byte.
const std::vector<BYTE>& recording_up_vertices();
int recording_pending_messages();


struct RecLevel {
    UINT width, height, pitch;
    std::vector<BYTE> bits;
    int refs = 0;  // references handed out by GetSurfaceLevel and not yet released
    int locks = 0;
};

class RecTexture final : public IDirect3DTexture8 {
public:
    RecTexture(std::string name, UINT width, UINT height, UINT levels, D3DFORMAT format);
    ~RecTexture() override;
    ULONG AddRef() override;
    ULONG Release() override;
    ULONG drop();  // a release that is not logged, for the texture's surfaces
    DWORD GetLevelCount() override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;

    std::string name;
    D3DFORMAT format;
    std::vector<RecLevel> levels;
    std::vector<IDirect3DSurface8*> surfaces;
    int refs = 1;
};

struct RecBufferData {
    std::string name;
    std::vector<BYTE> bytes;
    DWORD usage;
    DWORD fvf_or_format;
    D3DPOOL pool;
    bool index;
    int refs = 1;
    int locks = 0;
};

// The last matrix set for a transform state (identity when none was set).
D3DMATRIX recording_transform(DWORD state);

// Names the log uses for objects: "tex1", "vb1", "ib1"; "null" for none.
std::string recording_name(const void* object);
