/*
 * Keeps the recording platform's shared state in namespace rec, used by the device, buffers and
 * textures through recording_state.h, and the functions tests call to reset and read it. Objects
 * add themselves to textures, buffers and names when created and remove themselves when destroyed.
 * recording_reset restarts the log, the call counts, transforms, the last user-memory vertices and
 * the name serials, but leaves live objects and their registrations in place.
 */
#include "platform/fake/recording_state.h"

#include <algorithm>

namespace rec {
RecordingConfig config;
std::vector<std::string> entries;
std::vector<RecTexture*> textures;
std::vector<RecBufferData*> buffers;
std::map<DWORD, D3DMATRIX> transforms;
std::vector<BYTE> last_up_vertices;
int live_objects = 0;
std::map<const void*, std::string> names;
int texture_serial = 0, vertex_serial = 0, index_serial = 0;
std::map<std::string, int> call_counts;

void log(const std::string& entry) { entries.push_back(entry); }

// Every call bumps its method's count, rule or not. With failures {("LockRect", 2)} only the
// second LockRect fails; {("LockRect", 0)} fails every one.
bool should_fail(const std::string& method) {
    const int call = ++call_counts[method];
    const auto range = config.failures.equal_range(method);
    return std::any_of(range.first, range.second, [call](const auto& rule) {
        return rule.second == 0 || rule.second == call;
    });
}
}  // namespace rec

void recording_reset(const RecordingConfig& config) {
    rec::config = config;
    rec::entries.clear();
    rec::call_counts.clear();
    rec::transforms.clear();
    rec::last_up_vertices.clear();
    rec::texture_serial = rec::vertex_serial = rec::index_serial = 0;
}

RecordingConfig& recording_config() { return rec::config; }
const std::vector<std::string>& recording_log() { return rec::entries; }
void recording_note(const std::string& entry) { rec::log(entry); }

std::vector<std::string> recording_calls(std::initializer_list<const char*> prefixes) {
    std::vector<std::string> out;
    for (const std::string& entry : rec::entries) {
        for (const char* prefix : prefixes) {
            // rfind at position 0 is a prefix test: "SetTexture" matches "SetTexture(0, tex1)" and
            // also every "SetTextureStageState(...)" entry. The break keeps an entry that two
            // prefixes match from being added twice.
            if (entry.rfind(prefix, 0) == 0) {
                out.push_back(entry);
                break;
            }
        }
    }
    return out;
}

const std::vector<RecTexture*>& recording_textures() { return rec::textures; }
const std::vector<RecBufferData*>& recording_buffers() { return rec::buffers; }
const std::vector<BYTE>& recording_up_vertices() { return rec::last_up_vertices; }
int recording_live_objects() { return rec::live_objects; }

RecTexture* recording_texture(const void* texture) {
    for (RecTexture* t : rec::textures) {
        // Compared through the IDirect3DTexture8 base, which is the address callers hold.
        if (static_cast<const void*>(static_cast<IDirect3DTexture8*>(t)) == texture) return t;
    }
    return nullptr;
}

RecBufferData* recording_buffer(const void* buffer) {
    // Buffers are found by the name registered under their interface address, so "null" and
    // "unknown" match none.
    const std::string name = recording_name(buffer);
    for (RecBufferData* b : rec::buffers) {
        if (b->name == name) return b;
    }
    return nullptr;
}

std::string recording_name(const void* object) {
    if (!object) return "null";
    const auto found = rec::names.find(object);
    return found == rec::names.end() ? "unknown" : found->second;
}

D3DMATRIX recording_transform(DWORD state) {
    const auto found = rec::transforms.find(state);
    if (found != rec::transforms.end()) return found->second;
    // A state never set, or cleared by recording_reset, reads as identity.
    D3DMATRIX identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    return identity;
}
