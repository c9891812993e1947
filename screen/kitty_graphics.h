// The frame as one kitty graphics image: the 320 x 200 palette indexes
// scaled to width x height pixels by nearest neighbour, sent as 24-bit RGB
// (the protocol has no indexed format), zlib-compressed, base64 in chunks.
// No system calls, so it is tested on any host.
#ifndef KV_KITTY_GRAPHICS_H
#define KV_KITTY_GRAPHICS_H

// Writes the image's escape sequences into out[0..capacity): transmitted and
// shown at the cursor, which does not move, replacing the image of the frame
// before (image id 1). Gives their length, or -1 when they do not fit. `rgb` is 256
// entries of 8-bit red, green, blue; width and height are 1 to
// PIXELS_MAX_WIDTH / _HEIGHT.
int kitty_encode(const unsigned char *frame, const unsigned char rgb[768], int width, int height,
                 char *out, int capacity);

// What removes the image again (the terminal keeps it otherwise).
extern const char KITTY_DELETE[];

#endif
