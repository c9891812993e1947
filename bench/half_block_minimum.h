// The fewest bytes the half-block encoder's vocabulary allows for a frame,
// against which the encoder is measured.
//
// A frame of the encoder is read back as the terminal would apply it: the
// cells it writes, in its order, each with the two colours it shows (or a
// character on a background), and everything else (synchronized output,
// cursor moves, the clear) as fixed bytes. Each cell may be written in any
// way the vocabulary has for what it shows: one colour as a space in the
// background or a full block in the foreground, two as an upper half block
// or a lower one (the two colours swapped between foreground and
// background), a character as it is; each after the one colour code, if
// any, that sets the colours the glyph shows and that are not in force.
// With 16 colours only the first 8 can be a background, and a normal
// foreground after a bright one costs the intensity reset. A dynamic
// program over the cells, carrying the colours in force from cell to cell,
// gives the fewest bytes and one way to them.
#ifndef KV_HALF_BLOCK_MINIMUM_H
#define KV_HALF_BLOCK_MINIMUM_H

#include <cstdint>
#include <string>
#include <vector>

#include "backend.h"

// The colours in force: codes as the cells show them (24-bit 0xRRGGBB, a
// 256-colour index, a console colour 0..15), COLOUR_NOT_KNOWN after a reset.
const uint32_t COLOUR_NOT_KNOWN = 0xFFFFFFFFu;
struct ColoursInForce {
    uint32_t fg, bg;
};

struct TracedCell {
    uint32_t top, bottom;  // shown colours; a character's colour and its background
    char text;             // the character, 0 for a half-block glyph
    unsigned char way;     // how the frame writes it, as cell_ways counts
    int from, to;          // its colour code and glyph in the frame's bytes
};

struct TracedFrame {
    std::vector<TracedCell> cells;
    ColoursInForce start;  // in force before the first cell
    long cell_bytes;       // colour codes and glyphs of the cells
    int redundant;         // colour codes that set a colour already in force
    std::string error;     // empty, or what was outside the vocabulary
};

// Reads one frame of half blocks in `mode` (PICTURE_24BIT, _256 or _16),
// going on from the colours in force in *colours, which it updates.
void trace_frame(PictureMode mode, const char *bytes, int length, ColoursInForce *colours,
                 TracedFrame *frame);

// The fewest bytes for the cells' colour codes and glyphs, and for each
// cell the way (0 or 1, in the order of cell_ways) that reaches it.
long fewest_cell_bytes(PictureMode mode, const TracedFrame &frame, std::vector<unsigned char> *ways);

// The ways a cell can be written, 1 or 2: a space before a full block, an
// upper half block before a lower one, each where the colours allow it.
int cell_ways(PictureMode mode, const TracedCell &cell);

// The bytes of the cells' colour codes and glyphs written the ways given.
long cell_bytes(PictureMode mode, const TracedFrame &frame, const std::vector<unsigned char> &ways);

// The frame's bytes with every cell written the way given: the same fixed
// bytes around new colour codes and glyphs.
std::string rewrite_frame(PictureMode mode, const char *bytes, int length, const TracedFrame &frame,
                          const std::vector<unsigned char> &ways);

#endif
