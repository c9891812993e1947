// The platform operations under the viewer's logic, served by whichever
// backend screen_open found: an enum and a switch, nothing more.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend.h"

unsigned char frame_buffer[FRAME_SIZE];
unsigned char dac_levels[768];
unsigned dac_serial;
ScreenWish screen_wish = {1, 1, PICTURE_AUTO, PICTURE_24BIT, 1};

namespace {

enum ScreenBackend { BACKEND_NONE, BACKEND_MEMORY, BACKEND_TERMINAL, BACKEND_WINDOW };

ScreenBackend backend = BACKEND_NONE;
ScreenChoice forced = SCREEN_REAL;
int dac_entry;  // entry being loaded, 0..255
int dac_colour; // 0 red, 1 green, 2 blue

}  // namespace

// Tests put the memory screen (or none at all) in place of the real ones.
void screen_force(ScreenChoice choice)
{
    forced = choice;
}

int screen_open(const char *archive)
{
    backend = BACKEND_NONE;
    if (forced == SCREEN_NONE)
        return 1;
    if (forced == SCREEN_MEMORY_ONLY) {
        if (memory_open() != 0)
            return 1;
        backend = BACKEND_MEMORY;
        return 0;
    }
    // the environment is read here and nowhere else
    screen_wish = choose_screen(getenv("TERM"), getenv("COLORTERM"), getenv("KVSHOW_SCREEN"));
    if (screen_wish.window && window_open(archive) == 0) {
        backend = BACKEND_WINDOW;
        return 0;
    }
    if (screen_wish.terminal && terminal_open() == 0) {
        backend = BACKEND_TERMINAL;
        return 0;
    }
    return 1;
}

void set_mode(int mode)
{
    fflush(stdout);  // what was printed in text mode is seen before the screen changes
    if (mode == MODE_GRAPHICS)
        memset(frame_buffer, 0, sizeof frame_buffer);
    switch (backend) {
    case BACKEND_MEMORY: memory_set_mode(mode); break;
    case BACKEND_TERMINAL: terminal_set_mode(mode); break;
    case BACKEND_WINDOW: window_set_mode(mode); break;
    case BACKEND_NONE: break;
    }
}

uint16_t read_key()
{
    switch (backend) {
    case BACKEND_MEMORY: return memory_read_key();
    case BACKEND_TERMINAL: return terminal_read_key();
    case BACKEND_WINDOW: return window_read_key();
    case BACKEND_NONE: break;
    }
    return KEY_ESC;
}

const unsigned char *bios_font_address()
{
    return font_8x8;
}

void dac_write_index(unsigned char index)
{
    dac_entry = index;
    dac_colour = 0;
}

void dac_write_data(unsigned char value)
{
    unsigned char level = dac_level(value);
    unsigned char *slot = &dac_levels[3 * dac_entry + dac_colour];
    if (*slot != level) {
        *slot = level;
        dac_serial++;
    }
    if (++dac_colour == 3) {
        dac_colour = 0;
        dac_entry = (dac_entry + 1) & 255;
    }
}

void dac_colours(unsigned char rgb[768])
{
    for (int i = 0; i < 768; i++)
        rgb[i] = shown_level(dac_levels[i]);
}

FitRect fit_picture(int out_w, int out_h, int aspect_w, int aspect_h)
{
    FitRect r;
    // widest rectangle of the shape that is no taller than the area
    if (static_cast<long long>(out_w) * aspect_h <= static_cast<long long>(out_h) * aspect_w) {
        r.w = out_w;
        r.h = static_cast<int>(static_cast<long long>(out_w) * aspect_h / aspect_w);
    } else {
        r.h = out_h;
        r.w = static_cast<int>(static_cast<long long>(out_h) * aspect_w / aspect_h);
    }
    r.x = (out_w - r.w) / 2;
    r.y = (out_h - r.h) / 2;
    return r;
}

void screen_reset()
{
    backend = BACKEND_NONE;
    memset(frame_buffer, 0, sizeof frame_buffer);
    memset(dac_levels, 0, sizeof dac_levels);
    dac_serial++;
    dac_entry = dac_colour = 0;
}
