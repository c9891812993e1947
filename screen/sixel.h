// The frame as one sixel image: the 320 x 200 palette indexes scaled to
// width x height pixels by nearest neighbour, the 256 colour registers
// loaded from the DAC. No system calls, so it is tested on any host.
#ifndef KV_SIXEL_H
#define KV_SIXEL_H

// Writes the image, from DCS to ST, into out[0..capacity): gives its
// length, or -1 when it does not fit. `rgb` is 256 entries of 8-bit red,
// green, blue; width and height are 1 to PIXELS_MAX_WIDTH / _HEIGHT.
int sixel_encode(const unsigned char *frame, const unsigned char rgb[768], int width, int height,
                 char *out, int capacity);

// A register's level in percent, as sixel colours are given: the nearest,
// so the terminal's 8-bit level is within 2 of `level`.
int sixel_percent(unsigned char level);

#endif
