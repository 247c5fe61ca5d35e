// Direct3D 8 from the system's d3d8.dll. There is no import library for it,
// so the one entry point is looked up at run time; a system without the DLL
// gets null, which the device setup reports as video trouble.
#include "platform/d3d8.h"

namespace {
using CreateProc = IDirect3D8*(WINAPI*)(UINT);

CreateProc find_create_proc() {
    HMODULE library = LoadLibraryA("d3d8.dll");
    if (!library) return nullptr;
    return reinterpret_cast<CreateProc>(reinterpret_cast<void*>(GetProcAddress(library, "Direct3DCreate8")));
}
}  // namespace

extern "C" IDirect3D8* WINAPI Direct3DCreate8(UINT sdk_version) {
    // The library stays loaded for the life of the process: the interfaces
    // it hands out live in it.
    static const CreateProc create = find_create_proc();
    return create ? create(sdk_version) : nullptr;
}
