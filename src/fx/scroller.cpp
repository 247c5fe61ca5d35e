// The text scroller: lines rise from the bottom at 25 pixels a second,
// centred, in a warm tint, fading in glyph by glyph near the bottom and out
// above y = 200. Glyph quads live in a ring of 4096 in one dynamic buffer.
#include "fx/scroller.h"

#include <cmath>
#include <cstring>

#include "fx/effects.h"
#include "fx/scroller_data.h"
#include "gfx/device.h"
#include "gfx/texture.h"
#include "platform/heap.h"
#include "services/clock.h"

// The oldest emitted line still on screen. The frame walks from here up to scroller_next, and dead
// lines are dropped from this end.
ScrollLine* scroller_head = nullptr;
// The next line of the circular list to emit. The lines from scroller_head up to, but not
// including, this one are the ones on screen.
ScrollLine* scroller_next = nullptr;
// The quads in use run from ring_start up to ring_end, wrapping past kScrollerQuads. Equal values
// mean nothing is drawn.
int32_t ring_start = 0;
int32_t ring_end = 0;
int32_t scroller_line_count = 0;
// The screen y the next emitted line takes. It scrolls up with the lines, a line is emitted once
// it is above 470, and it then grows by one line height.
float next_line_y = 480.0f;

namespace {
constexpr DWORD kScrollFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr UINT kQuadBytes = 4 * sizeof(ScrollVertex);
// This code advances the pen 10 pixels and takes no quad.
constexpr uint8_t kSpace = 255;
constexpr float kGlyphHeight = 0.0703125f;  // 36 texels of 512
constexpr float kLineHeight = 18.0f;
constexpr float kSpeed = 25.0f;
// The text is repeated whole until the list holds at least this many lines. For example, a 10-line
// text gives 7 copies and 70 lines.
constexpr int kMinimumLines = 64;
// Only the RGB part; faded() adds the alpha byte on top.
constexpr D3DCOLOR kTint = 0xFFE880;

// The glyphs cover what is behind them by their source alpha.
constexpr RenderStatePair scroller_states[8] = {
    {D3DRS_ZENABLE, D3DZB_FALSE},           {D3DRS_ZWRITEENABLE, FALSE},     {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_LIGHTING, FALSE},                {D3DRS_ALPHABLENDENABLE, TRUE},  {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_FOGENABLE, FALSE},
};

IDirect3DTexture8* font_texture = nullptr;
IDirect3DVertexBuffer8* scroller_vertices = nullptr;
IDirect3DIndexBuffer8* scroller_indices = nullptr;

struct LineRecord {
    int glyphs;
    int half_width;  // width / 2, rounded down
    const uint8_t* codes;
};

// Byte 0 is the glyph count and bytes 1-2 the width, little-endian, halved. For example, a width
// of 301 gives a half_width of 150.
LineRecord record_of(const uint8_t* text) {
    return {text[0], (text[1] | (text[2] << 8)) / 2, text + 3};
}

// Skips the 3-byte header and the codes.
const uint8_t* next_record(const uint8_t* text) { return text + 3 + text[0]; }

// Codes without a glyph draw nothing and advance like a space.
bool has_glyph(uint8_t code) { return code < 86; }

// A glyph moves the pen by its advance less 1.5, so neighbouring glyphs overlap a little. Every
// other code, the space included, moves it 10.
float glyph_step(uint8_t code) { return has_glyph(code) ? glyph_table[code].advance - 1.5f : 10.0f; }

// c is in 0..255 and is truncated into the top byte. For example, 128 gives 0x80FFE880.
D3DCOLOR faded(float c) { return (static_cast<D3DCOLOR>(c) << 24) + kTint; }

// Fade-in alpha: 0 where A <= B, 255 where A - B > 255, else A - B rounded half to even.
float fade_in_alpha(float a, float b) {
    if (a <= b) return 0.0f;
    if (a - b > 255.0f) return 255.0f;
    return std::nearbyint(a - b);
}

// Mirror of fade_in_alpha: 255 where A <= B, 0 where A - B > 255, else 255 - (A - B) rounded half
// to even. For example, A 300 and B 100 give 55.
float fade_out_alpha(float a, float b) {
    if (a <= b) return 255.0f;
    if (a - b > 255.0f) return 0.0f;
    return std::nearbyint(255.0f - (a - b));
}

// Called with a quad's first vertex for its top pair (vertices 0 and 1), and with quad + 2 for its
// bottom pair.
void color_pair(ScrollVertex* first, D3DCOLOR color) {
    first[0].diffuse = color;
    first[1].diffuse = color;
}

// Each quad's top pair gets y and its bottom pair y + 18, so a whole line moves by rewriting only
// y.
void write_line_y(ScrollVertex* quad, int quads, float y) {
    for (int q = 0; q < quads; ++q, quad += 4) {
        quad[0].y = quad[1].y = y;
        quad[2].y = quad[3].y = y + kLineHeight;
    }
}

// Locks count quads starting at quad first, with no lock flags. The caller must Unlock, and a
// failed lock returns null.
ScrollVertex* lock_quads(int32_t first, int32_t count) {
    BYTE* locked = nullptr;
    if (scroller_vertices->Lock(static_cast<UINT>(first) * kQuadBytes, static_cast<UINT>(count) * kQuadBytes, &locked,
                                0) != D3D_OK) {
        return nullptr;
    }
    return reinterpret_cast<ScrollVertex*>(locked);
}

// Clears every vertex to a transparent one at z 0.5 and rhw 1. It also writes the fixed index list
// once; after that only the vertices are rewritten.
bool fill_buffers() {
    BYTE* locked = nullptr;
    if (scroller_vertices->Lock(0, 0, &locked, 0) != D3D_OK) return false;
    const ScrollVertex blank = {0, 0, 0.5f, 1, 0, 0, 0};
    for (int i = 0; i < 4 * kScrollerQuads; ++i) std::memcpy(locked + i * sizeof blank, &blank, sizeof blank);
    scroller_vertices->Unlock();
    if (scroller_indices->Lock(0, 0, &locked, 0) != D3D_OK) return false;
    auto* indices = reinterpret_cast<uint16_t*>(locked);
    for (int q = 0; q < kScrollerQuads; ++q) {
        const auto v = static_cast<uint16_t>(4 * q);
        // Quad q uses vertices 4q..4q+3 as the triangles (0,1,2) and (1,2,3). The highest index, 4
        // * 4095 + 3 = 16383, still fits in 16 bits.
        const uint16_t six[6] = {v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2),
                                 static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 3)};
        std::memcpy(indices + 6 * q, six, sizeof six);
    }
    scroller_indices->Unlock();
    return true;
}

// Draws the quads from ring_start to ring_end: one call when they are contiguous, two when they
// wrap. For example, start 4000 and end 100 draw 96 quads, then 100. Equal ends draw nothing.
void draw_ring() {
    if (ring_start < ring_end) {
        gfx_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4 * ring_start, 4 * (ring_end - ring_start),
                                         6 * ring_start, 2 * (ring_end - ring_start));
    } else if (ring_start > ring_end) {
        gfx_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4 * ring_start, 4 * (kScrollerQuads - ring_start),
                                         6 * ring_start, 2 * (kScrollerQuads - ring_start));
        gfx_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4 * ring_end, 0, 2 * ring_end);
    }
}
}  // namespace

int scroller_build_lines(const uint8_t* text) {
    int32_t count;
    // The count is copied rather than read through a cast, because it sits in a byte array with no
    // alignment.
    std::memcpy(&count, text, 4);
    scroller_head = scroller_next = nullptr;
    scroller_line_count = 0;
    // A text without lines leaves the scroller empty rather than looping forever.
    if (count <= 0) return 0;
    ScrollLine* last = nullptr;
    int32_t total = 0;
    while (total < kMinimumLines) {
        const uint8_t* record = text + 4;
        // One pass over every record of the text; each pass appends count lines that point into
        // the same records.
        for (int32_t i = 0; i < count; ++i, record = next_record(record)) {
            auto* line = static_cast<ScrollLine*>(mem_alloc(sizeof(ScrollLine)));
            if (!line) {
                // Not yet a ring: the lines so far end in a null link.
                scroller_line_count = total + i;
                scroller_free_lines();
                return -1;
            }
            line->text = record;
            const LineRecord r = record_of(record);
            // One quad per code other than space, including codes without a glyph.
            for (int k = 0; k < r.glyphs; ++k) line->quad_count += r.codes[k] != kSpace;
            // A line longer than the whole ring could not be placed in it.
            if (line->quad_count > kScrollerQuads) line->quad_count = kScrollerQuads;
            if (last) last->next = line; else scroller_head = line;
            last = line;
        }
        total += count;
    }
    scroller_line_count = total;
    // Closes the ring, so after the last line emission continues with the first.
    last->next = scroller_head;
    // The head must be live before the first line is emitted (the frame's head search).
    scroller_head->live = 1;
    scroller_next = scroller_head;
    return 0;
}

void scroller_free_lines() {
    ScrollLine* line = scroller_head;
    // The walk is bounded by the count as well as by null, because a finished list is circular and
    // has no end link.
    for (int32_t i = 0; line && i < scroller_line_count; ++i) {
        ScrollLine* following = line->next;
        mem_free(line);
        line = following;
    }
    scroller_head = scroller_next = nullptr;
    scroller_line_count = 0;
}

// On a failure partway through, whatever was created stays in the pointers for fx_scroller_cleanup
// to release.
int fx_scroller_init() {
    font_texture = nullptr;
    scroller_vertices = nullptr;
    scroller_indices = nullptr;
    ring_start = ring_end = 0;
    next_line_y = 480.0f;
    if (gfx_load_texture(font_pixels, &font_texture, 512, 512, D3DFMT_A4R4G4B4, 1) != 0) return -1;
    if (gfx_device->CreateVertexBuffer(4 * kScrollerQuads * sizeof(ScrollVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                       kScrollFvf, D3DPOOL_DEFAULT, &scroller_vertices) != D3D_OK) {
        return -1;
    }
    // Six 16-bit indices per quad; managed and written once, unlike the dynamic vertex buffer.
    if (gfx_device->CreateIndexBuffer(6 * kScrollerQuads * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                      &scroller_indices) != D3D_OK) {
        return -1;
    }
    if (!fill_buffers()) return -1;
    // Returns -1 when a line cannot be allocated and 0 otherwise, including for a text with no
    // lines.
    return scroller_build_lines(scroll_text);
}

// Writes the next line's glyph quads into the ring at ring_end, centred on x 320, and gives the
// line the current next_line_y. Its colours are left for scroller_fade_in, which the frame calls
// while faded_in is 0.
void scroller_emit_line() {
    ScrollLine* line = scroller_next;
    const int32_t n = line->quad_count;
    // A line that would run past the buffer's end starts again at quad 0. For example, ring_end
    // 4090 and 10 quads put the line at 0..9 and leave 4090..4095 unused.
    if (ring_end + n > kScrollerQuads) ring_end = 0;
    // A line of spaces only has no quads and locks nothing, but it still gets a y and pushes
    // next_line_y on.
    ScrollVertex* quad = n > 0 ? lock_quads(ring_end, n) : nullptr;
    if (quad) {
        const LineRecord r = record_of(line->text);
        // The left edge of a line centred on the 640-wide screen. For example, a half width of 150
        // starts at 170.
        float x = static_cast<float>(320 - r.half_width);
        int written = 0;
        for (int k = 0; k < r.glyphs && written < n; ++k) {
            const uint8_t code = r.codes[k];
            if (code == kSpace) {
                x += 10.0f;
                continue;
            }
            // A code past the glyph table gets a zero-width quad with texture coordinates 0, and
            // it moves the pen by 10.
            const Glyph g = has_glyph(code) ? glyph_table[code] : Glyph{0, 0, 0, 0};
            const float right = x + g.advance;
            quad[0].x = x, quad[0].u = g.u_left, quad[0].v = g.v_top;
            quad[1].x = right, quad[1].u = g.u_right, quad[1].v = g.v_top;
            quad[2].x = x, quad[2].u = g.u_left, quad[2].v = g.v_top + kGlyphHeight;
            quad[3].x = right, quad[3].u = g.u_right, quad[3].v = g.v_top + kGlyphHeight;
            x += glyph_step(code);
            quad += 4;
            ++written;
        }
        scroller_vertices->Unlock();
    }
    // The line takes its quads even when the lock failed, so the ring positions stay in step with
    // the list.
    line->first_quad = ring_end;
    ring_end += n;
    line->live = 1;
    line->faded_in = 0;
    line->y = next_line_y;
    // The next line then waits until the scroll has carried next_line_y back under 470: 18 pixels
    // at 25 a second, about 0.72 s.
    next_line_y += kLineHeight;
    scroller_next = line->next;
}

// Fades in from the left. a grows by 20 per pixel the line rises above 470, and b follows the
// glyphs' pen positions from 256 - half_width. Each quad's top pair gets the alpha at the glyph's
// start and its bottom pair the alpha after its step. For example, with half width 150 at y 460, a
// is 200, b is 106, and the first glyph starts at 94.
void scroller_fade_in(ScrollLine* line, ScrollVertex* vertices) {
    if (line->quad_count == 0) {
        line->faded_in = 1;
        return;
    }
    const LineRecord r = record_of(line->text);
    const float a = (470.0f - line->y) * 20.0f;
    float b = static_cast<float>(256 - r.half_width);
    float c = fade_in_alpha(a, b);
    ScrollVertex* quad = vertices;
    // Quads are used only by non-space codes, in the order scroller_emit_line wrote them, and q
    // also stops at a clamped quad_count.
    for (int k = 0, q = 0; k < r.glyphs && q < line->quad_count; ++k) {
        const uint8_t code = r.codes[k];
        if (code == kSpace) {
            b += 10.0f;
            c = fade_in_alpha(a, b);
            continue;
        }
        color_pair(quad, faded(c));
        b += glyph_step(code);
        c = fade_in_alpha(a, b);
        color_pair(quad + 2, faded(c));
        quad += 4;
        ++q;
    }
    // faded_in is set once the alpha past the last glyph reaches 255; after that the frame stops
    // calling this.
    if (c == 255.0f) line->faded_in = 1;
}

// Fades out from the right. a grows by 20 per pixel above y 200, and b starts at 256 - half_width
// at the last glyph and grows walking back, so the last glyphs fade first. The bottom pair takes
// the alpha before each step, the top pair the alpha after it.
void scroller_fade_out(ScrollLine* line, ScrollVertex* vertices) {
    if (line->quad_count == 0) {
        line->live = 0;
        return;
    }
    const LineRecord r = record_of(line->text);
    const float a = (200.0f - line->y) * 20.0f;
    float b = static_cast<float>(256 - r.half_width);
    float c = fade_out_alpha(a, b);
    // The line's last quad, matched with its last non-space code.
    ScrollVertex* quad = vertices + 4 * (line->quad_count - 1);
    for (int k = r.glyphs - 1, q = line->quad_count - 1; k >= 0 && q >= 0; --k) {
        const uint8_t code = r.codes[k];
        if (code == kSpace) {
            b += 10.0f;
            c = fade_out_alpha(a, b);
            continue;
        }
        color_pair(quad + 2, faded(c));
        b += glyph_step(code);
        c = fade_out_alpha(a, b);
        color_pair(quad, faded(c));
        quad -= 4;
        --q;
    }
    // The line dies once the alpha past its first glyph reaches 0.
    if (c == 0.0f) line->live = 0;
}

// Each frame emits at most one line, then fades and repositions every on-screen line through one
// lock of the ring and scrolls them all by 25 pixels a second. It then drops dead lines from the
// head and draws the ring.
void fx_scroller_frame() {
    if (!scroller_head) return;
    // Only one line is emitted per frame, so after a long frame the following lines come out one
    // per frame.
    if (next_line_y < 470.0f) scroller_emit_line();

    // The quad index the current lock starts at, so a line's vertices are found by offset from it.
    int32_t locked_first = ring_start;
    // The first lock covers from ring_start to ring_end, or to the buffer's end when the ring
    // wraps; the front part is locked below when it is reached.
    ScrollVertex* locked = ring_start < ring_end ? lock_quads(ring_start, ring_end - ring_start)
                                                 : lock_quads(ring_start, kScrollerQuads - ring_start);
    for (ScrollLine* line = scroller_head; line != scroller_next; line = line->next) {
        if (line->first_quad == 0 && ring_start != 0 && locked_first != 0) {
            // The ring wrapped before this line: the rest sits at the front.
            if (locked) scroller_vertices->Unlock();
            locked = lock_quads(0, ring_end);
            locked_first = 0;
        }
        // Nothing is written through a lock that failed; the line still moves.
        if (locked) {
            ScrollVertex* vertices = locked + 4 * (line->first_quad - locked_first);
            // Above y 200 a line fades out even if its fade-in never finished.
            if (line->y < 200.0f) {
                scroller_fade_out(line, vertices);
            } else if (!line->faded_in) {
                scroller_fade_in(line, vertices);
            }
            write_line_y(vertices, line->quad_count, line->y);
        }
        line->y = line->y - frame_dt * kSpeed;
    }
    // Give back the quads of dead lines; stop at the next line to emit, in
    // case one long frame carried every line past its fade-out.
    while (!scroller_head->live && scroller_head != scroller_next) {
        scroller_head = scroller_head->next;
        // The freed quads end where the new head's quads begin.
        ring_start = scroller_head->first_quad;
    }
    // The head search stopped at scroller_next without finding a live line, so the ring is empty.
    if (!scroller_head->live) ring_start = ring_end;
    next_line_y = next_line_y - frame_dt * kSpeed;
    if (locked) scroller_vertices->Unlock();

    gfx_device->SetTexture(0, font_texture);
    // Stage 0 alpha becomes texture alpha times vertex alpha, which is how the per-vertex fade
    // shows. The op is set to SELECTARG1 after the draw.
    gfx_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    gfx_apply_render_states(scroller_states, 8);
    gfx_device->SetVertexShader(kScrollFvf);
    gfx_device->SetStreamSource(0, scroller_vertices, sizeof(ScrollVertex));
    // Base vertex 0, since the index values are already absolute vertex positions.
    gfx_device->SetIndices(scroller_indices, 0);
    draw_ring();
    gfx_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}

// Releases whatever init created, whatever step init stopped at, then frees the line list.
void fx_scroller_cleanup() {
    if (scroller_vertices) scroller_vertices->Release();
    if (scroller_indices) scroller_indices->Release();
    if (font_texture) font_texture->Release();
    scroller_free_lines();
}
