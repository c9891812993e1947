// The tile browser: placement, clipping, clearing, status line, skips.
#include <gtest/gtest.h>

#include "group.h"
#include "screen.h"
#include "viewer.h"
#include "viewer_session.h"

using fixture::default_pixels;
using fixture::group;
using fixture::Item;
using fixture::palette_item;
using fixture::Slot;
using fixture::tile;
using fixture::tile_file;
using fixture::tile_with;

namespace {

// Entry 1 is the darkest and 2 the brightest, so clearing shows apart from
// the zeros of a fresh screen.
Bytes marked_palette()
{
    return palette_of([](int i, int) { return i == 0 ? 20 : i == 1 ? 0 : i == 2 ? 63 : 30; });
}

Item palette_dat(const std::vector<Bytes> &tables = {})
{
    return {"palette.dat", palette_item(marked_palette(), tables)};
}

Bytes one_file(const std::vector<Slot> &slots)
{
    return group({palette_dat(), {"T.ART", tile_file(slots)}});
}

// Whether the frame shows slot `slot`'s default pixels with its top-left at (x0, y0).
bool shows_tile(const Frame &f, int slot, int w, int h, int x0, int y0, int shown_w = 0,
                int shown_h = 0)
{
    Bytes px = default_pixels(slot, w, h);
    shown_w = shown_w ? shown_w : w;
    shown_h = shown_h ? shown_h : h;
    for (int c = 0; c < shown_w; c++)
        for (int r = 0; r < shown_h; r++)
            if (f.at(x0 + c, y0 + r) != px[static_cast<size_t>(c * h + r)])
                return false;
    return true;
}

TEST(Browser, CentresTilesThatFit)
{
    struct Case {
        int w, h, x0, y0;
    } cases[] = {{64, 64, 128, 68}, {63, 63, 128, 68}, {1, 1, 159, 99},
                 {2, 3, 159, 98},   {320, 200, 0, 0},  {319, 1, 0, 99}};
    for (const Case &c : cases) {
        Session s = view(one_file({tile(c.w, c.h)}), {"-g"});
        ASSERT_EQ(s.frames.size(), 1u);
        const Frame &f = s.frames[0];
        EXPECT_TRUE(shows_tile(f, 0, c.w, c.h, c.x0, c.y0)) << c.w << "x" << c.h;
        if (c.x0 > 0) {  // left of the tile: untouched
            EXPECT_EQ(f.at(c.x0 - 1, c.y0), 0) << c.w << "x" << c.h;
        }
        EXPECT_EQ(s.status, 0);
    }
}

TEST(Browser, ClipsTilesLargerThanTheScreenToTheirTopLeft)
{
    // after each shown column 1 byte is passed, after the last 201 * 1 + ...;
    // the next tile must still start at the right byte
    Session s = view(one_file({tile(321, 201), tile(2, 2)}), {"-g"}, {KEY_SPACE_BAR});
    ASSERT_EQ(s.frames.size(), 2u);
    EXPECT_TRUE(shows_tile(s.frames[0], 0, 321, 201, 0, 0, 320, 200));
    EXPECT_EQ(s.frames[0].pixels[64000], 0) << "nothing below the picture";
    EXPECT_TRUE(shows_tile(s.frames[1], 1, 2, 2, 159, 99));
    // the 320 x 200 area of the big tile is cleared to the darkest colour
    EXPECT_EQ(s.frames[1].at(0, 0), 1);
    EXPECT_EQ(s.frames[1].at(319, 199), 1);
}

TEST(Browser, ClearsThePreviousTileAndStatusText)
{
    Session s = view(one_file({tile(64, 64, 0x10, 0x20), tile(2, 2)}), {}, {KEY_SPACE_BAR});
    ASSERT_EQ(s.frames.size(), 2u);
    const Frame &first = s.frames[0], &second = s.frames[1];
    // before the first tile: one pixel at (159, 99) and an 8 x 8 block
    EXPECT_TRUE(shows_text(first, "0 0, 64 64, 10 20", 2));
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++)
            EXPECT_TRUE(first.at(x, y) == 1 || first.at(x, y) == 2) << x << "," << y;
        EXPECT_EQ(first.at(9, y), 0) << "only the first 8 columns were cleared";
    }
    // then the 64 x 64 area and 8 x 17 columns of status text
    EXPECT_TRUE(shows_tile(second, 1, 2, 2, 159, 99));
    EXPECT_EQ(second.at(128, 68), 1);
    EXPECT_EQ(second.at(191, 131), 1);
    EXPECT_TRUE(shows_text(second, "1 1, 2 2, 0 0", 2));
    for (int y = 0; y < 8; y++)
        for (int x = 8 * 13; x < 8 * 17; x++)
            EXPECT_EQ(second.at(x, y), 1) << x << "," << y;
    EXPECT_NE(second.at(8 * 17, 0), 1);
}

TEST(Browser, StatusLineValues)
{
    // U and V as 16-bit hex; -o adds the pixel position
    Bytes archive = one_file({Slot{}, tile(3, 2, -1, 0x8000), tile(1, 1, 0xABC, 7)});
    Session s = view(archive, {"-o"}, {KEY_SPACE_BAR});
    ASSERT_EQ(s.frames.size(), 2u);
    int32_t tiles_at = 16 * 3 + 770;  // behind the directory and palette.dat
    std::string first = "0 1, 3 2, FFFF 8000 " + std::to_string(tiles_at + 2064);
    std::string second = "1 2, 1 1, ABC 7 " + std::to_string(tiles_at + 2064 + 6);
    EXPECT_TRUE(shows_text(s.frames[0], first, 2)) << first;
    EXPECT_TRUE(shows_text(s.frames[1], second, 2)) << second;
    // -g: no text and no clearing of it; -o then changes nothing
    Session quiet = view(archive, {"-g", "-o"}, {KEY_SPACE_BAR});
    EXPECT_EQ(quiet.frames[1].at(0, 0), 0);
    EXPECT_EQ(quiet.frames[1].at(1, 1), 0);
}

TEST(Browser, RelativeSkipCountsOnlyNonEmptyTiles)
{
    std::vector<Slot> slots = {Slot{}, tile(8, 8), Slot{}, tile(16, 16), tile(32, 32)};
    Session s = view(one_file(slots), {"-s2"});
    ASSERT_EQ(s.frames.size(), 1u);
    EXPECT_TRUE(shows_text(s.frames[0], "2 4, 32 32, 0 0", 2));
    EXPECT_TRUE(shows_tile(s.frames[0], 4, 32, 32, 144, 84));
}

TEST(Browser, AbsoluteSkipCountsEverySlotButNotTheCounter)
{
    std::vector<Slot> slots = {tile(8, 8), Slot{}, tile(4, 4), Slot{}, tile(5, 5)};
    Session s = view(one_file(slots), {"-sa3"});
    ASSERT_EQ(s.frames.size(), 1u);
    EXPECT_TRUE(shows_text(s.frames[0], "0 4, 5 5, 0 0", 2));
    EXPECT_TRUE(shows_tile(s.frames[0], 4, 5, 5, 157, 97));
}

TEST(Browser, SlotsOfNegativeSizeAreEmpty)
{
    std::vector<Slot> slots = {tile(-3, 5), tile(4, -2), tile(-2, -2), tile(2, 2), tile(3, 3)};
    // the negative slots hold no bytes, are not drawn and not counted by -s,
    // but they are slots: the tile number still moves on
    Session s = view(one_file(slots), {"-s1"});
    ASSERT_EQ(s.frames.size(), 1u);
    EXPECT_TRUE(shows_text(s.frames[0], "1 4, 3 3, 0 0", 2));
    EXPECT_TRUE(shows_tile(s.frames[0], 4, 3, 3, 158, 98));
    Session a = view(one_file(slots), {"-sa2"});
    EXPECT_TRUE(shows_tile(a.frames[0], 3, 2, 2, 159, 99));
}

TEST(Browser, BytesBeyondTheFileDrawAsZero)
{
    // table 0 maps colour 0 to 7; the second tile is cut short after 5 bytes
    Bytes table(256, 9);
    table[0] = 7;
    table[0x55] = 0x55;
    Bytes file = tile_file({tile_with(2, 2, Bytes(4, 0x55)), tile_with(4, 4, Bytes(16, 0x55))});
    file.resize(file.size() - 11);
    Session s = view(group({palette_dat({table}), {"T.ART", file}}), {"-g", "-p0"},
                     {KEY_SPACE_BAR});
    ASSERT_EQ(s.frames.size(), 2u);
    const Frame &f = s.frames[1];
    // columns of 4: the first column and one byte of the second arrived
    EXPECT_EQ(f.at(158, 98), 0x55);
    EXPECT_EQ(f.at(159, 98), 0x55);
    EXPECT_EQ(f.at(159, 99), 7);
    EXPECT_EQ(f.at(161, 101), 7);
}

TEST(Browser, TablesCutShortReadAsEmptySlots)
{
    // B.ART ends inside its tables: X[0] = 5 and the low byte of Y[0] = 2;
    // the sizes of A.ART's slot 1 must not come back
    Bytes b = tile_file({tile(5, 2)});
    b.resize(16 + 512 + 1);
    Session s = view(group({palette_dat(), {"A.ART", tile_file({tile(1, 1), tile(3, 3)})},
                            {"B.ART", b}}),
                     {"-g"}, {KEY_SPACE_BAR, KEY_SPACE_BAR, KEY_SPACE_BAR});
    EXPECT_EQ(s.stats.key_waits, 3);
    ASSERT_EQ(s.frames.size(), 3u);
    EXPECT_EQ(s.frames[2].at(157, 99), 0) << "pixels beyond the end are 0";
}

TEST(Browser, TileFileAtANegativeOffsetIsEmpty)
{
    Bytes archive = group({palette_dat(), {"big", {}, 0x7FFFFFF0}, {"pad", {}, 0x100},
                           {"C.ART", tile_file({tile(1, 1)})}, {"D.ART", tile_file({})}});
    Session s = view(archive, {"-o"});
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.stats.key_waits, 0);

    // at FFFFFFF8h its tables would come to offset 8 of the archive, and the
    // header and directory bytes there would be browsed as tiles
    const int64_t first = 16 * 5, big = 0x7FFFFFF0;
    Bytes near_zero = group({palette_dat(), {"big", {}, big},
                             {"pad", {}, (0xFFFFFFF8ll - first - big - 770) & 0xFFFFFFFF},
                             {"E.ART", tile_file({tile(1, 1), tile(2, 2)})}});
    Session e = view(near_zero, {"-o"});
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.stats.key_waits, 0) << "all 256 slots empty";
}

// Starts a screen on the memory backend, as setup_screen would.
void memory_screen_for(const uint16_t *keys, int count)
{
    reset_viewer();
    memory_screen_install(keys, count, nullptr, nullptr);
    setup_screen("test");
}

// A stream standing anywhere comes back to where it stood, on Esc and at the end.
TEST(Browser, PutsTheStreamBack)
{
    Bytes file = group({palette_dat(), {"T.ART", tile_file({tile(2, 2), tile(3, 3)})}});
    FILE *f = tmpfile();
    fwrite(file.data(), 1, file.size(), f);
    const int32_t tiles_at = 16 * 3 + 770;
    const uint16_t space_then_esc[] = {KEY_SPACE_BAR, KEY_ESC};
    struct Case {
        int keys;  // of space_then_esc; Esc once they run out
        int result, tile_number;
        int32_t data_offset;
    } cases[] = {
        {0, 1, 0, tiles_at},                                    // Esc on the first tile
        {2, 1, 1, tiles_at},                                    // Esc on the second
        {0, 0, 256, static_cast<int32_t>(file.size()) + 100},  // beyond the end: all empty
    };
    for (const Case &c : cases) {
        memory_screen_for(space_then_esc, c.keys);
        fseek(f, 123, SEEK_SET);
        EXPECT_EQ(browse_tile_file(f, c.data_offset), c.result);
        EXPECT_EQ(ftell(f), 123);
        EXPECT_EQ(viewer.tile_number, c.tile_number);
        memory_screen_remove();
    }
    fclose(f);
}

// Where the system has no positioned read (Windows, a stream without a file
// descriptor) the tables come through the stream itself: same tables, same
// pictures, same stream position, also for tables the archive cuts short.
TEST(Browser, TablesReadTheSameWithoutAPositionedRead)
{
    Bytes whole = group({palette_dat(), {"T.ART", tile_file({tile(3, 2), Slot{}, tile(2, 2)})}});
    Bytes cut = whole;
    cut.resize(16 * 3 + 770 + 16 + 512 + 5);  // inside Y, between a word's two bytes
    const int32_t tiles_at = 16 * 3 + 770;
    for (const Bytes &archive : {whole, cut}) {
        std::vector<Bytes> seen[2];
        long end[2];
        for (int with_descriptor = 0; with_descriptor < 2; with_descriptor++) {
            Bytes copy = archive;
            FILE *f = with_descriptor ? tmpfile() : stream_without_positioned_read(copy);
            ASSERT_NE(f, nullptr);
            if (with_descriptor)
                fwrite(copy.data(), 1, copy.size(), f);
            reset_viewer();
            memory_screen_install(nullptr, 0, [](void *c, const unsigned char *fb,
                                                 const unsigned char *) {
                static_cast<std::vector<Bytes> *>(c)->emplace_back(fb, fb + 64000);
            }, &seen[with_descriptor]);
            setup_screen("test");
            fseek(f, 40, SEEK_SET);
            browse_tile_file(f, tiles_at);
            end[with_descriptor] = ftell(f);
            memory_screen_remove();
            fclose(f);
        }
        EXPECT_EQ(seen[0], seen[1]);
        EXPECT_EQ(end[0], 40);
        EXPECT_EQ(end[1], 40);
    }
}

// The browser reads tiles through the walk's stream and puts it back; the
// walk reads the directory in blocks. Tile files on both sides of a block's
// end, and the palette behind it, show exactly as in a short directory.
TEST(Browser, TileFilesAcrossTheDirectorysBlocks)
{
    std::vector<Item> tiles = {{"ONE.ART", tile_file({tile(5, 3), tile(2, 7)})},
                               {"TWO.ART", tile_file({tile(9, 4)})},
                               {"THREE.ART", tile_file({tile(4, 4), tile(6, 1)})}};
    std::vector<Item> short_dir = tiles, long_dir;
    short_dir.push_back(palette_dat());
    for (int k = 0; k < GROUP_BLOCK_ENTRIES - 2; k++)
        long_dir.push_back({"F" + std::to_string(k) + ".DAT", {}});
    // the last two entries of a block, then the first of the next
    long_dir.insert(long_dir.end(), tiles.begin(), tiles.end());
    long_dir.push_back(palette_dat());
    std::vector<uint16_t> keys(4, KEY_SPACE_BAR);
    Session expected = view(group(short_dir), {"-g"}, keys);
    Session across = view(group(long_dir), {"-g"}, keys);
    ASSERT_EQ(expected.frames.size(), 5u);
    ASSERT_EQ(across.frames.size(), expected.frames.size());
    for (size_t i = 0; i < expected.frames.size(); i++)
        EXPECT_EQ(across.frames[i].pixels, expected.frames[i].pixels) << "frame " << i;
    EXPECT_EQ(across.status, 0);
    EXPECT_EQ(across.out, expected.out);
}

}  // namespace
