// How each half-block cell of a frame is written: which glyph, and so which
// of its colours is the foreground, so that the colour codes and glyphs of
// all the frame's cells together cost few bytes. No output, no system calls.
#ifndef KV_GLYPH_PLAN_H
#define KV_GLYPH_PLAN_H

#include <cstdint>

#include "backend.h"

// What a cell shows: colour codes as the terminal picture sends them (a
// 24-bit 0xRRGGBB, a 256-colour index, a console colour), the top and
// bottom halves (glyph 0), or a character in `top` on `bottom`.
struct CellLook {
    uint32_t top, bottom;
    unsigned char glyph;
    bool operator==(const CellLook &o) const { return top == o.top && bottom == o.bottom && glyph == o.glyph; }
};

// A colour not known to be in force, and a colour code of none of the depths.
const uint32_t COLOUR_UNKNOWN = 0xFFFFFFFFu;

// The glyphs: a space shows the background, a full block the foreground,
// the upper half block the foreground above the background, the lower one
// the reverse; a character shows the foreground on the background.
enum CellGlyph : unsigned char { CELL_SPACE, CELL_UPPER, CELL_LOWER, CELL_FULL, CELL_TEXT };

// For each of the `count` cells written in this order after the colours
// `fg` and `bg` in force, the glyph to write it with: a space only where the
// colour can be a background in `mode` (PICTURE_24BIT, _256 or _16), a half
// block only where the colour it puts behind can be. Each cell's colour
// codes are those its glyph needs that are not in force.
void plan_glyphs(PictureMode mode, const CellLook *looks, int count, uint32_t fg, uint32_t bg,
                 unsigned char *glyphs);

#endif
