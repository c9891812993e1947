// What the screen layer shares with its backends, and what each backend
// provides. screen.cpp chooses the backend and switches between them.
#ifndef KV_BACKEND_H
#define KV_BACKEND_H

#include <cstdint>

#include "adapter.h"
#include "screen.h"

// The DAC's 256 entries of red, green and blue, 6-bit levels (each byte
// written keeps its low 6 bits, as on the adapter). `dac_serial` changes
// whenever an entry does, so a backend can rebuild its colours only then.
extern unsigned char dac_levels[768];
extern unsigned dac_serial;

// Every entry's shown colour, 768 bytes of 8-bit red, green, blue.
void dac_colours(unsigned char rgb[768]);

// The largest rectangle of shape aspect_w : aspect_h that fits an area of
// out_w x out_h, centred in it.
struct FitRect {
    int x, y, w, h;
};
FitRect fit_picture(int out_w, int out_h, int aspect_w, int aspect_h);

// How the terminal shows the picture: as pixels (kitty graphics, sixel) or
// as half blocks in 24-bit, 256 or 16 colours.
enum PictureMode {
    PICTURE_AUTO,  // ask the terminal, then the half blocks of `depth`
    PICTURE_KITTY,
    PICTURE_SIXEL,
    PICTURE_24BIT,
    PICTURE_256,
    PICTURE_16,
};

// What the environment asks for (screen_choice.cpp): TERM, COLORTERM and
// KVSHOW_SCREEN, read by screen_open and nowhere else.
struct ScreenWish {
    int window;           // 1: a window may be tried
    int terminal;         // 1: the terminal may be tried
    PictureMode picture;  // PICTURE_AUTO, or the terminal picture asked for
    PictureMode depth;    // the half blocks' colours: PICTURE_24BIT, _256 or _16
    int query_kitty;      // 1: the terminal may be asked about kitty graphics
};
ScreenWish choose_screen(const char *term, const char *colorterm, const char *kvshow_screen);

// The wish screen_open went by, for the backends.
extern ScreenWish screen_wish;

// Each build has one window backend and one terminal backend; CMake picks
// the files. The window: screen_sdl.cpp, or screen_nowindow.cpp in a build
// without one. `archive` names the archive shown, for the window's title.
int window_open(const char *archive);  // 0: a window can be shown
void window_set_mode(int mode);        // 13h: show the window, black; 3: close it
uint16_t window_read_key();            // presents frame_buffer through the DAC, waits

// The terminal the program runs in: screen_tty.cpp on POSIX systems.
int terminal_open();              // 0: a terminal is there and usable
void terminal_set_mode(int mode); // 13h: take it over, raw keys; 3: restore it exactly
uint16_t terminal_read_key();     // presents frame_buffer through the DAC, waits

// Memory backend (screen_memory.cpp): for tests.
int memory_open();
void memory_set_mode(int mode);
uint16_t memory_read_key();

// What screen_open tries: the real screens in their order, only the memory
// screen, or none at all (tests).
enum ScreenChoice { SCREEN_REAL, SCREEN_MEMORY_ONLY, SCREEN_NONE };
void screen_force(ScreenChoice choice);

#endif
