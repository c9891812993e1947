/*
 * Turns the little-endian head of a tile file into native 16-bit words, from a stream or from
 * bytes already in memory. Both routes end in decode_words, so an input that stops early leaves
 * the same words untouched either way. The stream readers don't seek: the header has to be read
 * first for the tables to begin at byte 16.
 */
#include "tiles.h"

namespace {

// Little-endian words from the `got` bytes that arrived of 2 * count.
void decode_words(const unsigned char *bytes, size_t got, int16_t *words, int count)
{
    for (int i = 0; i < count; i++) {
        size_t low = static_cast<size_t>(2 * i);
        if (low + 1 < got) {
            words[i] = static_cast<int16_t>(bytes[low] | bytes[low + 1] << 8);
        } else if (low < got) {  // the file ended between the word's two bytes
            // With 0x1234 in place and 0xAB arriving, the word becomes 0x12AB.
            uint16_t kept = static_cast<uint16_t>(words[i]) & 0xFF00u;
            words[i] = static_cast<int16_t>(kept | bytes[low]);
        }
    }
}

// Reads `count` little-endian words into `words`, one read of 2 * count bytes.
int read_words(FILE *stream, int16_t *words, int count)
{
    // Holds 512 bytes, so count may be at most TILE_SLOTS.
    unsigned char bytes[TILE_TABLE_SIZE];
    size_t got = fread(bytes, 1, static_cast<size_t>(2 * count), stream);
    decode_words(bytes, got, words, count);
    // A short read may just be the end of the file, so ferror decides.
    return ferror(stream) ? TILE_READ_ERROR : TILE_OK;
}

}  // namespace

int read_tile_header(FILE *stream, TileFileHeader *header)
{
    return read_words(stream, header->words, 8);
}

int read_tile_tables(FILE *stream, TileTables *tables)
{
    int16_t *table[4] = {tables->x, tables->y, tables->u, tables->v};
    for (int16_t *words : table)
        if (read_words(stream, words, TILE_SLOTS) != TILE_OK)
            return TILE_READ_ERROR;
    return TILE_OK;
}

void decode_tile_tables(const unsigned char *bytes, size_t count, TileTables *tables)
{
    int16_t *table[4] = {tables->x, tables->y, tables->u, tables->v};
    for (size_t k = 0; k < 4; k++) {
        size_t start = k * TILE_TABLE_SIZE;
        // Compared before subtracting, as size_t would wrap. With count 600, X gets 512 bytes, Y
        // gets 88, U and V get none.
        size_t here = count <= start ? 0 : count - start;
        decode_words(bytes + start, here < size_t{TILE_TABLE_SIZE} ? here : size_t{TILE_TABLE_SIZE}, table[k],
                     TILE_SLOTS);
    }
}

int64_t tile_slot_bytes(const TileTables *tables, int slot)
{
    int16_t x = tables->x[slot], y = tables->y[slot];
    return (x > 0 && y > 0) ? static_cast<int64_t>(x) * y : 0;
}

int32_t tile_byte_count(const TileTables *tables, int slot)
{
    // 32-bit product of sign-extended 16-bit sizes, wrapping like the original
    uint32_t x = static_cast<uint32_t>(static_cast<int32_t>(tables->x[slot]));
    uint32_t y = static_cast<uint32_t>(static_cast<int32_t>(tables->y[slot]));
    // Sizes -2 and 3 multiply to 0xFFFFFFFA, which converts back to -6, where tile_slot_bytes
    // gives 0.
    return static_cast<int32_t>(x * y);
}
