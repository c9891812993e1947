// The colours a terminal shows, for the tests: the 256-colour palette's
// fixed entries, the Linux console's 16, the nearest entry, and how a
// half-block cell of two pixel colours should look at each depth. Colours
// are 0xRRGGBB.
#ifndef KV_TEST_TERMINAL_COLOURS_H
#define KV_TEST_TERMINAL_COLOURS_H

#include <cstdint>
#include <utility>

#include "backend.h"

namespace terminal_colours {

const unsigned char CONSOLE[16][3] = {
    {0, 0, 0},     {170, 0, 0},     {0, 170, 0},   {170, 85, 0},   {0, 0, 170},    {170, 0, 170},
    {0, 170, 170}, {170, 170, 170}, {85, 85, 85},  {255, 85, 85},  {85, 255, 85},  {255, 255, 85},
    {85, 85, 255}, {255, 85, 255},  {85, 255, 255}, {255, 255, 255},
};

inline uint32_t pack(int r, int g, int b)
{
    return static_cast<uint32_t>(r << 16 | g << 8 | b);
}

inline uint32_t console_rgb(int n)
{
    return pack(CONSOLE[n][0], CONSOLE[n][1], CONSOLE[n][2]);
}

inline uint32_t xterm_rgb(int n)
{
    if (n >= 232)
        return pack(8 + 10 * (n - 232), 8 + 10 * (n - 232), 8 + 10 * (n - 232));
    auto level = [](int v) { return v == 0 ? 0 : 55 + 40 * v; };
    return pack(level((n - 16) / 36), level((n - 16) / 6 % 6), level((n - 16) % 6));
}

// The nearest entry, by distance in RGB, the lowest among equals.
inline int nearest(uint32_t c, uint32_t (*entry)(int), int first, int last)
{
    int best = first;
    long best_d = -1;
    for (int n = first; n <= last; n++) {
        uint32_t e = entry(n);
        long d = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            long diff = static_cast<long>((c >> shift) & 255) - static_cast<long>((e >> shift) & 255);
            d += diff * diff;
        }
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = n;
        }
    }
    return best;
}

inline unsigned brightness(uint32_t c)
{
    return 77 * (c >> 16) + 151 * ((c >> 8) & 255) + 28 * (c & 255);
}

// A colour as the terminal shows it in front and behind, at each depth.
inline uint32_t front(PictureMode mode, uint32_t c)
{
    if (mode == PICTURE_256)
        return xterm_rgb(nearest(c, xterm_rgb, 16, 255));
    return mode == PICTURE_16 ? console_rgb(nearest(c, console_rgb, 0, 15)) : c;
}

inline uint32_t back(PictureMode mode, uint32_t c)
{
    return mode == PICTURE_16 ? console_rgb(nearest(c, console_rgb, 0, 7)) : front(mode, c);
}

// How a cell of two pixel colours should look: with 16 colours the brighter
// in front, the other behind, unless both look the same in front.
inline std::pair<uint32_t, uint32_t> expected_cell(PictureMode mode, uint32_t t, uint32_t b)
{
    if (mode != PICTURE_16 || (front(mode, t) == front(mode, b) && back(mode, t) == back(mode, b)))
        return {front(mode, t), front(mode, b)};
    return brightness(t) >= brightness(b) ? std::make_pair(front(mode, t), back(mode, b))
                                          : std::make_pair(back(mode, t), front(mode, b));
}

}  // namespace terminal_colours

#endif
