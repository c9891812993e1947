// F10: the HSI raw files.
#include <gtest/gtest.h>

#include <filesystem>

#include "screen.h"
#include "viewer_session.h"

using fixture::default_pixels;
using fixture::group;
using fixture::Item;
using fixture::palette_item;
using fixture::read_file;
using fixture::Slot;
using fixture::tile;
using fixture::tile_file;

namespace {

// Runs the viewer on small archives in a scratch directory, presses F10 and compares the saved
// files byte for byte with an expected image built here. The archive and the expected image share
// one palette, whose levels stay within 63, so that level * 4 fits a byte. view_in writes the
// archive and runs the viewer in the same directory, where the exports then appear. The remaining
// tests check that saving leaves the browsing unchanged and that neither an obstacle nor the
// archive itself under the export's name does harm.
Bytes test_palette()
{
    return palette_of([](int i, int c) { return (i + 11 * c) & 63; });
}

// Builds the expected file: a 32-byte header, 768 palette bytes, then the pixels from offset 800.
// The height comes before the width, each with its high byte first. Tile pixels are stored column
// by column, so a tile column of y bytes becomes a row of the image and no pixel has to move.
Bytes hsi(int x, int y, const Bytes &pixels)
{
    Bytes out = {'m', 'h', 'w', 'a', 'n', 'h', 0, 4};
    out.push_back(static_cast<unsigned char>(y >> 8));
    out.push_back(static_cast<unsigned char>(y));
    out.push_back(static_cast<unsigned char>(x >> 8));
    out.push_back(static_cast<unsigned char>(x));
    out.push_back(1);
    out.push_back(0);
    out.resize(32, 0);
    for (unsigned char level : test_palette())
        out.push_back(static_cast<unsigned char>(level * 4));
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

Bytes archive_of(const std::vector<Slot> &slots, const std::vector<Bytes> &tables = {})
{
    return group({{"palette.dat", palette_item(test_palette(), tables)},
                  {"T.ART", tile_file(slots)}});
}

// Runs the viewer in its own directory and gives that directory's files.
struct Saved {
    Session session;
    std::vector<std::string> files;
    ScratchDir dir;
};

void view_in(Saved &saved, const Bytes &archive, const std::vector<std::string> &switches,
             const std::vector<uint16_t> &keys)
{
    // The switches go first and the archive's path last on the command line.
    std::vector<std::string> args = switches;
    args.push_back(saved.dir.write("g.grp", archive));
    saved.session = run_viewer(args, keys, saved.dir.dir());
}

TEST(Export, WritesHeaderPaletteAndColumnsAsRows)
{
    Saved s;
    view_in(s, archive_of({tile(3, 5), tile(2, 2)}), {}, {KEY_F10, KEY_SPACE_BAR});
    EXPECT_EQ(read_file(s.dir.path("hsi00000.raw")), hsi(3, 5, default_pixels(0, 3, 5)));
    // One wait for each tile: F10 on the first both saves it and moves on, and the space bar
    // leaves the second.
    EXPECT_EQ(s.session.stats.key_waits, 2) << "no further key after F10";
    EXPECT_FALSE(file_exists(s.dir.path("hsi00001.raw")));
    Bytes header = read_file(s.dir.path("hsi00000.raw"));
    // Height 5 and then width 3, written out so that this does not rest on hsi() alone.
    EXPECT_EQ(Bytes(header.begin() + 8, header.begin() + 12), (Bytes{0, 5, 0, 3}));
}

TEST(Export, NumbersFilesLikeTheStatusLineAndReplacesOldOnes)
{
    Saved s;
    // Far longer than the 806 bytes of the 2 x 3 export, so an old tail left behind would fail the
    // comparison.
    s.dir.write("hsi00002.raw", Bytes(5000, 1));
    std::vector<Slot> slots = {tile(64, 64), tile(1, 1), tile(2, 3), tile(4, 1)};
    view_in(s, archive_of(slots), {"-s1"}, {KEY_F10, KEY_F10, KEY_SPACE_BAR});
    // -s1 passes over the 64 x 64 tile, which uses up number 0 without being shown or saved.
    EXPECT_FALSE(file_exists(s.dir.path("hsi00000.raw")));
    EXPECT_EQ(read_file(s.dir.path("hsi00001.raw")), hsi(1, 1, default_pixels(1, 1, 1)));
    EXPECT_EQ(read_file(s.dir.path("hsi00002.raw")), hsi(2, 3, default_pixels(2, 2, 3)));
    Bytes sixty_four = read_file(s.dir.path("hsi00001.raw"));
    (void)sixty_four;
}

TEST(Export, SavesLargeTilesWholeAndUntranslated)
{
    Bytes table(256, 3);
    Saved s;
    // The first tile exceeds the screen both ways and has 100000 pixels, more than the frame
    // buffer holds. The second needs both bytes of its height: 20000 is 4E20h.
    std::vector<Slot> slots = {tile(400, 250), tile(2, 20000)};
    view_in(s, archive_of(slots, {table}), {"-p0"}, {KEY_F10, KEY_F10});
    // The table turns every colour into 3, so finding the default pixels in the file proves that
    // it was not taken from the screen.
    EXPECT_EQ(read_file(s.dir.path("hsi00000.raw")), hsi(400, 250, default_pixels(0, 400, 250)));
    EXPECT_EQ(read_file(s.dir.path("hsi00001.raw")), hsi(2, 20000, default_pixels(1, 2, 20000)));
    EXPECT_EQ(s.session.frames[0].at(0, 0), 3) << "the screen shows translated colours";
}

TEST(Export, ThePictureGoesOnAsIfNothingWasSaved)
{
    std::vector<Slot> slots = {tile(30, 20), tile(5, 7), tile(2, 2)};
    Saved plain, saving;
    view_in(plain, archive_of(slots), {"-o"}, {KEY_SPACE_BAR, KEY_SPACE_BAR});
    // With -o the status line shows the position of the pixels, so equal frames also mean that
    // saving did not shift where the next tile is read.
    view_in(saving, archive_of(slots), {"-o"}, {KEY_F10, KEY_F10});
    ASSERT_EQ(plain.session.frames.size(), 3u);
    ASSERT_EQ(saving.session.frames.size(), 3u);
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(plain.session.frames[i].pixels, saving.session.frames[i].pixels) << i;
    EXPECT_TRUE(file_exists(saving.dir.path("hsi00001.raw")));
}

TEST(Export, AFileThatCannotBeCreatedIsSkipped)
{
    std::vector<Slot> slots = {tile(3, 3), tile(2, 2)};
    Saved s;
    // A directory of that name makes opening the file for writing fail.
    std::filesystem::create_directory(s.dir.path("hsi00000.raw"));  // in the way
    view_in(s, archive_of(slots), {}, {KEY_F10, KEY_SPACE_BAR});
    ASSERT_EQ(s.session.frames.size(), 2u);
    EXPECT_EQ(s.session.status, 0);
    Saved plain;
    view_in(plain, archive_of(slots), {}, {KEY_SPACE_BAR, KEY_SPACE_BAR});
    EXPECT_EQ(s.session.frames[1].pixels, plain.session.frames[1].pixels);
}

// The archive under the image's own name: `archive_name` in the directory
// F10 saves into, after `other_name` (if any) gave it another.
void expect_archive_kept(const char *how, const std::string &archive_name,
                         void (*other_name)(const ScratchDir &) = nullptr)
{
    Bytes archive = archive_of({tile(3, 3), tile(2, 2)});
    ScratchDir dir;
    std::string path = dir.write(archive_name, archive);
    // This runs after the archive is written, because a hard link needs an existing file. It is
    // null when the archive itself has the export's name.
    if (other_name != nullptr)
        other_name(dir);
    Session s = run_viewer({path}, {KEY_F10, KEY_SPACE_BAR}, dir.dir());
    EXPECT_EQ(s.status, 0) << how;
    // The refused save still moves on to the second tile, as a successful one would.
    EXPECT_EQ(s.stats.key_waits, 2) << how;
    EXPECT_EQ(read_file(path), archive) << how << ": the archive must be left whole";
    // The export's name must still lead to the archive's bytes, so replacing the link with a new
    // image fails too.
    EXPECT_EQ(read_file(dir.path("hsi00000.raw")), archive) << how;
}

TEST(Export, NeverWritesOverTheArchiveItself)
{
    expect_archive_kept("named", "hsi00000.raw");
    // The two paths differ as text, so comparing names would not reveal that they are one file.
    expect_archive_kept("hard link", "a.grp", [](const ScratchDir &dir) {
        std::filesystem::create_hard_link(dir.path("a.grp"), dir.path("hsi00000.raw"));
    });
}

TEST(Export, NeverWritesOverTheArchiveThroughASymbolicLink)
{
    SKIP_ON_WINDOWS("symbolic links need a privilege on Windows that users seldom have");
    expect_archive_kept("symbolic link", "a.grp", [](const ScratchDir &dir) {
        // The relative target is resolved from the link's own directory, so it finds a.grp there.
        std::filesystem::create_symlink("a.grp", dir.path("hsi00000.raw"));
    });
}

TEST(Export, BytesBeyondTheFileAreSavedAsZero)
{
    Bytes archive = archive_of({tile(4, 4)});
    // The pixels are the archive's last bytes, so 10 of the 16 remain: two columns of 4 and half
    // of the third.
    archive.resize(archive.size() - 6);
    Saved s;
    view_in(s, archive, {}, {KEY_F10});
    Bytes pixels = default_pixels(0, 4, 4);
    // The file keeps its full length of 816 bytes, with zeros for the 6 that are gone.
    std::fill(pixels.end() - 6, pixels.end(), 0);
    EXPECT_EQ(read_file(s.dir.path("hsi00000.raw")), hsi(4, 4, pixels));
}

}  // namespace
