// Shared state of the recording platform's pieces.
#pragma once
#include <map>

#include "platform/fake/recording.h"

namespace rec {
extern RecordingConfig config;
extern std::vector<std::string> entries;
extern std::vector<RecTexture*> textures;
extern std::vector<RecBufferData*> buffers;
extern std::map<DWORD, D3DMATRIX> transforms;
extern std::vector<BYTE> last_up_vertices;
extern int live_objects;
extern std::map<const void*, std::string> names;
extern int texture_serial, vertex_serial, index_serial;

void log(const std::string& entry);
// Counts a call of the method and says whether the configuration fails it.
bool should_fail(const std::string& method);
}  // namespace rec
