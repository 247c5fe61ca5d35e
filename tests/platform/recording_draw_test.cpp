#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "support/recording_device.h"

namespace {
class RecordingDraw : public RecordingDeviceTest {};

// Each caller's array holds exactly the vertices its primitives use, so a
// read past it is a read past the end of its block (seen under ASan).
TEST_F(RecordingDraw, UserMemoryDrawRecordsTheVerticesThePrimitivesUse) {
    struct Case {
        D3DPRIMITIVETYPE type;
        UINT primitives;
        size_t vertices;
    };
    const Case cases[] = {{D3DPT_POINTLIST, 3, 3},     {D3DPT_LINELIST, 2, 4},      {D3DPT_LINESTRIP, 2, 3},
                          {D3DPT_TRIANGLELIST, 2, 6},  {D3DPT_TRIANGLESTRIP, 2, 4}, {D3DPT_TRIANGLEFAN, 3, 5}};
    const UINT stride = 16;
    for (const Case& c : cases) {
        std::vector<BYTE> vertices(c.vertices * stride);
        std::iota(vertices.begin(), vertices.end(), BYTE{1});
        gfx_device->DrawPrimitiveUP(c.type, c.primitives, vertices.data(), stride);
        EXPECT_EQ(recording_up_vertices(), vertices) << "primitive type " << c.type;
    }
}
}  // namespace
