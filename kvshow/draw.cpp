// Screen set-up and the three drawing routines. They write the frame buffer
// directly; offsets are 16-bit and nothing clips, so a pixel past column 319
// lands on the next row and one past the window's end wraps to its start.
#include <cstring>

#include "screen.h"
#include "viewer.h"

// Turns rectangles and text into palette indices in the frame buffer. setup_screen has to succeed
// first: it sets the font pointer draw_glyph reads and picks the two colours the browser passes
// in. draw_text hands its bytes one by one to draw_glyph; reset_draw_state clears font and colours
// again.
uint16_t darkest_colour, brightest_colour;

namespace {

const unsigned char *font_pointer;

inline uint16_t frame_offset(uint16_t x, uint16_t y)
{
    // Computed as int, then cut to 16 bits: x 0, y 205 gives 65600, stored as 64.
    return static_cast<uint16_t>(y * SCREEN_WIDTH + x);
}

}  // namespace

int setup_screen(const char *archive)
{
    if (screen_open(archive) != 0)
        return 1;
    set_mode(MODE_GRAPHICS);
    get_font();
    load_dac(palette, 0, 256);
    choose_colours(palette, &darkest_colour, &brightest_colour);
    return 0;
}

void get_font()
{
    font_pointer = bios_font_address();
}

void load_dac(const unsigned char *entries, uint16_t first, uint16_t count)
{
    // One index write is enough: the DAC steps to the next entry after three levels.
    dac_write_index(static_cast<unsigned char>(first));
    for (int i = 0; i < 3 * count; i++)
        dac_write_data(entries[i]);
}

void fill_rect(uint16_t x, uint16_t y, uint16_t width, int16_t height, uint16_t colour)
{
    uint16_t row = frame_offset(x, y);
    unsigned char c = static_cast<unsigned char>(colour);
    for (int r = 0; r < height; r++) {
        // The sum is an int and does not wrap, so a row crossing the end is caught and goes pixel
        // by pixel.
        if (row + width <= FRAME_SIZE) {
            memset(frame_buffer + row, c, width);
        } else {
            for (uint16_t i = 0; i < width; i++)
                frame_buffer[static_cast<uint16_t>(row + i)] = c;
        }
        row = static_cast<uint16_t>(row + SCREEN_WIDTH);
    }
}

void draw_glyph(uint16_t code, uint16_t x, uint16_t y, uint16_t colour)
{
    const unsigned char *glyph = font_pointer + 8 * (code & 0xFF);
    uint16_t row = frame_offset(x, y);
    for (int r = 0; r < 8; r++) {
        // Bit 7 lands on the cell's left column: 81h sets columns 0 and 7. Clear bits leave the
        // background.
        for (int bit = 7; bit >= 0; bit--)
            if (glyph[r] & (1 << bit))
                frame_buffer[static_cast<uint16_t>(row + 7 - bit)] =
                    static_cast<unsigned char>(colour);
        row = static_cast<uint16_t>(row + SCREEN_WIDTH);
    }
}

void draw_text(const char *text, uint16_t x, uint16_t y, uint16_t colour)
{
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
        draw_glyph(*p, x, y, colour);
        x = static_cast<uint16_t>(x + 8);
    }
}

void reset_draw_state()
{
    font_pointer = nullptr;
    darkest_colour = brightest_colour = 0;
}
