/*
 * Checks the scroller, whose text is an int32 line count followed, for each line, by a code count
 * byte, a 16-bit little-endian width, and the codes. scroller_build_lines makes a circular list of
 * ScrollLine entries from that text; scroller_emit_line lays the next line's glyphs out as quads
 * in a ring of vertex-buffer quads and advances next_line_y; fx_scroller_frame emits due lines,
 * moves every line up at 25 units per second, fades lines in near y 470 and out near y 200,
 * retires dead lines from the head, and draws the ring between ring_start and ring_end. The
 * fixture starts each test with frame_dt 0 and can swap in a test text while keeping the device
 * buffers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fx/effects.h"
#include "fx/scroller.h"
#include "fx/scroller_data.h"
#include "services/clock.h"
#include "support/logged_call.h"
#include "support/recording_device.h"

namespace {
using Log = std::vector<std::string>;

// Builds a scroll text: each line is (width, codes).
std::vector<uint8_t> make_text(const std::vector<std::pair<int, std::vector<uint8_t>>>& lines) {
    // The first four bytes hold the line count; {{101, {0, 255, 1, 2}}} becomes that count, then
    // 4, 0x65, 0x00, and the four codes.
    std::vector<uint8_t> text(4);
    const auto count = static_cast<int32_t>(lines.size());
    std::memcpy(text.data(), &count, 4);
    for (const auto& [width, codes] : lines) {
        text.push_back(static_cast<uint8_t>(codes.size()));
        text.push_back(static_cast<uint8_t>(width));
        text.push_back(static_cast<uint8_t>(width >> 8));
        text.insert(text.end(), codes.begin(), codes.end());
    }
    return text;
}

class Scroller : public RecordingDeviceTest {
protected:
    void SetUp() override {
        RecordingDeviceTest::SetUp();
        ASSERT_EQ(fx_scroller_init(), 0);
        frame_dt = 0;
    }
    void TearDown() override {
        fx_scroller_cleanup();
        RecordingDeviceTest::TearDown();
    }
    // Replaces the text with a test one; the buffers stay.
    void use_text(const std::vector<uint8_t>& text) {
        // The text is stored in the fixture first, so the pointer passed to scroller_build_lines
        // stays valid for the rest of the test.
        text_ = text;
        scroller_free_lines();
        scroller_build_lines(text_.data());
    }
    // Vertices are stored four per quad, so quad 2, corner 1 is vertex 9; the tests show that
    // corners 0 and 1 form the top edge, 2 and 3 the bottom edge, and 0 and 2 the left edge.
    const ScrollVertex& vertex(int quad, int corner) {
        const RecBufferData* vb = recording_buffers()[0];
        return *reinterpret_cast<const ScrollVertex*>(vb->bytes.data() + sizeof(ScrollVertex) * (4 * quad + corner));
    }
    int alpha(int quad, int corner) { return static_cast<int>(vertex(quad, corner).diffuse >> 24); }
    std::vector<uint8_t> text_;
};

TEST_F(Scroller, LineListIsWholePassesToAtLeast64) {
    // The list repeats the text in whole passes until it has at least 64 entries: 29 lines need
    // three passes (87), 64 or 65 lines need one, and a single line is repeated 64 times.
    EXPECT_EQ(scroller_line_count, 87);  // the embedded text has 29 lines
    for (auto [lines, entries] : {std::pair{64, 64}, std::pair{65, 65}, std::pair{1, 64}, std::pair{29, 87}}) {
        use_text(make_text(std::vector<std::pair<int, std::vector<uint8_t>>>(static_cast<size_t>(lines), {0, {}})));
        EXPECT_EQ(scroller_line_count, entries) << lines;
        EXPECT_EQ(scroller_head->live, 1);
        EXPECT_EQ(scroller_next, scroller_head);
        ScrollLine* line = scroller_head;
        for (int i = 0; i < entries; ++i) line = line->next;
        EXPECT_EQ(line, scroller_head);  // a closed circle of exactly that many
    }
}

// An empty text leaves no head, and a frame then makes no device calls at all.
TEST_F(Scroller, EmptyTextLeavesAnEmptyScroller) {
    use_text(make_text({}));
    EXPECT_EQ(scroller_head, nullptr);
    const size_t mark = recording_log().size();
    fx_scroller_frame();
    EXPECT_TRUE(calls_since(mark).empty());
}

// Code 255 makes no quad, so four codes give three quads; the line starts at 320 minus the width
// halved in integers (101 / 2 = 50, giving 270); each glyph advances by its advance minus 1.5, a
// space adds 10, and the line is 18 units tall.
TEST_F(Scroller, EmissionPlacesGlyphsAndSpaces) {
    use_text(make_text({{101, {0, 255, 1, 2}}}));
    next_line_y = 469.0f;
    scroller_emit_line();
    ASSERT_EQ(scroller_head->quad_count, 3);
    EXPECT_EQ(scroller_head->first_quad, 0);
    EXPECT_EQ(ring_end, 3);
    EXPECT_EQ(scroller_head->y, 469.0f);
    EXPECT_EQ(next_line_y, 487.0f);
    const Glyph& a = glyph_table[0];
    const Glyph& b = glyph_table[1];
    EXPECT_EQ(vertex(0, 0).x, 270.0f);  // 320 - 101 / 2
    EXPECT_EQ(vertex(0, 1).x, 270.0f + a.advance);
    EXPECT_EQ(vertex(1, 0).x, 270.0f + a.advance - 1.5f + 10.0f);
    EXPECT_EQ(vertex(2, 0).x, vertex(1, 0).x + b.advance - 1.5f);
    EXPECT_EQ(vertex(1, 0).u, b.u_left);
    EXPECT_EQ(vertex(1, 1).u, b.u_right);
    EXPECT_EQ(vertex(1, 0).v, b.v_top);
    EXPECT_EQ(vertex(1, 3).v, b.v_top + 0.0703125f);
    EXPECT_EQ(vertex(1, 2).u, b.u_left);
    EXPECT_EQ(vertex(0, 0).z, 0.5f);
    EXPECT_EQ(vertex(0, 0).rhw, 1.0f);
}

// The ring holds 4096 quads, so three quads cannot start at 4094, and the line begins at quad 0
// with ring_end at 3.
TEST_F(Scroller, LineThatWouldPassTheRingEndStartsAtQuadZero) {
    use_text(make_text({{40, {3, 4, 5}}}));
    ring_start = ring_end = 4094;
    scroller_emit_line();
    EXPECT_EQ(scroller_head->first_quad, 0);
    EXPECT_EQ(ring_end, 3);
}

TEST_F(Scroller, FadeInAlphaAcrossALine) {
    use_text(make_text({{508, {0, 0, 0}}}));  // B starts at 256 - 254 = 2
    next_line_y = 460.0f;
    scroller_emit_line();
    ScrollLine* line = scroller_head;
    std::vector<ScrollVertex> vertices(12);
    const float step = glyph_table[0].advance - 1.5f;
    // A = (470 - y) * 20 = 12.5: the first quad's top gets 10.5, rounded to even.
    line->y = 469.375f;
    scroller_fade_in(line, vertices.data());
    EXPECT_EQ(vertices[0].diffuse >> 24, 10u);
    EXPECT_EQ(vertices[1].diffuse >> 24, 10u);
    // The second quad's top lies step further along the ramp, so its alpha is 10.5 - step, or 0
    // when that is not positive.
    EXPECT_EQ(vertices[2].diffuse >> 24, 10.5f - step > 0 ? static_cast<uint32_t>(std::nearbyint(10.5f - step)) : 0u);
    // The fade changes only the alpha byte; the RGB stays at the scroller's fixed colour.
    EXPECT_EQ(vertices[0].diffuse & 0xFFFFFF, 0xFFE880u);
    EXPECT_EQ(line->faded_in, 0);
    line->y = 400.0f;  // A = 1400: every glyph past the ramp
    scroller_fade_in(line, vertices.data());
    for (const ScrollVertex& v : vertices) EXPECT_EQ(v.diffuse >> 24, 255u);
    EXPECT_EQ(line->faded_in, 1);
    line->y = 469.95f;  // A <= B: transparent
    scroller_fade_in(line, vertices.data());
    EXPECT_EQ(vertices[0].diffuse >> 24, 0u);
}

TEST_F(Scroller, FadeOutRemovesFromTheRightAndEndsTheLine) {
    use_text(make_text({{0, {0, 0}}}));
    scroller_emit_line();
    ScrollLine* line = scroller_head;
    std::vector<ScrollVertex> vertices(8);
    // For fade-out A = (200 - y) * 20, here 246, below the 256 at which the last glyph starts to
    // fade.
    line->y = 200.0f - 256.0f / 20.0f + 0.5f;  // A just below B: still opaque
    scroller_fade_out(line, vertices.data());
    EXPECT_EQ(vertices[0].diffuse >> 24, 255u);
    EXPECT_EQ(vertices[7].diffuse >> 24, 255u);
    EXPECT_EQ(line->live, 1);
    // A = 306 passes the last glyph's bottom by 50, so its alpha is 255 - 50 = 205, while glyphs
    // further left are still more opaque.
    line->y = 200.0f - (256.0f + 50.0f) / 20.0f;  // the last glyph's bottom first
    scroller_fade_out(line, vertices.data());
    EXPECT_EQ(vertices[7].diffuse >> 24, 205u);
    EXPECT_GT(vertices[0].diffuse >> 24, vertices[7].diffuse >> 24);
    line->y = -100.0f;
    scroller_fade_out(line, vertices.data());
    EXPECT_EQ(vertices[0].diffuse >> 24, 0u);
    EXPECT_EQ(line->live, 0);
}

// A line of spaces has no quads, so the fades get no vertex pointer and still mark the line faded
// in and then dead.
TEST_F(Scroller, LinesWithoutGlyphs) {
    use_text(make_text({{0, {255, 255}}}));
    scroller_emit_line();
    EXPECT_EQ(scroller_head->quad_count, 0);
    scroller_fade_in(scroller_head, nullptr);
    EXPECT_EQ(scroller_head->faded_in, 1);
    scroller_fade_out(scroller_head, nullptr);
    EXPECT_EQ(scroller_head->live, 0);
}

TEST_F(Scroller, NothingUntilTheFirstLineIsDue) {
    const size_t mark = recording_log().size();
    frame_dt = 0.2f;
    // Emission happens at the start of a frame and before the move, so the line appears only once
    // next_line_y has dropped below 470.
    for (int frame = 0; frame < 3; ++frame) fx_scroller_frame();  // 480, 475, 470: not below 470
    EXPECT_EQ(ring_end, 0);
    EXPECT_TRUE(recording_calls({"DrawIndexedPrimitive"}).empty());
    fx_scroller_frame();  // starts at 465: the first line comes, at quad 0
    EXPECT_EQ(scroller_head->first_quad, 0);
    EXPECT_EQ(ring_end, scroller_head->quad_count);
    // The line is placed at 465 and then moved up by 0.2 * 25 = 5 in the same frame.
    EXPECT_EQ(scroller_head->y, 465.0f - 0.2f * 25.0f);
    const Log calls = calls_since(mark);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.rfind("DrawIndexedPrimitive", 0) == 0; }),
              1);  // drawn for the first time only now
}

// The line is emitted at 469 and its vertices are written there, while the line itself has already
// moved up by 0.1 * 25 = 2.5.
TEST_F(Scroller, FrameMovesLinesAndDrawsTheRing) {
    next_line_y = 469.0f;
    frame_dt = 0.1f;
    const size_t mark = recording_log().size();
    fx_scroller_frame();
    const int quads = scroller_head->quad_count;
    EXPECT_EQ(scroller_head->y, 469.0f - 2.5f);
    EXPECT_EQ(next_line_y, 487.0f - 2.5f);
    EXPECT_EQ(vertex(0, 0).y, 469.0f);
    EXPECT_EQ(vertex(0, 2).y, 487.0f);
    const Log calls = calls_since(mark);
    // The last 15 calls are the draw state, a single indexed draw of 4 vertices and 2 triangles
    // per quad, and the alpha operation set back to SELECTARG1.
    const Log tail(calls.end() - 15, calls.end());
    EXPECT_EQ(tail, (Log{"SetTexture(0, tex1)",
                         call("SetTextureStageState", 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE),
                         call("SetRenderState", D3DRS_ZENABLE, D3DZB_FALSE),
                         call("SetRenderState", D3DRS_ZWRITEENABLE, FALSE),
                         call("SetRenderState", D3DRS_CULLMODE, D3DCULL_NONE),
                         call("SetRenderState", D3DRS_LIGHTING, FALSE),
                         call("SetRenderState", D3DRS_ALPHABLENDENABLE, TRUE),
                         call("SetRenderState", D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
                         call("SetRenderState", D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
                         call("SetRenderState", D3DRS_FOGENABLE, FALSE),
                         call("SetVertexShader", D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1),
                         "SetStreamSource(0, vb1, 28)",
                         "SetIndices(ib1, 0)",
                         call("DrawIndexedPrimitive", D3DPT_TRIANGLELIST, 0, 4 * quads, 0, 2 * quads),
                         call("SetTextureStageState", 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1)}));
}

// The ring wraps from 4094 to quad 0: the frame locks quads 4094 and 4095 (vertex 16376 * 28 bytes
// = 458528, 2 * 4 * 28 = 224 bytes), then quads 0 to 2 (336 bytes); it then draws each span
// separately, the first from index 4094 * 6 = 24564.
TEST_F(Scroller, WrappedRingLocksAndDrawsTwice) {
    use_text(make_text({{40, {3, 4, 5}}, {40, {6, 7}}}));
    ring_start = ring_end = 4094;
    scroller_head->first_quad = 4094;
    // After the emit, next_line_y is 478, so the frame that follows emits nothing new.
    next_line_y = 460.0f;
    scroller_emit_line();  // 3 quads do not fit at 4094: quad 0
    EXPECT_EQ(ring_start, 4094);
    EXPECT_EQ(ring_end, 3);
    frame_dt = 0;
    const size_t mark = recording_log().size();
    fx_scroller_frame();
    const Log locks_and_draws = [&] {
        Log out;
        for (const std::string& c : calls_since(mark)) {
            if (c.find("ock(") != std::string::npos || c.rfind("DrawIndexed", 0) == 0) out.push_back(c);
        }
        return out;
    }();
    EXPECT_EQ(locks_and_draws, (Log{"vb1.Lock(458528, 224, 0x0)", "vb1.Unlock()", "vb1.Lock(0, 336, 0x0)",
                                    "vb1.Unlock()",
                                    call("DrawIndexedPrimitive", D3DPT_TRIANGLELIST, 16376, 8, 24564, 4),
                                    call("DrawIndexedPrimitive", D3DPT_TRIANGLELIST, 0, 12, 0, 6)}));
}

// All three lines are emitted at 460 so they share a y; moving only the two empty ones above 200
// lets the frame retire them and move the head, and ring_start, to the third.
TEST_F(Scroller, HeadMovesPastDeadLines) {
    use_text(make_text({{0, {}}, {0, {}}, {40, {1}}}));
    for (int i = 0; i < 3; ++i) {
        next_line_y = 460.0f;
        scroller_emit_line();
    }
    ScrollLine* third = scroller_head->next->next;
    scroller_head->y = scroller_head->next->y = 150.0f;  // the empty lines die above 200
    frame_dt = 0;
    fx_scroller_frame();
    EXPECT_EQ(scroller_head, third);
    EXPECT_EQ(ring_start, third->first_quad);
}

// The first frame moves the line; the zero-step frame after it writes the buffer at the current
// positions, and from then on zero-step frames leave both the positions and the buffer bytes
// unchanged.
TEST_F(Scroller, ZeroFrameTimeChangesNothing) {
    next_line_y = 469.0f;
    frame_dt = 0.05f;
    fx_scroller_frame();
    frame_dt = 0;
    fx_scroller_frame();  // the buffer holds each line where it was at the frame's start
    const float y = scroller_head->y, next_y = next_line_y;
    const std::vector<uint8_t> before = recording_buffers()[0]->bytes;
    fx_scroller_frame();
    fx_scroller_frame();
    EXPECT_EQ(scroller_head->y, y);
    EXPECT_EQ(next_line_y, next_y);
    EXPECT_EQ(recording_buffers()[0]->bytes, before);
}

// After the huge step every emitted line is dead, so the head catches up with scroller_next and
// the ring is empty.
TEST_F(Scroller, VeryLongFrameStopsTheHeadAtTheNextLine) {
    next_line_y = 469.0f;
    frame_dt = 0.05f;
    for (int i = 0; i < 60; ++i) fx_scroller_frame();
    frame_dt = 1000.0f;  // every emitted line is far above the screen afterwards
    fx_scroller_frame();
    fx_scroller_frame();
    EXPECT_EQ(scroller_head, scroller_next);
    EXPECT_EQ(ring_start, ring_end);
}
}  // namespace
