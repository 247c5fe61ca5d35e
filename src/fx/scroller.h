// The text scroller's state, for tests.
#pragma once
#include <cstdint>

#include "platform/d3d8.h"

struct ScrollLine {
    const uint8_t* text;  // the line's record in the scroll text
    float y;              // screen y of the line's top edge
    int32_t quad_count;
    int32_t first_quad;
    uint8_t faded_in;
    uint8_t live;
    ScrollLine* next;  // circular
};

struct ScrollVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};

constexpr int kScrollerQuads = 4096;

extern ScrollLine* scroller_head;
extern ScrollLine* scroller_next;
extern int32_t ring_start;
extern int32_t ring_end;
extern int32_t scroller_line_count;
extern float next_line_y;

void scroller_emit_line();
void scroller_fade_in(ScrollLine* line, ScrollVertex* vertices);
void scroller_fade_out(ScrollLine* line, ScrollVertex* vertices);
// Builds the circular line list for a scroll text; for tests of other texts.
// -1, with no line left behind, when memory runs out.
int scroller_build_lines(const uint8_t* text);
void scroller_free_lines();
