// mkbench: writes the large inputs of the benchmarks. Everything is streamed
// to disk through one fixed buffer, so a directory of a million entries or an
// item of a gigabyte never sits in memory; only the small pieces (palette, an
// empty tile file) come from the fixture builders.
//
//   mkbench entries N OUT      N entries of 0..63 bytes, the last named LAST.DAT
//   mkbench big OUT [MIB]      a short text, then BIG.DAT of MIB MiB (1024: 1 GiB)
//   mkbench empty-tiles N OUT  palette.dat, then N tile files with every slot empty
//   mkbench tiles OUT          palette.dat, then 4 tile files of 256 tiles of
//                              varied sizes up to 320 x 200 (1,024 tiles)
//   mkbench huge-tile OUT      palette.dat, then one tile file whose one tile is
//                              32767 x 32767; its first 64 MiB of pixels are
//                              there, the rest lies beyond the end (reads as 0)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fixture.h"

namespace {

enum { OUT_BUFFER_SIZE = 1 << 20 };

unsigned char out_buffer[OUT_BUFFER_SIZE];
size_t out_used;
FILE *out;
int out_failed;

void flush_out()
{
    if (out_used > 0 && fwrite(out_buffer, 1, out_used, out) != out_used)
        out_failed = 1;
    out_used = 0;
}

void put_byte(unsigned char b)
{
    if (out_used == OUT_BUFFER_SIZE)
        flush_out();
    out_buffer[out_used++] = b;
}

void put_bytes(const unsigned char *bytes, size_t n)
{
    for (size_t i = 0; i < n; i++)
        put_byte(bytes[i]);
}

void put_le16(int v)
{
    put_byte(static_cast<unsigned char>(v & 255));
    put_byte(static_cast<unsigned char>((v >> 8) & 255));
}

void put_le32(uint32_t v)
{
    for (int i = 0; i < 4; i++)
        put_byte(static_cast<unsigned char>(v >> (8 * i)));
}

void put_name(const char *name)
{
    size_t n = strlen(name);
    for (size_t i = 0; i < 12; i++)
        put_byte(i < n ? static_cast<unsigned char>(name[i]) : 0);
}

void put_head(const char *signature, uint32_t count)
{
    put_name(signature);
    put_le32(count);
}

int open_out(const char *path)
{
    out = fopen(path, "wb");
    out_used = 0;
    out_failed = 0;
    if (out == NULL)
        fprintf(stderr, "mkbench: can't write %s\n", path);
    return out == NULL;
}

int close_out(const char *path)
{
    flush_out();
    if (fclose(out) != 0 || out_failed) {
        fprintf(stderr, "mkbench: can't write %s\n", path);
        return 2;
    }
    return 0;
}

// A cheap, fixed pseudo-random number of entry i, so every run writes the same file.
uint32_t mix(uint32_t i)
{
    i ^= i >> 16;
    i *= 0x7feb352du;
    i ^= i >> 15;
    i *= 0x846ca68bu;
    return i ^ (i >> 16);
}

// Names of every length up to the full 12 bytes, some with lower case.
void entry_name(uint32_t i, uint32_t count, char name[16])
{
    if (i + 1 == count) {
        strcpy(name, "LAST.DAT");
        return;
    }
    switch (i % 4) {
    case 0: snprintf(name, 16, "F%u.DAT", i); break;
    case 1: snprintf(name, 16, "d%u", i); break;
    case 2: snprintf(name, 16, "%08u.BIN", i % 100000000u); break;
    default: snprintf(name, 16, "T%u.TXT", i % 1000u); break;
    }
}

uint32_t entry_size(uint32_t i, uint32_t count)
{
    return i + 1 == count ? 4096u : mix(i) & 63u;
}

int make_entries(uint32_t count, const char *path)
{
    if (open_out(path))
        return 2;
    put_head("KorvaneBench", count);
    char name[16];
    for (uint32_t i = 0; i < count; i++) {
        entry_name(i, count, name);
        put_name(name);
        put_le32(entry_size(i, count));
    }
    for (uint32_t i = 0; i < count; i++)
        for (uint32_t k = entry_size(i, count); k > 0; k--)
            put_byte(static_cast<unsigned char>(i + k));
    return close_out(path);
}

int make_big(const char *path, uint32_t mib)
{
    char text[64];
    snprintf(text, sizeof text, "one item of %u MiB follows\n", static_cast<unsigned>(mib));
    const uint32_t text_size = static_cast<uint32_t>(strlen(text));
    const uint32_t big = mib << 20;
    if (open_out(path))
        return 2;
    put_head("KorvaneBig", 2);
    put_name("README.TXT");
    put_le32(text_size);
    put_name("BIG.DAT");
    put_le32(big);
    put_bytes(reinterpret_cast<const unsigned char *>(text), text_size);
    flush_out();
    // a whole block at a time: byte by byte would take longer than the copies measured
    for (uint32_t k = 0; k < OUT_BUFFER_SIZE; k++)
        out_buffer[k] = static_cast<unsigned char>((k * 131u) >> 7);
    for (uint32_t block = 0; block < big / OUT_BUFFER_SIZE; block++) {
        out_buffer[0] = static_cast<unsigned char>(block);
        out_used = OUT_BUFFER_SIZE;
        flush_out();
    }
    return close_out(path);
}

void put_palette()
{
    fixture::Bytes p = fixture::palette_item(fixture::grey_palette(), {});
    put_bytes(p.data(), p.size());
}

uint32_t palette_size()
{
    return static_cast<uint32_t>(fixture::palette_item(fixture::grey_palette(), {}).size());
}

int make_empty_tiles(uint32_t count, const char *path)
{
    fixture::Bytes empty = fixture::tile_file({});
    if (open_out(path))
        return 2;
    put_head("KorvaneEmpty", count + 1);
    put_name("palette.dat");
    put_le32(palette_size());
    char name[16];
    for (uint32_t i = 0; i < count; i++) {
        snprintf(name, sizeof name, "T%07u.ART", i % 10000000u);
        put_name(name);
        put_le32(static_cast<uint32_t>(empty.size()));
    }
    put_palette();
    for (uint32_t i = 0; i < count; i++)
        put_bytes(empty.data(), empty.size());
    return close_out(path);
}

enum { TILE_FILES = 4 };

// Sizes from 1 x 1 to 320 x 200; every 32nd tile fills the screen exactly,
// and every eighth has the size (so the place) of the one before it.
void tile_size(int n, int *x, int *y)
{
    if (n % 8 == 1)
        n--;
    uint32_t h = mix(static_cast<uint32_t>(n) + 12345u);
    *x = n % 32 == 0 ? 320 : 1 + static_cast<int>(h % 320u);
    *y = n % 32 == 0 ? 200 : 1 + static_cast<int>((h >> 16) % 200u);
}

uint32_t tile_file_size(int f)
{
    uint32_t size = 2064;
    for (int s = 0; s < 256; s++) {
        int x, y;
        tile_size(f * 256 + s, &x, &y);
        size += static_cast<uint32_t>(x * y);
    }
    return size;
}

void put_tile_file(int f)
{
    int x[256], y[256];
    for (int s = 0; s < 256; s++)
        tile_size(f * 256 + s, &x[s], &y[s]);
    for (int i = 0; i < 8; i++)
        put_le16(0);
    for (int s = 0; s < 256; s++)
        put_le16(x[s]);
    for (int s = 0; s < 256; s++)
        put_le16(y[s]);
    for (int s = 0; s < 256; s++)
        put_le16(s);
    for (int s = 0; s < 256; s++)
        put_le16(f);
    for (int s = 0; s < 256; s++)
        for (int c = 0; c < x[s]; c++)
            for (int r = 0; r < y[s]; r++)
                put_byte(static_cast<unsigned char>((c / 8 + r / 8 + s) * 9));
}

int make_tiles(const char *path)
{
    if (open_out(path))
        return 2;
    put_head("KorvaneTiles", TILE_FILES + 1);
    put_name("palette.dat");
    put_le32(palette_size());
    char name[16];
    for (int f = 0; f < TILE_FILES; f++) {
        snprintf(name, sizeof name, "TILES%03d.ART", f);
        put_name(name);
        put_le32(tile_file_size(f));
    }
    put_palette();
    for (int f = 0; f < TILE_FILES; f++)
        put_tile_file(f);
    return close_out(path);
}

int make_huge_tile(const char *path)
{
    const uint32_t present = 64u << 20;
    fixture::Bytes tables = fixture::tile_file({fixture::tile_with(32767, 32767, {})});
    if (open_out(path))
        return 2;
    put_head("KorvaneHuge", 2);
    put_name("palette.dat");
    put_le32(palette_size());
    put_name("HUGE.ART");
    put_le32(static_cast<uint32_t>(tables.size()) + present);
    put_palette();
    put_bytes(tables.data(), tables.size());
    for (uint32_t k = 0; k < present; k++)
        put_byte(static_cast<unsigned char>((k / 32767 / 64 + k % 32767 / 64) * 9));
    return close_out(path);
}

uint32_t count_argument(const char *text)
{
    char *end;
    unsigned long n = strtoul(text, &end, 10);
    if (*end != 0 || n == 0 || n > 0x7FFFFFFEul) {
        fprintf(stderr, "mkbench: bad count %s\n", text);
        exit(1);
    }
    return static_cast<uint32_t>(n);
}

}  // namespace

int main(int argc, char **argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "entries" && argc == 4)
        return make_entries(count_argument(argv[2]), argv[3]);
    if (mode == "big" && argc == 3)
        return make_big(argv[2], 1024);
    if (mode == "big" && argc == 4 && count_argument(argv[3]) <= 2047)  // sizes below 2 GiB
        return make_big(argv[2], count_argument(argv[3]));
    if (mode == "empty-tiles" && argc == 4)
        return make_empty_tiles(count_argument(argv[2]), argv[3]);
    if (mode == "tiles" && argc == 3)
        return make_tiles(argv[2]);
    if (mode == "huge-tile" && argc == 3)
        return make_huge_tile(argv[2]);
    fprintf(stderr, "usage: mkbench entries N OUT | big OUT [MIB] | empty-tiles N OUT | tiles OUT | "
                    "huge-tile OUT\n");
    return 1;
}
