// The terminal picture without the terminal: the frame buffer as the bytes
// a 24-bit colour terminal needs, sending only what changed since the last
// frame. No system calls, so it is tested on any host, and the POSIX
// terminal and the Windows console share it.
#ifndef KV_TERMINAL_PICTURE_H
#define KV_TERMINAL_PICTURE_H

enum {
    // Cells used at most: two picture rows per cell, shown 1:1.
    RENDER_MAX_COLS = 320,
    RENDER_MAX_ROWS = 100,
};

// Forgets what the terminal shows: the next frame clears it and draws every
// cell. For a new screen, a resize, or anything else that spoilt it.
void render_invalidate();

// The bytes that bring a terminal of `cols` x `rows` cells from what the
// encoder last sent to the picture in `frame` (320 x 200 palette indexes)
// through `rgb` (256 entries of 8-bit red, green, blue). Only changed cells
// are sent, and only the colour codes not already in force. Gives their
// count and points *bytes at them; they stay valid until the next call.
// A size other than the last one clears the terminal and draws it all.
int render_frame(const unsigned char *frame, const unsigned char rgb[768], int cols, int rows,
                 const char **bytes);

#endif
