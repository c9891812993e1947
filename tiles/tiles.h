// Tile file module: a tile file (type ART) holds 256 tile slots.
//
// Layout (all numbers little-endian, offsets from the tile file's first byte):
//   0     16 bytes   TileFileHeader: eight signed 16-bit words, given no meaning
//   16    512 bytes  X: 256 signed 16-bit widths (columns)
//   528   512 bytes  Y: 256 signed 16-bit heights (bytes per column)
//   1040  512 bytes  U: 256 signed 16-bit values, carried along uninterpreted
//   1552  512 bytes  V: the same, a second value per slot
//   2064             pixel data of the non-empty slots, slot 0 first; each tile
//                    column after column, each column from the top down
// Slot i is empty when X[i] or Y[i] is 0. Its byte count is X[i] * Y[i] in
// signed 32 bits, never 16. Nothing is validated; the module only reads.
#ifndef KV_TILES_H
#define KV_TILES_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum {
    TILE_SLOTS = 256,
    TILE_HEADER_SIZE = 16,
    TILE_TABLE_SIZE = 2 * TILE_SLOTS,
    TILE_TABLES_SIZE = 4 * TILE_TABLE_SIZE,
    TILE_PIXELS_START = TILE_HEADER_SIZE + TILE_TABLES_SIZE,  // 2064
};

struct TileFileHeader {
    int16_t words[8];
};

struct TileTables {
    int16_t x[TILE_SLOTS];
    int16_t y[TILE_SLOTS];
    int16_t u[TILE_SLOTS];
    int16_t v[TILE_SLOTS];
};

// Both reads fill their record from the stream's position. Bytes the stream
// does not deliver leave their part of the record as it was: a word of which
// only the low byte arrives keeps its old high byte. The end of the file is
// no error; a read that fails gives TILE_READ_ERROR, and nothing is read
// after it.
enum { TILE_OK = 0, TILE_READ_ERROR = 1 };
int read_tile_header(FILE *stream, TileFileHeader *header);
int read_tile_tables(FILE *stream, TileTables *tables);

// The tables from the first `count` of their 2048 bytes in file order, as
// read_tile_tables would leave them had only those bytes arrived.
void decode_tile_tables(const unsigned char *bytes, size_t count, TileTables *tables);

// X[slot] * Y[slot], each sign-extended to 32 bits, low 32 bits of the product.
int32_t tile_byte_count(const TileTables *tables, int slot);

// The pixel bytes the viewer takes slot `slot` to hold: a negative width or
// height is no size at all, so such a slot is empty like one with a 0, and
// the product is formed in 64 bits, so that positions summed from these
// counts never wrap backwards into earlier data.
int64_t tile_slot_bytes(const TileTables *tables, int slot);

#endif
