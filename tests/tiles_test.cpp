/*
 * Tests the tile table functions directly, on tables filled by hand or read from temporary
 * streams. The size tests compare byte counts slot by slot; the reading test takes the header
 * before the tables, since each read continues where the last one stopped.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "harness.h"
#include "tiles.h"

using fixture::tile;
using fixture::tile_file;

namespace {

TEST(TileByteCount, ThirtyTwoBitProducts)
{
    TileTables t = {};
    t.x[0] = 300, t.y[0] = 300;
    t.x[1] = 5, t.y[1] = 0;
    t.x[2] = 32767, t.y[2] = 32767;
    t.x[3] = -1, t.y[3] = 2;
    EXPECT_EQ(tile_byte_count(&t, 0), 90000);  // not the product's low 16 bits
    EXPECT_EQ(tile_byte_count(&t, 1), 0);
    EXPECT_EQ(tile_byte_count(&t, 2), 1073676289);
    EXPECT_EQ(tile_byte_count(&t, 3), -2);
}

// What the viewer takes a slot to hold: negative sizes are empty slots.
TEST(TileSlotBytes, NegativeSizesAreEmpty)
{
    TileTables t = {};
    // The last pair multiplies to a positive 1073741824, so checking only the product's sign would
    // not give 0.
    const int cases[][3] = {{300, 300, 90000}, {5, 0, 0},   {32767, 32767, 1073676289},
                            {-1, 2, 0},        {2, -1, 0},  {-32768, -32768, 0}};
    for (int i = 0; i < 6; i++) {
        t.x[i] = static_cast<int16_t>(cases[i][0]);
        t.y[i] = static_cast<int16_t>(cases[i][1]);
        EXPECT_EQ(tile_slot_bytes(&t, i), cases[i][2]) << cases[i][0] << " x " << cases[i][1];
    }
}

TEST(ReadTileTables, FileOrderAndShortReads)
{
    std::vector<fixture::Slot> slots = {tile(2, 4, 7, -8), tile(0, 5), tile(3, 1)};
    Bytes file = tile_file(slots, {9, 8, 7, 6, 5, 4, 3, 2});
    FILE *f = tmpfile();
    fwrite(file.data(), 1, file.size(), f);
    rewind(f);
    TileFileHeader h;
    TileTables t;
    read_tile_header(f, &h);
    read_tile_tables(f, &t);
    EXPECT_EQ(h.words[0], 9);
    EXPECT_EQ(h.words[7], 2);
    EXPECT_EQ(t.x[0], 2);
    EXPECT_EQ(t.y[0], 4);
    EXPECT_EQ(t.u[0], 7);
    EXPECT_EQ(t.v[0], -8);
    EXPECT_EQ(t.y[1], 5);
    // 16 header bytes plus four tables of 256 two-byte words: reading stops right before the
    // pixels.
    EXPECT_EQ(ftell(f), 2064);

    // a stream that ends one byte into X[1]: X[1] keeps its high byte
    fseek(f, 0, SEEK_SET);
    FILE *cut = tmpfile();
    // Past the header, three bytes are both halves of X[0] and the low byte of X[1], which is 0.
    fwrite(file.data() + 16, 1, 3, cut);
    rewind(cut);
    // The fill pattern shows which bytes the short read left alone.
    memset(&t, 0x77, sizeof t);
    read_tile_tables(cut, &t);
    EXPECT_EQ(t.x[0], 2);
    EXPECT_EQ(static_cast<uint16_t>(t.x[1]), 0x7700);
    EXPECT_EQ(static_cast<uint16_t>(t.x[2]), 0x7777);
    EXPECT_EQ(static_cast<uint16_t>(t.v[255]), 0x7777);
    fclose(cut);
    fclose(f);
}

}  // namespace
