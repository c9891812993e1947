// The terminal backend's pure half: the picture as the bytes a 24-bit colour
// terminal needs, and the terminal's input bytes as keyboard BIOS codes. No
// system calls here, so both halves can be tested on any host.
#ifndef KV_TERMINAL_RENDER_H
#define KV_TERMINAL_RENDER_H

#include <cstdint>

enum {
    // Cells used at most: two picture rows per cell, shown 1:1.
    RENDER_MAX_COLS = 320,
    RENDER_MAX_ROWS = 100,
    // An escape sequence longer than this is taken as complete as it stands,
    // so a stuck or hostile input cannot fill the input buffer.
    KEY_SEQUENCE_MAX = 32,
    // A key the viewer has no code for (a rare escape sequence, a UTF-8 character).
    KEY_OTHER = 0xFF00,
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

// Reads the first key in bytes[0..count). Gives how many bytes it took and
// sets *key; gives 0 when the bytes are only the start of a key and more may
// follow. With `final` set (nothing more came in time, or input ended) a
// started key is decided from what is there, so it gives 0 only for count 0.
int decode_key(const unsigned char *bytes, int count, int final, uint16_t *key);

#endif
