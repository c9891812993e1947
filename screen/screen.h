// The viewer's screen: a 64 KiB video window of palette indexes, the colour
// registers (DAC), an 8 x 8 font and the keyboard, as the logic sees them.
// The logic writes the frame buffer and the DAC and asks for keys; a backend
// underneath (window, terminal or memory) shows the first 320 x 200 bytes
// through the DAC each time a key is awaited. Nothing here clips: every
// frame buffer offset is a 16-bit quantity.
#ifndef KV_SCREEN_H
#define KV_SCREEN_H

#include <cstdint>

#include "keys.h"

enum {
    FRAME_SIZE = 65536,
    SCREEN_WIDTH = 320,
    SCREEN_HEIGHT = 200,
    MODE_TEXT = 0x03,
    MODE_GRAPHICS = 0x13,
};

extern unsigned char frame_buffer[FRAME_SIZE];

// Picks the first screen that can be opened: a window, then the controlling
// terminal. 0 when one was found, 1 when there is none. `archive` names the
// archive shown (for a window title). The screen stays in text mode.
int screen_open(const char *archive);

// 13h: graphics, the frame buffer all zeros. 3: text again, the screen
// released, standard output visible again.
void set_mode(int mode);

// The 8 x 8 font: 256 glyphs of 8 bytes, top row first, bit 7 leftmost.
const unsigned char *bios_font_address();

// The DAC's two ports: select the first entry, then feed red, green, blue
// of each entry in turn; the entry advances by itself after blue.
void dac_write_index(unsigned char index);
void dac_write_data(unsigned char value);

// Shows the picture, then waits for a key: scan code high, character low.
uint16_t read_key();

// Back to the state of a program that has just started (tests run many
// viewers in one process).
void screen_reset();

#endif
