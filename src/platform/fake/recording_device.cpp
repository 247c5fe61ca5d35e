// The recording Direct3D 8 object and device.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/d3d8_rules/draw_checks.h"
#include "platform/d3d8_rules/state_checks.h"
#include "platform/d3d8_rules/texture_formats.h"
#include "platform/fake/recording.h"
#include "platform/fake/recording_state.h"

namespace {
// Formats flags, colours and other bit fields for log entries in uppercase hexadecimal, e.g. 255
// becomes "0xFF"; the 16-byte buffer holds any 32-bit value with its prefix and terminator.
std::string hex(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

std::string num(int64_t value) { return std::to_string(value); }

// "%g" keeps log entries short and comparable as text: 1.0f is logged as "1" and 0.5f as "0.5", so
// tests can match whole entries.
std::string fmt(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// A vertex or index buffer that is both the Direct3D interface callers use and the RecBufferData
// tests read through recording_buffers() and recording_buffer(). Its bytes are real memory, so
// what a caller writes while locked stays there to be checked.
template <typename Interface>
class RecBuffer final : public Interface, public RecBufferData {
public:
    RecBuffer(std::string buffer_name, UINT length, DWORD buffer_usage, DWORD fvf_or_fmt, D3DPOOL buffer_pool,
              bool is_index)
        : RecBufferData{std::move(buffer_name), std::vector<BYTE>(length), buffer_usage, fvf_or_fmt, buffer_pool,
                        is_index} {
        // Registering the name under the interface address lets recording_name turn the pointer a
        // caller later hands to SetStreamSource or SetIndices back into "vb1" or "ib1".
        rec::buffers.push_back(this);
        rec::names[static_cast<Interface*>(this)] = name;
        ++rec::live_objects;
    }
    // AddRef is not logged; only releases appear in the log.
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    // Each release is logged; at zero the buffer leaves the live list and the name map before
    // deleting itself, so a later lookup by its old address yields "unknown" and no buffer.
    ULONG Release() override {
        rec::log(name + ".Release()");
        const int left = --refs;
        if (left == 0) {
            rec::buffers.erase(std::find(rec::buffers.begin(), rec::buffers.end(), this));
            rec::names.erase(static_cast<Interface*>(this));
            --rec::live_objects;
            delete this;
        }
        return static_cast<ULONG>(left);
    }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override {
        // The two kinds count their lock calls under separate names, so a test can fail the second
        // vertex buffer lock without touching index buffer locks.
        const char* method = index ? "IndexBuffer.Lock" : "VertexBuffer.Lock";
        rec::log(name + ".Lock(" + num(offset) + ", " + num(size) + ", " + hex(flags) + ")");
        // should_fail runs first, so the call is counted for failure injection even when data is
        // null.
        if (rec::should_fail(method) || !data) return D3DERR_INVALIDCALL;
        // A size of 0 locks from the offset to the end: on a 64-byte buffer, Lock(16, 0, ...)
        // spans 48 bytes. The min keeps an offset past the end from wrapping the subtraction; such
        // an offset is refused on the next line anyway.
        const UINT span = size == 0 ? static_cast<UINT>(bytes.size()) - std::min<UINT>(offset, bytes.size()) : size;
        // Refuses ranges past the end and a second lock before Unlock. Example: Lock(60, 8) on 64
        // bytes has span 8 > 64 - 60, so it fails with nothing locked.
        if (offset > bytes.size() || span > bytes.size() - offset || locks > 0) return D3DERR_INVALIDCALL;
        ++locks;
        *data = bytes.data() + offset;
        return D3D_OK;
    }
    HRESULT Unlock() override {
        rec::log(name + ".Unlock()");
        // An Unlock with no lock outstanding fails, so unmatched calls show as errors and not as
        // silent successes.
        if (locks == 0) return D3DERR_INVALIDCALL;
        --locks;
        return D3D_OK;
    }
};

// A device that records and validates but draws nothing. Each method logs its call before checking
// it, so refused calls still appear in the log, and it applies the same d3d8_check_* rules the
// OpenGL device calls, so both accept and refuse the same calls.
class RecDevice final : public IDirect3DDevice8 {
public:
    ULONG AddRef() override { return ++refs_; }
    // Every release is logged; at zero the device lowers live_objects, matching the increment
    // CreateDevice made.
    ULONG Release() override {
        rec::log("Device.Release()");
        const ULONG left = --refs_;
        if (left == 0) {
            --rec::live_objects;
            delete this;
        }
        return left;
    }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
        rec::log("Clear(" + num(count) + ", " + (rects ? "rects" : "null") + ", " + hex(flags) + ", " + hex(color) +
                 ", " + fmt(z) + ", " + num(stencil) + ")");
        // Nothing is cleared; the shared check alone decides the result.
        return d3d8_check_clear(count, rects, flags);
    }
    HRESULT BeginScene() override {
        rec::log("BeginScene()");
        return D3D_OK;
    }
    HRESULT EndScene() override {
        rec::log("EndScene()");
        return D3D_OK;
    }
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirty) override {
        // The four arguments are logged only as all null or not, so tests never depend on pointer
        // values.
        const bool all_null = !source && !dest && !window && !dirty;
        rec::log(std::string("Present(") + (all_null ? "null, null, null, null" : "non-null") + ")");
        return D3D_OK;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        rec::log("SetRenderState(" + num(state) + ", " + num(value) + ")");
        return d3d8_check_render_state(state);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        rec::log("SetTextureStageState(" + num(stage) + ", " + num(type) + ", " + num(value) + ")");
        return D3D_OK;
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
        std::string entry = "SetTransform(" + num(state);
        // Rows are written as four space-separated numbers joined by "; ", so an identity matrix
        // logs as "SetTransform(state, [1 0 0 0; 0 1 0 0; 0 0 1 0; 0 0 0 1])".
        for (int r = 0; r < 4 && matrix; ++r) {
            for (int c = 0; c < 4; ++c) entry += (c == 0 ? (r == 0 ? ", [" : "; ") : " ") + fmt(matrix->m[r][c]);
        }
        rec::log(entry + "])");
        // The matrix is stored only after the check accepts it, so recording_transform reports the
        // last accepted matrix for each state.
        if (const HRESULT refused = d3d8_check_transform(state, matrix)) return refused;
        rec::transforms[state] = *matrix;
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override {
        // The texture is logged by its recorded name, e.g. "tex1", or "null" when a stage is
        // unbound.
        rec::log("SetTexture(" + num(stage) + ", " + recording_name(texture) + ")");
        return d3d8_check_texture_stage(stage, texture);
    }
    HRESULT SetVertexShader(DWORD fvf) override {
        rec::log("SetVertexShader(" + num(fvf) + ")");
        return D3D_OK;
    }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override {
        rec::log("SetStreamSource(" + num(stream) + ", " + recording_name(buffer) + ", " + num(stride) + ")");
        if (const HRESULT refused = d3d8_check_stream(stream)) return refused;
        // Only the address and stride are kept, with no reference taken; see the fields below.
        stream_ = buffer;
        stride_ = stride;
        return D3D_OK;
    }
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT base_vertex) override {
        rec::log("SetIndices(" + recording_name(buffer) + ", " + num(base_vertex) + ")");
        // SetIndices runs no check: any buffer, null included, is accepted and replaces the
        // previous one.
        indices_ = buffer;
        base_vertex_ = base_vertex;
        return D3D_OK;
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT count) override {
        rec::log("DrawPrimitive(" + num(type) + ", " + num(start_vertex) + ", " + num(count) + ")");
        // Draws only validate, against the sizes of whatever buffers streams() still finds bound.
        return d3d8_check_draw(streams(), type, start_vertex, count);
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT min_index, UINT vertex_count, UINT start_index,
                                 UINT count) override {
        rec::log("DrawIndexedPrimitive(" + num(type) + ", " + num(min_index) + ", " + num(vertex_count) + ", " +
                 num(start_index) + ", " + num(count) + ")");
        return d3d8_check_indexed_draw(streams(), type, min_index, vertex_count, start_index, count);
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) override {
        rec::log("DrawPrimitiveUP(" + num(type) + ", " + num(count) + ", " + (vertices ? "data" : "null") + ", " +
                 num(stride) + ")");
        if (const HRESULT refused = d3d8_check_user_draw(type, vertices, stride)) return refused;
        // Direct3D unbinds stream 0 after a draw from user memory.
        stream_ = nullptr;
        // The vertex count comes from the primitive type and count; that many vertices times the
        // stride are copied, so tests see exactly what the call read, e.g. 6 vertices of stride 24
        // copy 144 bytes.
        UINT vertex_count = 0;
        d3d8_primitive_vertices(type, count, &vertex_count);
        const auto* bytes = static_cast<const BYTE*>(vertices);
        rec::last_up_vertices.assign(bytes, bytes + static_cast<size_t>(stride) * vertex_count);
        return D3D_OK;
    }
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override {
        rec::log("CreateTexture(" + num(width) + ", " + num(height) + ", " + num(levels) + ", " + num(usage) + ", " +
                 num(format) + ", " + num(pool) + ")");
        // should_fail is evaluated before the argument checks here, so an invalid CreateTexture
        // still uses up a call number; the buffer creators below count only calls with valid
        // arguments.
        if (rec::should_fail("CreateTexture") || !texture || width == 0 || height == 0) return D3DERR_INVALIDCALL;
        // Formats outside Direct3D's table, or left out of the configuration
        // (as DXT is without S3TC), are refused as the OpenGL device refuses them.
        D3d8FormatSize size{};
        if (!d3d8_texture_format_size(format, &size) || !rec::config.texture_formats.count(format)) {
            return D3DERR_NOTAVAILABLE;
        }
        *texture = new RecTexture("tex" + num(++rec::texture_serial), width, height, levels, format);
        return D3D_OK;
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override {
        rec::log("CreateVertexBuffer(" + num(length) + ", " + num(usage) + ", " + num(fvf) + ", " + num(pool) + ")");
        if (!buffer || length == 0) return D3DERR_INVALIDCALL;
        // An injected failure reports running out of video memory rather than a bad call, so
        // callers exercise their out-of-memory path.
        if (rec::should_fail("CreateVertexBuffer")) return D3DERR_OUTOFVIDEOMEMORY;
        *buffer = new RecBuffer<IDirect3DVertexBuffer8>("vb" + num(++rec::vertex_serial), length, usage, fvf, pool,
                                                        false);
        return D3D_OK;
    }
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override {
        rec::log("CreateIndexBuffer(" + num(length) + ", " + num(usage) + ", " + num(format) + ", " + num(pool) + ")");
        // Only 16-bit indices are accepted; any other index format is refused as a bad call.
        if (!buffer || length == 0 || format != D3DFMT_INDEX16) return D3DERR_INVALIDCALL;
        if (rec::should_fail("CreateIndexBuffer")) return D3DERR_OUTOFVIDEOMEMORY;
        *buffer = new RecBuffer<IDirect3DIndexBuffer8>("ib" + num(++rec::index_serial), length, usage, format, pool,
                                                       true);
        return D3D_OK;
    }

private:
    // Buffers released since they were bound count as none.
    D3d8Streams streams() const {
        // recording_buffer matches by recorded name, so a buffer released since it was bound
        // yields null here and counts as a stream of 0 bytes.
        const RecBufferData* vertices = stream_ ? recording_buffer(stream_) : nullptr;
        const RecBufferData* indices = indices_ ? recording_buffer(indices_) : nullptr;
        // Vertex bytes, stride, index bytes and base vertex, in the same D3d8Streams shape the
        // OpenGL device builds from its own buffers.
        return {vertices ? vertices->bytes.size() : 0, stride_, indices ? indices->bytes.size() : 0, base_vertex_};
    }

    // Starts at 1 for the reference CreateDevice hands out.
    ULONG refs_ = 1;
    // What draws read. The buffers are not held (a reference would show in
    // the log); they are looked up by address when a draw needs them.
    const void* stream_ = nullptr;
    UINT stride_ = 0;
    const void* indices_ = nullptr;
    UINT base_vertex_ = 0;
};

// The Direct3D object: reports adapters and capabilities straight from the configuration and
// creates recording devices.
class RecDirect3D final : public IDirect3D8 {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        rec::log("Direct3D.Release()");
        const ULONG left = --refs_;
        if (left == 0) {
            --rec::live_objects;
            delete this;
        }
        return left;
    }
    UINT GetAdapterCount() override {
        rec::log("GetAdapterCount()");
        return rec::config.adapter_count;
    }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override {
        rec::log("GetDeviceCaps(" + num(adapter) + ", " + num(type) + ")");
        // Caps are given only for HAL on an adapter that is both below adapter_count and listed in
        // hal_adapters; with adapter_count 2 and hal_adapters {0}, adapter 1 reports
        // D3DERR_NOTAVAILABLE.
        if (!caps || type != D3DDEVTYPE_HAL || adapter >= rec::config.adapter_count ||
            !rec::config.hal_adapters.count(adapter)) {
            return D3DERR_NOTAVAILABLE;
        }
        *caps = {D3DDEVTYPE_HAL, adapter, rec::config.dev_caps, rec::config.max_point_size};
        return D3D_OK;
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD behavior, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice8** device) override {
        // The back buffer and depth formats are logged as "colour/depth" numbers because
        // acceptance below depends on exactly that pair.
        rec::log("CreateDevice(" + num(adapter) + ", " + num(type) + ", " + (window ? "window" : "null") + ", " +
                 num(behavior) + ", " + (params ? num(params->BackBufferFormat) + "/" +
                                                      num(params->AutoDepthStencilFormat)
                                                : std::string("null")) +
                 ")");
        // Null parameters, a null output pointer or an injected failure all give
        // D3DERR_NOTAVAILABLE; the short circuit counts a CreateDevice call for injection only
        // when both pointers are set.
        if (!params || !device || rec::should_fail("CreateDevice")) return D3DERR_NOTAVAILABLE;
        const auto& accepted = rec::config.device_formats;
        const auto pair = std::make_pair(params->BackBufferFormat, params->AutoDepthStencilFormat);
        // An empty device_formats accepts any pair; otherwise the exact pair must be listed, so
        // {(X8R8G8B8, D16)} refuses X8R8G8B8 with D32.
        if (!accepted.empty() && std::find(accepted.begin(), accepted.end(), pair) == accepted.end()) {
            return D3DERR_NOTAVAILABLE;
        }
        ++rec::live_objects;
        *device = new RecDevice;
        return D3D_OK;
    }

private:
    ULONG refs_ = 1;
};
}  // namespace

// The SDK version is only logged. With create_fails set the call returns null and creates nothing,
// leaving live_objects unchanged.
IDirect3D8* Direct3DCreate8(UINT sdk_version) {
    rec::log("Direct3DCreate8(" + num(sdk_version) + ")");
    if (rec::config.create_fails) return nullptr;
    ++rec::live_objects;
    return new RecDirect3D;
}
