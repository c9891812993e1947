// palette.dat: the palette and the choice of translation table.
#include <gtest/gtest.h>

#include "viewer.h"
#include "viewer_session.h"

using fixture::group;
using fixture::Item;
using fixture::palette_item;
using fixture::text;

namespace {

// Builds archives in memory, loads their palette.dat through load() and compares the global
// palette and translation arrays with what should have arrived. Item data is laid out as 768
// palette bytes, a 2-byte count and then tables of 256 bytes. Each table made here differs from
// the others and from the identity in every entry, so a wrong choice cannot pass unnoticed. Most
// cases are about falling back: a table that is not asked for, not counted or not present leaves
// the identity, and palette bytes that are absent read as 0.
Bytes table_of(int n)
{
    Bytes t(256);
    for (int i = 0; i < 256; i++)
        t[i] = static_cast<unsigned char>(i ^ (n + 1));
    return t;
}

// With n = -1 the mask n + 1 is 0, so each colour maps to itself.
Bytes identity()
{
    return table_of(-1);
}

// Loads the palette of `archive` with -p`table` in force.
int load(const Bytes &archive, int16_t table)
{
    FILE *f = tmpfile();
    // An empty archive leaves a file of length 0, for the case where there is no header at all.
    if (!archive.empty())
        fwrite(archive.data(), 1, archive.size(), f);
    reset_viewer();
    // Set after reset_viewer, so that the reset cannot undo the choice.
    viewer.table_number = table;
    // Writing left the stream at its end; C also requires repositioning between a write and a read
    // on the same stream.
    rewind(f);
    read_group_header(f, &group_header);
    testing::internal::CaptureStdout();
    int status = load_palette(f, &group_header, viewer.table_number);
    std::string out = testing::internal::GetCapturedStdout();
    // The message has to appear exactly when loading fails, and a success must print nothing.
    EXPECT_EQ(out, status ? "can't find palette\n" : "");
    fclose(f);
    return status;
}

Bytes loaded_table()
{
    return Bytes(translation, translation + 256);
}

TEST(LoadPalette, ChoosesTheTable)
{
    Bytes pal = fixture::grey_palette();
    // Table n starts at byte 770 + 256 * n of the item, so table 2 is at 1282. Valid numbers run
    // from 0 to count - 1, hence 3 falls back to the identity.
    std::vector<Bytes> three = {table_of(0), table_of(1), table_of(2)};
    struct Case {
        const char *what;
        Bytes item;
        int16_t table;
        Bytes expected;
    } cases[] = {
        {"no -p", palette_item(pal, three), -1, identity()},
        {"-p-2", palette_item(pal, three), -2, identity()},
        {"-p0 with a count of 0", palette_item(pal, {}), 0, identity()},
        {"-p0 with a count of 1", palette_item(pal, {table_of(0)}), 0, table_of(0)},
        {"the last table", palette_item(pal, three), 2, table_of(2)},
        {"n equal to the count", palette_item(pal, three), 3, identity()},
        {"a count of 8000h or more is negative", palette_item(pal, three, 0x8000), 1,
         identity()},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(load(group({{"palette.dat", c.item}}), c.table), 0) << c.what;
        EXPECT_EQ(loaded_table(), c.expected) << c.what;
        EXPECT_EQ(Bytes(palette, palette + 768), pal) << c.what;
    }
}

TEST(LoadPalette, ExactlyThePaletteIsEnoughWithoutATable)
{
    Bytes pal = fixture::grey_palette();
    // The item ends right behind the palette, without even a count. The capitals also show that
    // the name matches in either case.
    ASSERT_EQ(load(group({{"PALETTE.DAT", pal}}), -1), 0);
    EXPECT_EQ(Bytes(palette, palette + 768), pal);
    EXPECT_EQ(loaded_table(), identity());
}

TEST(LoadPalette, FirstMatchingEntryWinsAndAMissingOneFails)
{
    Bytes first(768, 1), second(768, 2);
    ASSERT_EQ(load(group({{"Palette.Dat", first}, {"palette.dat", second}}), -1), 0);
    EXPECT_EQ(palette[0], 1);
    // The trailing dot makes it another name, so the entry is not found and load() gives 1.
    EXPECT_EQ(load(group({{"palette.dat.", first}}), -1), 1);
    EXPECT_EQ(load({}, -1), 1);
}

TEST(LoadPalette, BytesThatAreNotThereReadAsZero)
{
    // cut short inside the palette, and an item whose offset is negative
    Bytes cut = group({{"palette.dat", Bytes(768, 9)}});
    // The header and one entry take 32 bytes, so palette bytes 0 to 99 survive. The count is gone
    // as well and reads as 0, which rules out table 0.
    cut.resize(16 * 2 + 100);
    ASSERT_EQ(load(cut, 0), 0);
    EXPECT_EQ(palette[99], 9);
    EXPECT_EQ(palette[100], 0);
    EXPECT_EQ(loaded_table(), identity());

    // The first two items claim sizes but store no bytes. Data starts at 64, so palette.dat comes
    // to 64 + 7FFFFFF0h + 100h = 80000130h, which is negative as a signed 32-bit offset.
    Bytes outside = group({{"big", {}, 0x7FFFFFF0}, {"pad", {}, 0x100},
                           {"palette.dat", palette_item(Bytes(768, 5), {table_of(0)})}});
    ASSERT_EQ(load(outside, 0), 0);
    EXPECT_EQ(Bytes(palette, palette + 768), Bytes(768, 0));
    EXPECT_EQ(loaded_table(), identity());

}

TEST(LoadPalette, ATableCutShortKeepsTheIdentityForWhatDidNotArrive)
{
    // palette.dat is the last item: the palette, a count of 1, 100 table bytes
    Bytes part = group({{"T.ART", fixture::tile_file({})},
                        {"palette.dat", palette_item(Bytes(768, 5), {table_of(0)})}});
    // Of the table's 256 bytes, 256 - 156 = 100 remain.
    part.resize(part.size() - 156);
    ASSERT_EQ(load(part, 0), 0);
    Bytes expected = identity();
    // The bytes that arrived replace the start of the identity; the rest must stay as it was.
    std::copy_n(table_of(0).begin(), 100, expected.begin());
    EXPECT_EQ(loaded_table(), expected) << "colours from 100 up are drawn as themselves";
    EXPECT_EQ(Bytes(palette, palette + 768), Bytes(768, 5));

    // only the count's low byte arrives: 5 tables, none of them there
    Bytes low_byte = group({{"palette.dat", palette_item(Bytes(768, 5), {}, 5)}});
    low_byte.resize(low_byte.size() - 1);
    // The first and the last number that a count of 5 allows, so only the absent bytes can cause
    // the fallback.
    for (int16_t table : {int16_t{0}, int16_t{4}}) {
        ASSERT_EQ(load(low_byte, table), 0);
        EXPECT_EQ(loaded_table(), identity()) << table;
    }
}

TEST(LoadPalette, ANegativeDataOffsetIsOutsideTheFileWithAllOfTheItem)
{
    // palette.dat at FFFFFFFEh: its tables would come to offset 768 in the
    // file, where a count of 1 and a table are waiting; none of it is read
    Bytes filler(1100, 0x33);
    filler[768 - 80] = 1;  // the filler's data starts at 80, behind four entries
    filler[769 - 80] = 0;
    // Data starts behind the header and four entries of 16 bytes. The size of pad is worked out to
    // fill the gap: 80 + 7FFFFFF0h + 7FFFFFBEh = FFFFFFFEh, which is -2 as a signed 32-bit number.
    const int64_t first = 16 * 5, big = 0x7FFFFFF0;
    Bytes archive = group({{"big", {}, big},
                           {"pad", {}, (0xFFFFFFFEll - first - big) & 0xFFFFFFFF},
                           {"palette.dat", {}, 800},
                           {"filler", filler}});
    // Without a table only the palette is at stake; with -p0 the count and the table are too.
    for (int16_t table : {int16_t{-1}, int16_t{0}}) {
        ASSERT_EQ(load(archive, table), 0) << table;
        EXPECT_EQ(Bytes(palette, palette + 768), Bytes(768, 0)) << table;
        EXPECT_EQ(loaded_table(), identity()) << table;
    }
}

TEST(LoadPalette, ShownTilesUseTheTableAndTheDacThePalette)
{
    Bytes pal = fixture::grey_palette();
    // This is table 1 behind an identity table 0, so picking the wrong one would show 21h
    // unchanged.
    Bytes table = table_of(4);
    Bytes archive =
        group({{"palette.dat", palette_item(pal, {identity(), table})},
               {"T.ART", fixture::tile_file({fixture::tile_with(1, 1, Bytes{0x21})})}});
    Session s = view(archive, {"-p1", "-g"});
    ASSERT_EQ(s.frames.size(), 1u);
    // A 1 x 1 tile is centred at (159, 99). Its colour goes through the table, 21h ^ 5 = 24h,
    // while the DAC below keeps the palette in its own order.
    EXPECT_EQ(s.frames[0].at(159, 99), 0x21 ^ 5);
    EXPECT_EQ(s.frames[0].dac, pal);
}

}  // namespace
