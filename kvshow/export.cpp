// F10: the tile on screen saved as an HSI raw image "hsiNNNNN.raw" in the
// current directory: a 32-byte big-endian header, the palette scaled to 8
// bits, then the tile's columns as the image's rows, bytes as stored.
#include <cstdio>
#include <cstring>

#include "group_stream.h"
#include "host.h"
#include "viewer.h"

namespace {

enum { HSI_HEADER_SIZE = 32 };

struct HsiHeader {
    unsigned char bytes[HSI_HEADER_SIZE];
};

HsiHeader hsi_header(int16_t x, int16_t y)
{
    HsiHeader h = {};
    memcpy(h.bytes, "mhwanh", 6);
    h.bytes[7] = 4;
    h.bytes[8] = static_cast<unsigned char>(static_cast<uint16_t>(y) >> 8);  // row length
    h.bytes[9] = static_cast<unsigned char>(y);
    h.bytes[10] = static_cast<unsigned char>(static_cast<uint16_t>(x) >> 8);  // rows
    h.bytes[11] = static_cast<unsigned char>(x);
    h.bytes[12] = 1;  // 256 palette entries
    return h;
}

// Scales the palette in place to write it, then takes it back to 6 bits.
int write_palette(FILE *output)
{
    for (unsigned char &level : palette)
        level = static_cast<unsigned char>(level * 4);
    int ok = fwrite(palette, 1, sizeof palette, output) == sizeof palette;
    for (unsigned char &level : palette)
        level = static_cast<unsigned char>(level / 4);
    return ok ? 0 : 1;
}

// X columns of Y bytes each, through the scratch buffer in pieces that fit it.
int write_columns(FILE *output, int16_t x, int16_t y)
{
    for (int column = 0; column < x; column++) {
        for (int done = 0; done < y;) {
            int piece = y - done < SCRATCH_SIZE ? y - done : SCRATCH_SIZE;
            stream_read(scratch, static_cast<size_t>(piece));
            if (stream_failed())
                return 1;  // the image would hold bytes that are not in the tile
            if (fwrite(scratch, 1, static_cast<size_t>(piece), output) !=
                static_cast<size_t>(piece))
                return 1;
            done += piece;
        }
    }
    return 0;
}

}  // namespace

void export_tile(int64_t pixel_position, int16_t x, int16_t y, int16_t number)
{
    if (x <= 0 || y <= 0)
        return;  // no valid size, nothing to save
    char name[16];
    snprintf(name, sizeof name, "hsi%05d.raw", number);
    // "wb" on the archive being viewed (named so, or linked) would destroy it:
    // that is a file that cannot be created, and nothing is written.
    if (is_same_file(stream_file(), name))
        return;
    FILE *output = fopen(name, "wb");
    if (output == NULL)
        return;
    HsiHeader header = hsi_header(x, y);
    int64_t resume = stream_tell();
    stream_seek(pixel_position);
    int failed = fwrite(header.bytes, 1, HSI_HEADER_SIZE, output) != HSI_HEADER_SIZE;
    failed = failed || write_palette(output) != 0 || write_columns(output, x, y) != 0;
    if (fclose(output) != 0 || failed)
        remove(name);  // no partial image left behind
    stream_seek(resume);
}
