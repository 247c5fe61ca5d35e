// The Direct3D object of the OpenGL backend: one adapter per display, whose
// caps come from the OpenGL context itself.
#include <cstdio>
#include <cstring>

#include "platform/gl/gl_context.h"
#include "platform/gl/gl_context_choice.h"
#include "platform/gl/gl_device.h"

namespace {
GlDevice* live_device = nullptr;

bool has_extension(const char* name) {
    GLint count = 0;
    gl.GetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* extension = reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension && std::strcmp(extension, name) == 0) return true;
    }
    return false;
}

// Desktop OpenGL names DXT1 to DXT5 in one extension; OpenGL ES may offer it too.
bool has_s3tc() { return has_extension("GL_EXT_texture_compression_s3tc"); }

// Core profiles keep only the point-size range that ES calls aliased.
float largest_point_size() {
    GLfloat sizes[2] = {1, 1};
    gl.GetFloatv(glctx_kind() == GlContextKind::core ? GL_POINT_SIZE_RANGE : kGlAliasedPointSizeRange, sizes);
    return sizes[1];
}

class GlDirect3D final : public GlRefCounted<IDirect3D8> {
public:
    UINT GetAdapterCount() override {
        const UINT count = glctx_adapter_count();
        if (count == 0) std::fprintf(stderr, "quillfen: no display adapter\n");
        return count;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override {
        if (!caps || type != D3DDEVTYPE_HAL || adapter >= glctx_adapter_count()) return D3DERR_INVALIDCALL;
        if (!glctx_make_current(nullptr)) return D3DERR_NOTAVAILABLE;
        caps->DeviceType = D3DDEVTYPE_HAL;
        caps->AdapterOrdinal = adapter;
        // OpenGL transforms vertices itself, on the GPU or in its software rasteriser.
        caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        // Sprites larger than the context draws make the effects take their own way.
        caps->MaxPointSize = largest_point_size();
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus_window, DWORD, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice8** device) override {
        if (!params || !device || type != D3DDEVTYPE_HAL || adapter >= glctx_adapter_count() || live_device) {
            std::fprintf(stderr, "quillfen: device refused: adapter %u of %u%s\n", adapter, glctx_adapter_count(),
                         live_device ? ", a device exists already" : "");
            return D3DERR_INVALIDCALL;
        }
        if (!glctx_make_current(focus_window)) return D3DERR_NOTAVAILABLE;
        int target_width = 0, target_height = 0;
        glctx_picture_target(&target_width, &target_height);
        auto* created = new GlDevice(params->BackBufferWidth, params->BackBufferHeight, glctx_kind(), has_s3tc(),
                                     target_width, target_height);
        if (!created->create_back_buffer(params->BackBufferFormat, params->AutoDepthStencilFormat)) {
            std::fprintf(stderr, "quillfen: OpenGL refuses back buffer format %u with depth format %u\n",
                         params->BackBufferFormat, params->AutoDepthStencilFormat);
            created->Release();
            return D3DERR_NOTAVAILABLE;
        }
        glctx_report(glctx_kind());
        live_device = created;
        *device = created;
        return D3D_OK;
    }
};
}  // namespace

IDirect3D8* Direct3DCreate8(UINT sdk_version) {
    if (sdk_version != D3D_SDK_VERSION) return nullptr;
    return new GlDirect3D;
}

void gl_device_destroyed(GlDevice* device) {
    if (live_device == device) live_device = nullptr;
}

GlDevice* gl_live_device() { return live_device; }
