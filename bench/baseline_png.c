/* baseline_png: the yardstick for kvexport. Writes the same images of a
 * group file's tiles, DIR/tileNNNNN.png, the plainest way there is with
 * libpng: each tile read in one piece, its columns turned into rows, the
 * rows handed to libpng at zlib's level 6 with filter type 0, as kvexport
 * writes them. No index, no temporary names, no checks beyond what a
 * well-formed archive needs: it measures what the images themselves cost.
 *
 *   baseline_png GROUP-FILE DIR */
#include <png.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Each byte is widened to uint32_t before its shift, so a top byte of 80h or more stays out of a
   signed int's sign bit, and the result does not depend on the machine's byte order. */
static uint32_t le32(const unsigned char *b)
{
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

/* The cast makes the value signed: bytes FF FF give -1, which main's w <= 0 test then skips
   together with zero. */
static int le16(const unsigned char *b)
{
    return (int16_t)(b[0] | b[1] << 8);
}

/* The name ends at its first zero or after 12 bytes, so "tiles000.art" needs no terminator.
   Setting bit 20h folds the letters' case, and n >= 5 asks for at least one character before the
   dot. */
static int is_tile_file(const unsigned char *name)
{
    int n = 0;
    while (n < 12 && name[n] != 0)
        n++;
    return n >= 5 && name[n - 4] == '.' && (name[n - 3] | 0x20) == 'a' &&
           (name[n - 2] | 0x20) == 'r' && (name[n - 1] | 0x20) == 't';
}

/* Returns 0 on success and 1 on failure. The caller lends row, which must hold at least w bytes. */
static int write_png(const char *path, int w, int h, const unsigned char *columns,
                     const png_color *colours, unsigned char *row)
{
    FILE *f = fopen(path, "wb");
    if (f == NULL)
        return 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    /* libpng reports its errors by a longjmp to here, so the cleanup for every later png_ call
       sits in this one branch. */
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return 1;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 6);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    /* Pixels are stored column by column, h bytes each. With w = 2 and h = 3, pixel x = 1, y = 2
       is byte 1 * 3 + 2 = 5. */
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++)
            row[x] = columns[(size_t)x * (size_t)h + (size_t)y];
        png_write_row(png, row);
    }
    png_write_end(png, NULL);
    png_destroy_write_struct(&png, &info);
    /* Closing flushes what stdio still holds, so a full disk may show only here. */
    return fclose(f) != 0;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: baseline_png GROUP-FILE DIR\n");
        return 1;
    }
    FILE *in = fopen(argv[1], "rb");
    unsigned char head[16];
    if (in == NULL || fread(head, 1, 16, in) != 16)
        return 2;
    uint32_t count = le32(head + 12);
    unsigned char *directory = malloc(16 * (size_t)count);
    if (fread(directory, 16, count, in) != count)
        return 2;
    /* The data starts behind the 16-byte head and the directory: 3 entries give (3 + 1) * 16 = 64. */
    uint32_t offset = (count + 1) * 16;
    png_color colours[256];
    /* The step adds entry e's size before e moves on, and it also runs on continue, so at stays
       the start of entry e's data. */
    for (uint32_t e = 0, at = offset; e < count; at += le32(directory + 16 * e + 12), e++) {
        if (strncmp((const char *)directory + 16 * e, "palette.dat", 12) != 0)
            continue;
        unsigned char levels[768];
        fseek(in, (long)at, SEEK_SET);
        if (fread(levels, 1, 768, in) != 768)
            return 3;
        for (int i = 0; i < 256; i++) {
            unsigned char *l = levels + 3 * i;
            /* Six bits become eight by repeating the top two at the bottom: 63 gives 252 | 3 =
               255, 32 gives 128 | 2 = 130. */
            colours[i].red = (png_byte)((l[0] & 63) << 2 | (l[0] & 63) >> 4);
            colours[i].green = (png_byte)((l[1] & 63) << 2 | (l[1] & 63) >> 4);
            colours[i].blue = (png_byte)((l[2] & 63) << 2 | (l[2] & 63) >> 4);
        }
        break;
    }
    /* 32767 is the largest width le16 can return, so one row buffer serves every tile. */
    unsigned char *pixels = NULL, row[32767];
    size_t room = 0;
    char path[4096];
    for (uint32_t e = 0, at = offset, slot_base = 0; e < count;
         at += le32(directory + 16 * e + 12), e++) {
        if (!is_tile_file(directory + 16 * e))
            continue;
        unsigned char tables[2064];
        fseek(in, (long)at, SEEK_SET);
        if (fread(tables, 1, sizeof tables, in) != sizeof tables)
            return 2;
        /* The pixels follow the tables directly, in slot order, and are read without seeking. An
           empty slot has none, so skipping it keeps the file position right. */
        for (int s = 0; s < 256; s++) {
            int w = le16(tables + 16 + 2 * s), h = le16(tables + 528 + 2 * s);
            if (w <= 0 || h <= 0)
                continue;
            size_t n = (size_t)w * (size_t)h;
            if (n > room) {
                pixels = realloc(pixels, n);
                room = n;
            }
            if (fread(pixels, 1, n, in) != n)
                return 2;
            snprintf(path, sizeof path, "%s/tile%05u.png", argv[2], slot_base + (uint32_t)s);
            if (write_png(path, w, h, pixels, colours, row) != 0)
                return 13;
        }
        /* Each tile file takes 256 numbers, empty slots included: slot 3 of the second one is
           tile00259.png. */
        slot_base += 256;
    }
    free(pixels);
    free(directory);
    fclose(in);
    return 0;
}
