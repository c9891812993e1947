// The terminal picture without the terminal: the frame buffer as the bytes
// a terminal needs, either as half blocks (24-bit, 256 or 16 colours),
// sending only what changed since the last frame, or as one image in
// pixels (kitty graphics, sixel). Every cell outside the picture is black,
// and each frame is wrapped in synchronized output (DEC mode 2026), so a
// terminal that knows it never shows one half drawn. No system calls, so it
// is tested on any host, and the POSIX terminal and the Windows console
// share it.
#ifndef KV_TERMINAL_PICTURE_H
#define KV_TERMINAL_PICTURE_H

#include "backend.h"

enum {
    // Cells used at most by half blocks: two picture rows per cell, shown 1:1.
    RENDER_MAX_COLS = 320,
    RENDER_MAX_ROWS = 100,
    // The largest image in pixels (a 4:3 picture of 10 x 12 pixels per
    // picture pixel); a larger window shows it at this size.
    PIXELS_MAX_WIDTH = 3200,
    PIXELS_MAX_HEIGHT = 2400,
    // Cells painted black one by one when the terminal is (re)drawn; beyond
    // these only the clear in black reaches, on terminals that clear so.
    BLANK_MAX_COLS = 1024,
    BLANK_MAX_ROWS = 512,
};

// How the picture is shown. `mode` is PICTURE_KITTY, _SIXEL, _24BIT, _256
// or _16; the pixel modes need the size of a cell in pixels and take at most
// max_width x max_height pixels when those are above 0 (the terminal's limit).
struct RenderSetup {
    PictureMode mode;
    int cell_width, cell_height;
    int max_width, max_height;
};

// Takes effect with the next frame, which redraws everything. The setup
// before the first call: 24-bit half blocks.
void render_setup(const RenderSetup *setup);

// The mode frames are drawn in: the setup's, or 24-bit half blocks after an
// image in pixels could not be made (too large for the output).
PictureMode render_mode();

// Forgets what the terminal shows: the next frame clears it and draws every
// cell. For a new screen, a resize, or anything else that spoilt it.
void render_invalidate();

// The bytes that bring a terminal of `cols` x `rows` cells from what the
// encoder last sent to the picture in `frame` (320 x 200 palette indexes)
// through `rgb` (256 entries of 8-bit red, green, blue). Half blocks send
// only changed cells and only the colour codes not already in force; an
// image is sent whole when anything changed. Gives their count and points
// *bytes at them; they stay valid until the next call. A size other than
// the last one clears the terminal and draws it all.
int render_frame(const unsigned char *frame, const unsigned char rgb[768], int cols, int rows,
                 const char **bytes);

// The picture's place in pixels (pixel modes) or in half-cell pixels (half
// blocks) for a terminal of cols x rows, as render_frame lays it out; at the
// top left. For tests and benchmarks.
FitRect render_picture_size(int cols, int rows);

#endif
