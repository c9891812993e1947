// Kitty graphics: ESC _ G keys ; base64 payload ESC \, the payload in chunks
// of 4096 characters, every chunk but the last with m=1. The rows go through
// zlib one at a time, so no whole image is ever held; zlib's memory comes
// from a static arena, set up once and reset for each image.
#include "kitty_graphics.h"

#include <zlib.h>

#include <cstddef>
#include <cstring>

#include "byte_out.h"
#include "terminal_picture.h"

const char KITTY_DELETE[] = "\x1b_Ga=d,d=I,i=1,q=2\x1b\\";

namespace {

enum {
    CHUNK_BYTES = 3072,   // 4096 base64 characters
    ARENA_SIZE = 320 * 1024,  // deflate at windowBits 15, memLevel 8 takes about 262 KiB
    LEVEL = 1,            // the fastest: rows repeat, so even this packs them well
};

alignas(16) unsigned char arena[ARENA_SIZE];
size_t arena_used;
z_stream stream;
int stream_ready;  // 1 once deflateInit2 succeeded, -1 when it failed

voidpf arena_alloc(voidpf, uInt items, uInt size)
{
    size_t n = (static_cast<size_t>(items) * size + 15) & ~static_cast<size_t>(15);
    if (n > ARENA_SIZE - arena_used)
        return Z_NULL;
    voidpf p = arena + arena_used;
    arena_used += n;
    return p;
}

void arena_free(voidpf, voidpf)
{
    // the arena lives as long as the program; the stream is only ever reset
}

int start_stream()
{
    if (stream_ready == 0) {
        stream.zalloc = arena_alloc;
        stream.zfree = arena_free;
        stream.opaque = Z_NULL;
        stream_ready = deflateInit2(&stream, LEVEL, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK ? 1 : -1;
    } else if (stream_ready == 1 && deflateReset(&stream) != Z_OK) {
        stream_ready = -1;
    }
    return stream_ready == 1 ? 0 : 1;
}

void put_base64(ByteOut *o, const unsigned char *bytes, int count)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < count; i += 3) {
        unsigned v = static_cast<unsigned>(bytes[i]) << 16;
        if (i + 1 < count)
            v |= static_cast<unsigned>(bytes[i + 1]) << 8;
        if (i + 2 < count)
            v |= bytes[i + 2];
        char four[4] = {digits[v >> 18], digits[(v >> 12) & 63],
                        i + 1 < count ? digits[(v >> 6) & 63] : '=', i + 2 < count ? digits[v & 63] : '='};
        put(o, four, 4);
    }
}

// One chunk of the compressed image; the first carries the image's keys.
void put_chunk(ByteOut *o, const unsigned char *bytes, int count, int first, int more, int width,
               int height)
{
    if (first) {
        // transmit and show (T), RGB (24), zlib (z), quietly (q=2), the
        // cursor where it is (C=1); same image and placement ids: a replacement
        put_text(o, "\x1b_Ga=T,f=24,o=z,q=2,C=1,i=1,p=1,s=");
        put_number(o, static_cast<unsigned>(width));
        put_text(o, ",v=");
        put_number(o, static_cast<unsigned>(height));
        put_text(o, ",m=");
    } else {
        put_text(o, "\x1b_Gm=");
    }
    put_text(o, more ? "1;" : "0;");
    put_base64(o, bytes, count);
    put_text(o, "\x1b\\");
}

}  // namespace

int kitty_encode(const unsigned char *frame, const unsigned char rgb[768], int width, int height,
                 char *out, int capacity)
{
    if (width < 1 || height < 1 || width > PIXELS_MAX_WIDTH || height > PIXELS_MAX_HEIGHT ||
        start_stream() != 0)
        return -1;
    static unsigned char row[3 * PIXELS_MAX_WIDTH];
    static short source_x[PIXELS_MAX_WIDTH];
    static unsigned char chunk[CHUNK_BYTES];
    for (int x = 0; x < width; x++)
        source_x[x] = static_cast<short>((2 * x + 1) * SCREEN_WIDTH / (2 * width));
    ByteOut o = {out, 0, capacity, 0};
    int chunks = 0;
    stream.next_out = chunk;
    stream.avail_out = CHUNK_BYTES;
    int row_source = -1;
    for (int y = 0; y < height && !o.full; y++) {
        int source_y = (2 * y + 1) * SCREEN_HEIGHT / (2 * height);
        if (source_y != row_source) {  // a row shown again is the same bytes
            const unsigned char *line = frame + source_y * SCREEN_WIDTH;
            for (int x = 0; x < width; x++)
                memcpy(row + 3 * x, rgb + 3 * line[source_x[x]], 3);
            row_source = source_y;
        }
        stream.next_in = row;
        stream.avail_in = static_cast<uInt>(3 * width);
        int flush = y == height - 1 ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
            // a full chunk is sent once zlib has more to give: there is
            // always more, at least the checksum, so only the last has m=0
            if (stream.avail_out == 0) {
                put_chunk(&o, chunk, CHUNK_BYTES, chunks++ == 0, 1, width, height);
                stream.next_out = chunk;
                stream.avail_out = CHUNK_BYTES;
            }
            int result = deflate(&stream, flush);
            if (result == Z_STREAM_END)
                break;
            if (result != Z_OK && result != Z_BUF_ERROR)
                return -1;
            if (stream.avail_in == 0 && stream.avail_out > 0 && flush == Z_NO_FLUSH)
                break;
        }
    }
    if (o.full)
        return -1;
    put_chunk(&o, chunk, CHUNK_BYTES - static_cast<int>(stream.avail_out), chunks == 0, 0, width,
              height);
    return o.full ? -1 : o.length;
}
