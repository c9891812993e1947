// 8-bit indexed PNG images, written as they go: the signature, IHDR, PLTE,
// the rows deflated into IDAT chunks as the output buffer fills, IEND.
// Every row has filter type 0 (the bytes as they are): indexes are not
// numbers that differences between neighbours would shrink.
//
// zlib deflates and computes the CRC-32 of each chunk. It asks for its
// memory through a hook; here that hands out a static arena per writer, so
// the program takes nothing from the heap and its memory is known at build
// time. The arena is set up once per run and each image resets the stream.
#include <zlib.h>

#include <cstring>

#include "exporter.h"

namespace {

enum {
    COMPRESSION_LEVEL = 6,  // zlib's default: its usual balance of size and speed
    WINDOW_BITS = 15,
    MEMORY_LEVEL = 8,
    // deflate's needs at these settings: window, hash chains and pending
    // output (4 x 64 KiB), plus its state record; with room to spare
    ARENA_SIZE = 4 * 65536 + 16384,
    STAGE_SIZE = 65536,     // rows gathered for one call of deflate
    CHUNK_SIZE = 65536,     // data of an IDAT chunk
    ROW_MAX = 1 + 32767,    // the filter byte and the widest row
};

struct PngWriter {
    alignas(16) unsigned char arena[ARENA_SIZE];
    size_t arena_used;
    z_stream z;
    int ready;   // deflateInit done
    FILE *file;
    int failed;  // a write failed: the image is lost, nothing more is written
    unsigned char stage[STAGE_SIZE];
    size_t staged;
    unsigned char chunk[CHUNK_SIZE];
};

PngWriter writers[PNG_WRITERS];

voidpf arena_alloc(voidpf opaque, uInt items, uInt size)
{
    PngWriter *w = static_cast<PngWriter *>(opaque);
    size_t bytes = (static_cast<size_t>(items) * size + 15) & ~size_t{15};
    if (bytes > ARENA_SIZE - w->arena_used)
        return Z_NULL;  // deflateInit then fails, and the image with it
    void *block = w->arena + w->arena_used;
    w->arena_used += bytes;
    return block;
}

void arena_free(voidpf, voidpf)
{
    // the arena is given back whole by png_release
}

void put_be32(unsigned char *at, uint32_t value)
{
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

void put_bytes(PngWriter *w, const void *bytes, size_t count)
{
    if (!w->failed && count > 0 && fwrite(bytes, 1, count, w->file) != count)
        w->failed = 1;
}

// Length, type, data, then the CRC-32 of type and data.
void put_chunk(PngWriter *w, const char type[4], const unsigned char *data, uint32_t length)
{
    unsigned char head[8], tail[4];
    put_be32(head, length);
    memcpy(head + 4, type, 4);
    uLong crc = crc32(0L, head + 4, 4);
    crc = crc32(crc, data, length);
    put_be32(tail, static_cast<uint32_t>(crc));
    put_bytes(w, head, sizeof head);
    put_bytes(w, data, length);
    put_bytes(w, tail, sizeof tail);
}

// Deflates the staged rows; every full output buffer becomes one IDAT chunk.
void deflate_stage(PngWriter *w, int flush)
{
    w->z.next_in = w->stage;
    w->z.avail_in = static_cast<uInt>(w->staged);
    int result;
    do {
        result = deflate(&w->z, flush);
        if (w->z.avail_out == 0 || (flush == Z_FINISH && result == Z_STREAM_END)) {
            uint32_t length = static_cast<uint32_t>(CHUNK_SIZE - w->z.avail_out);
            if (length > 0)
                put_chunk(w, "IDAT", w->chunk, length);
            w->z.next_out = w->chunk;
            w->z.avail_out = CHUNK_SIZE;
        }
    } while (result == Z_OK && (w->z.avail_in > 0 || flush == Z_FINISH));
    if (result != Z_OK && result != Z_BUF_ERROR && result != Z_STREAM_END)
        w->failed = 1;
    w->staged = 0;
}

int open_stream(PngWriter *w)
{
    if (w->ready)
        return deflateReset(&w->z) == Z_OK ? 0 : 1;
    memset(&w->z, 0, sizeof w->z);
    w->arena_used = 0;
    w->z.zalloc = arena_alloc;
    w->z.zfree = arena_free;
    w->z.opaque = w;
    if (deflateInit2(&w->z, COMPRESSION_LEVEL, Z_DEFLATED, WINDOW_BITS, MEMORY_LEVEL,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return 1;
    w->ready = 1;
    return 0;
}

}  // namespace

int png_begin(PngWriterId id, FILE *file, uint32_t width, uint32_t height,
              const unsigned char rgb[768])
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PngWriter *w = &writers[id];
    w->file = file;
    w->failed = open_stream(w);
    w->staged = 0;
    w->z.next_out = w->chunk;
    w->z.avail_out = CHUNK_SIZE;
    unsigned char ihdr[13];
    put_be32(ihdr, width);
    put_be32(ihdr + 4, height);
    ihdr[8] = 8;   // bits per index
    ihdr[9] = 3;   // colour type: indexed
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // filters: the basic five
    ihdr[12] = 0;  // not interlaced
    put_bytes(w, signature, sizeof signature);
    put_chunk(w, "IHDR", ihdr, sizeof ihdr);
    put_chunk(w, "PLTE", rgb, 768);
    return w->failed;
}

int png_row(PngWriterId id, const unsigned char *indexes, uint32_t width)
{
    PngWriter *w = &writers[id];
    if (w->failed)
        return 1;
    if (w->staged + 1 + width > STAGE_SIZE)
        deflate_stage(w, Z_NO_FLUSH);
    w->stage[w->staged] = 0;  // filter type 0
    memcpy(w->stage + w->staged + 1, indexes, width);
    w->staged += 1 + width;
    static_assert(ROW_MAX <= STAGE_SIZE, "a row always fits the stage");
    return w->failed;
}

int png_end(PngWriterId id)
{
    PngWriter *w = &writers[id];
    if (!w->failed)
        deflate_stage(w, Z_FINISH);
    put_chunk(w, "IEND", w->chunk, 0);
    return w->failed;
}

void png_release()
{
    for (PngWriter &w : writers) {
        if (w.ready)
            deflateEnd(&w.z);
        w.ready = 0;
        w.arena_used = 0;
    }
}
