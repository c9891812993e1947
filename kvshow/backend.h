// What the screen layer shares with its backends, and what each backend
// provides. screen.cpp chooses the backend and switches between them.
#ifndef KV_BACKEND_H
#define KV_BACKEND_H

#include <cstdint>

#include "screen.h"

// The DAC's 256 entries of red, green and blue, 6-bit levels (each byte
// written keeps its low 6 bits, as on the adapter). `dac_serial` changes
// whenever an entry does, so a backend can rebuild its colours only then.
extern unsigned char dac_levels[768];
extern unsigned dac_serial;

// The shown 8-bit level of a 6-bit DAC level: 63 gives 255, not 252.
inline unsigned char shown_level(unsigned char level)
{
    return static_cast<unsigned char>((level << 2) | (level >> 4));
}

// Every entry's shown colour, 768 bytes of 8-bit red, green, blue.
void dac_colours(unsigned char rgb[768]);

// Keyboard codes of the usual keys as the keyboard BIOS gives them (scan
// code high, character low): the code for an ASCII byte typed, 0 for none.
uint16_t key_code_for_char(unsigned char c);
enum {
    KEY_UP = 0x4800, KEY_DOWN = 0x5000, KEY_LEFT = 0x4B00, KEY_RIGHT = 0x4D00,
    KEY_HOME = 0x4700, KEY_END = 0x4F00, KEY_PAGE_UP = 0x4900, KEY_PAGE_DOWN = 0x5100,
    KEY_INSERT = 0x5200, KEY_DELETE = 0x5300,
    KEY_F1 = 0x3B00,  // F1..F10 are 3B00h..4400h
    KEY_F11 = 0x8500, KEY_F12 = 0x8600,
    KEY_ENTER = 0x1C0D, KEY_TAB = 0x0F09, KEY_BACKSPACE = 0x0E08, KEY_SPACE = 0x3920,
};

// The largest rectangle of shape aspect_w : aspect_h that fits an area of
// out_w x out_h, centred in it.
struct FitRect {
    int x, y, w, h;
};
FitRect fit_picture(int out_w, int out_h, int aspect_w, int aspect_h);

// Terminal backend (screen_terminal.cpp): the controlling terminal.
int terminal_open();              // 0: a terminal is there and usable
void terminal_set_mode(int mode); // 13h: alternate screen, raw keys; 3: restore exactly
uint16_t terminal_read_key();     // presents frame_buffer through the DAC, waits

// Window backend (screen_window.cpp): only in builds with KV_WITH_SDL.
int window_open(const char *title);  // 0: a window can be shown
void window_set_mode(int mode);      // 13h: show the window, black; 3: close it
uint16_t window_read_key();          // presents frame_buffer through the DAC, waits
// Its pure part, for tests: the code of a physical key (SDL scancode) under
// SDL's modifier bits; 0 for a key that gives none (a modifier alone).
uint16_t window_key_code(int scancode, unsigned modifiers);
// For tests only: let the drivers that draw nowhere (dummy, offscreen) count
// as a window, which they never do for the program.
void window_allow_headless(int allowed);

// Memory backend (screen_memory.cpp): for tests.
int memory_open();
void memory_set_mode(int mode);
uint16_t memory_read_key();

#endif
