// The tests' own reading of the PNG files kvexport writes: every chunk and
// its CRC checked, the image data inflated, every row's filter byte 0. It
// gives the palette indexes, so tests can check exact pixels; what the
// colours look like to the world is checked with netpbm's decoder instead.
#ifndef KV_PNG_READ_H
#define KV_PNG_READ_H

#include <functional>
#include <string>

#include "harness.h"

struct PngImage {
    int width = 0, height = 0;
    Bytes palette;  // 768 bytes of 8-bit red, green, blue
    Bytes pixels;   // width x height indexes, row after row
    int at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Empty when the bytes are a whole, sound image as kvexport writes them
// (8-bit indexed, 256 palette entries); otherwise what is wrong.
std::string read_png(const Bytes &bytes, PngImage *image);

// The same check for an image too large to hold: each row is handed to
// `row` (y, indexes) as it is inflated and not kept.
using PngRowVisitor = std::function<void(int y, const unsigned char *indexes)>;
std::string check_png(const Bytes &bytes, PngImage *head, const PngRowVisitor &row);

// The picture as netpbm's pngtopam decodes it: width x height x 3 bytes.
struct Rgb8Picture {
    int width = 0, height = 0;
    Bytes rgb;
};
// Empty on success, else what went wrong.
std::string decode_with_netpbm(const std::string &path, Rgb8Picture *picture);

#endif
