// The bench's fewest bytes of the half blocks (bench/half_block_minimum.h),
// which the encoder is measured against: on short rows of cells no choice
// of ways costs fewer, and the ways it found, written out, read back as the
// same cells in exactly the bytes it counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "half_block_minimum.h"

namespace {

// A colour of the depth: with 16 colours 0..15, only 0..7 behind.
uint32_t some_colour(PictureMode mode, std::mt19937 &random, bool behind)
{
    static const uint32_t rgb[] = {0x000000, 0x0a0b0c, 0xffffff, 0x64c800, 0x010203};
    switch (mode) {
    case PICTURE_256: return static_cast<uint32_t>(16 + random() % 4 * 80);  // one to three digits
    case PICTURE_16: return static_cast<uint32_t>(random() % (behind ? 8 : 16));
    default: return rgb[random() % 5];
    }
}

TracedFrame random_cells(PictureMode mode, std::mt19937 &random)
{
    TracedFrame f = {};
    f.start.fg = random() % 4 == 0 ? COLOUR_NOT_KNOWN : some_colour(mode, random, false);
    f.start.bg = random() % 4 == 0 ? COLOUR_NOT_KNOWN : some_colour(mode, random, true);
    int n = 1 + static_cast<int>(random() % 10);
    for (int i = 0; i < n; i++) {
        TracedCell c = {};
        int kind = static_cast<int>(random() % 8);
        c.top = some_colour(mode, random, false);
        if (kind == 0) {
            c.text = 'A';
            c.bottom = some_colour(mode, random, true);
        } else if (kind < 4) {
            c.bottom = c.top;
        } else {
            c.bottom = some_colour(mode, random, true);  // so that one of the two can be behind
            if (random() % 2)
                std::swap(c.top, c.bottom);
        }
        f.cells.push_back(c);
    }
    return f;
}

TEST(FewestBytes, NoWaysCostFewer)
{
    std::mt19937 random(2026);
    for (PictureMode mode : {PICTURE_24BIT, PICTURE_256, PICTURE_16}) {
        SCOPED_TRACE(mode);
        for (int round = 0; round < 300; round++) {
            TracedFrame f = random_cells(mode, random);
            std::vector<unsigned char> best;
            long fewest = fewest_cell_bytes(mode, f, &best);
            // every choice of ways, counted
            size_t n = f.cells.size();
            std::vector<unsigned char> ways(n, 0);
            long least = -1;
            for (;;) {
                long bytes = cell_bytes(mode, f, ways);
                least = least < 0 || bytes < least ? bytes : least;
                size_t i = 0;
                while (i < n && ways[i] + 1 == cell_ways(mode, f.cells[i]))
                    ways[i++] = 0;
                if (i == n)
                    break;
                ways[i]++;
            }
            ASSERT_EQ(fewest, least) << "round " << round;
            ASSERT_EQ(cell_bytes(mode, f, best), fewest);
            // written out: the same cells, no colour already in force, those bytes
            std::string bytes = rewrite_frame(mode, "", 0, f, best);
            ColoursInForce in = f.start;
            TracedFrame again;
            trace_frame(mode, bytes.data(), static_cast<int>(bytes.size()), &in, &again);
            ASSERT_EQ(again.error, "");
            EXPECT_EQ(again.redundant, 0);
            EXPECT_EQ(again.cell_bytes, fewest);
            EXPECT_EQ(static_cast<long>(bytes.size()), fewest);
            ASSERT_EQ(again.cells.size(), n);
            for (size_t i = 0; i < n; i++) {
                EXPECT_EQ(again.cells[i].top, f.cells[i].top);
                EXPECT_EQ(again.cells[i].bottom, f.cells[i].bottom);
                EXPECT_EQ(again.cells[i].text, f.cells[i].text);
                EXPECT_EQ(again.cells[i].way, best[i]);
            }
        }
    }
}

}  // namespace
