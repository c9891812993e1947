// kvexport: the images against the viewer's own picture, the index, the
// numbers, the translation table, the sheets, the banded path, and what
// happens to the files in DIR.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>

#include "adapter.h"
#include "harness.h"
#include "kvexport.h"
#include "png_read.h"
#include "viewer_session.h"

using fixture::grey_palette;
using fixture::group;
using fixture::Item;
using fixture::palette_item;
using fixture::read_file;
using fixture::Slot;
using fixture::text;
using fixture::tile;
using fixture::tile_file;
using fixture::tile_with;

namespace {

const std::string banner = "Korvane tile exporter v1.0\n";
const std::string usage = "usage: kvexport [-p<n>] [--sheet] GROUP-FILE [DIR]\n";
const std::string heading = "tile,tile_file,slot,width,height,u,v,pixel_position,png\n";

struct Exported {
    int status = -1;
    std::string out;
};

// kvexport in this process.
Exported run_export(const std::vector<std::string> &args)
{
    std::vector<std::string> words = {"kvexport"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    Exported e;
    testing::internal::CaptureStdout();
    e.status = kvexport_main(static_cast<int>(words.size()), argv.data());
    e.out = testing::internal::GetCapturedStdout();
    return e;
}

std::set<std::string> files_in(const std::string &dir)
{
    std::set<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> fields_of(const std::string &line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');)
        fields.push_back(f);
    return fields;
}

PngImage png_at(const std::string &path)
{
    PngImage image;
    std::string problem = read_png(read_file(path), &image);
    EXPECT_EQ(problem, "") << path;
    return image;
}

// The adapter keeps 6 bits of a level and shows level L as (L << 2) | (L >> 4).
Bytes shown_palette(const Bytes &levels)
{
    Bytes rgb;
    for (unsigned char level : levels) {
        int l = level & 63;
        rgb.push_back(static_cast<unsigned char>(l << 2 | l >> 4));
    }
    return rgb;
}

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- the demo archive, against the viewer ----

// Every image decoded by netpbm is, pixel for pixel, the picture the viewer
// shows of that tile (its top-left 320 x 200 where larger), in its colours.
TEST(KvexportDemo, EveryImageIsWhatTheViewerShows)
{
    SKIP_ON_WINDOWS("netpbm's decoder and pngcheck are programs of the build machine");
    for (const std::vector<std::string> &table : {std::vector<std::string>{}, {"-p4"}, {"-p5"}}) {
        SCOPED_TRACE(table.empty() ? "no -p" : table[0]);
        ScratchDir dir;
        Exported e = run_export(with(table, {"--sheet", DEMO_GRP, dir.dir()}));
        ASSERT_EQ(e.status, 0) << e.out;
        EXPECT_EQ(e.out, banner + "12 tiles, 3 tile files, 3 sheets\n");
        std::vector<std::string> index = lines_of(as_string(read_file(dir.path("index.csv"))));
        ASSERT_EQ(index.size(), 13u);
        Session shown = run_viewer(with(table, {"-g", DEMO_GRP}),
                                   std::vector<uint16_t>(20, KEY_SPACE_BAR), dir.dir());
        ASSERT_EQ(shown.frames.size(), index.size() - 1) << "one picture a tile";
        for (size_t k = 0; k < shown.frames.size(); k++) {
            std::vector<std::string> f = fields_of(index[k + 1]);
            ASSERT_EQ(f.size(), 9u) << index[k + 1];
            Rgb8Picture picture;
            ASSERT_EQ(decode_with_netpbm(dir.path(f[8]), &picture), "") << f[8];
            ASSERT_EQ(picture.width, std::stoi(f[3])) << f[8];
            ASSERT_EQ(picture.height, std::stoi(f[4])) << f[8];
            const Frame &frame = shown.frames[k];
            int w = std::min(picture.width, 320), h = std::min(picture.height, 200);
            int left = (320 - w) >> 1, top = (200 - h) >> 1, wrong = 0;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    int index_shown = frame.at(left + x, top + y);
                    for (int c = 0; c < 3; c++)
                        wrong += picture.rgb[3 * (static_cast<size_t>(y) * picture.width + x) + c] !=
                                 shown_level(frame.dac[3 * index_shown + c]);
                }
            EXPECT_EQ(wrong, 0) << f[8] << ": colours that differ from the viewer's";
        }
        std::vector<std::string> check = {"-q"};
        for (const std::string &name : files_in(dir.dir()))
            if (name.size() > 4 && name.substr(name.size() - 4) == ".png")
                check.push_back(dir.path(name));
        ASSERT_EQ(check.size(), 1u + 12 + 3);
        RunResult checked = run_program("/usr/bin/pngcheck", check);
        EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    }
}

// ---- the index, the names and the numbers ----

const Bytes pal = palette_item(grey_palette(), {});

// Two tile files: one with a comma in its name and slots that are empty in
// each of the ways, one with a quote and its only tile in the last slot.
struct TwoTileFiles {
    Bytes first = tile_file({tile_with(2, 3, {10, 11, 12, 13, 14, 15}, -1, -32768), tile(0, 5),
                             tile(-3, 4), tile_with(1, 1, {99}, 0x7F, 0)});
    Bytes second = [] {
        std::vector<Slot> slots(256);
        slots[255] = tile_with(2, 2, {1, 2, 3, 4}, 0, 1);
        return tile_file(slots);
    }();
    Bytes archive = group({{"palette.dat", pal}, {"A,B.ART", first}, {"README", text("hello")},
                           {"Q\"T.art", second}});
    int64_t first_pixels = 5 * 16 + static_cast<int64_t>(pal.size()) + 2064;
    int64_t second_pixels = first_pixels - 2064 + static_cast<int64_t>(first.size()) + 5 + 2064;
};

TEST(KvexportIndex, OneLinePerTileWithItsNumberNamesAndPosition)
{
    TwoTileFiles t;
    ScratchDir dir;
    std::string archive = dir.write("g.grp", t.archive);
    ScratchDir out;
    Exported e = run_export({"--sheet", archive, out.dir()});
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.out, banner + "3 tiles, 2 tile files, 2 sheets\n");
    EXPECT_EQ(as_string(read_file(out.path("index.csv"))),
              heading +
                  "0,\"A,B.ART\",0,2,3,FFFF,8000," + std::to_string(t.first_pixels) +
                  ",tile00000.png\n"
                  "3,\"A,B.ART\",3,1,1,7F,0," + std::to_string(t.first_pixels + 6) +
                  ",tile00003.png\n"
                  "511,\"Q\"\"T.art\",255,2,2,0,1," + std::to_string(t.second_pixels) +
                  ",tile00511.png\n");
    EXPECT_EQ(files_in(out.dir()),
              (std::set<std::string>{"index.csv", "tile00000.png", "tile00003.png", "tile00511.png",
                                     "sheet-000001-a_b_art.png", "sheet-000003-q_t_art.png"}));
    // columns as stored, drawn top to bottom
    PngImage image = png_at(out.path("tile00000.png"));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.pixels, (Bytes{10, 13, 11, 14, 12, 15}));
    EXPECT_EQ(image.palette, shown_palette(grey_palette()));
    EXPECT_EQ(png_at(out.path("tile00511.png")).pixels, (Bytes{1, 3, 2, 4}));
    EXPECT_EQ(read_file(archive), t.archive);
}

// Names that no 16-bit counter could give: the number goes on past 32767
// and past five digits.
TEST(KvexportIndex, TileNumbersCountOnWithoutWrapping)
{
    std::vector<Item> items = {{"palette.dat", pal}};
    Bytes one = tile_file({tile(1, 1)});
    for (int i = 0; i < 392; i++)
        items.push_back({"T" + std::to_string(i) + ".ART", one});
    ScratchDir dir;
    std::string archive = dir.write("g.grp", group(items));
    ScratchDir out;
    Exported e = run_export({archive, out.dir()});
    EXPECT_EQ(e.out, banner + "392 tiles, 392 tile files, 0 sheets\n");
    std::set<std::string> names = files_in(out.dir());
    EXPECT_EQ(names.size(), 393u);
    for (const char *name : {"tile00000.png", "tile32512.png", "tile32768.png", "tile99840.png",
                             "tile100096.png"})
        EXPECT_EQ(names.count(name), 1u) << name;
    std::string index = as_string(read_file(out.path("index.csv")));
    EXPECT_NE(index.find("\n32768,T128.ART,0,1,1,0,0,"), std::string::npos);
    EXPECT_NE(index.find("\n100096,T391.ART,0,1,1,0,0,"), std::string::npos);
}

// ---- colours and the translation table ----

TEST(KvexportPalette, ColoursAsShownAndTheTableAsTheViewerChoosesIt)
{
    // levels from 0 to 255: the adapter keeps 6 bits of each
    Bytes levels;
    for (int i = 0; i < 768; i++)
        levels.push_back(static_cast<unsigned char>((i * 85) & 0xFF));
    Bytes table0, table1, identity;
    for (int k = 0; k < 256; k++) {
        table0.push_back(static_cast<unsigned char>(255 - k));
        table1.push_back(static_cast<unsigned char>(k * 7));
        identity.push_back(static_cast<unsigned char>(k));
    }
    Bytes every_byte;
    for (int k = 0; k < 256; k++)
        every_byte.push_back(static_cast<unsigned char>(k));
    Bytes archive = group({{"palette.dat", palette_item(levels, {table0, table1})},
                           {"T.ART", tile_file({tile_with(16, 16, every_byte)})}});
    struct Case {
        std::vector<std::string> table;
        const Bytes &expected;
    } cases[] = {
        {{}, identity},        {{"-p0"}, table0},      {{"-p1"}, table1},
        {{"-p+1"}, table1},    {{"-p 1"}, table1},     {{"-p"}, table0},
        {{"-p2"}, identity},   {{"-p-1"}, identity},   {{"-p65537"}, table1},
        {{"-p1", "-p0"}, table0},
    };
    ScratchDir dir;
    std::string path = dir.write("g.grp", archive);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table.empty() ? "none" : c.table.back());
        ScratchDir out;
        ASSERT_EQ(run_export(with(c.table, {path, out.dir()})).status, 0);
        PngImage image = png_at(out.path("tile00000.png"));
        EXPECT_EQ(image.palette, shown_palette(levels));
        int wrong = 0;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                wrong += image.at(x, y) != c.expected[static_cast<size_t>(x * 16 + y)];
        EXPECT_EQ(wrong, 0);
    }
}

// ---- sheets ----

int pattern(int c, int r)
{
    return (c + 3 * r) & 0xFF;
}

Slot patterned(int w, int h)
{
    Bytes px;
    for (int c = 0; c < w; c++)
        for (int r = 0; r < h; r++)
            px.push_back(static_cast<unsigned char>(pattern(c, r)));
    return tile_with(w, h, px);
}

// Whether the label `text` is drawn from (x, y): set bits bright, the rest dark.
bool label_at(const PngImage &sheet, const std::string &label, int x, int y, int dark, int bright)
{
    for (size_t i = 0; i < label.size(); i++)
        for (int r = 0; r < 8; r++)
            for (int b = 0; b < 8; b++) {
                bool set = font_8x8[8 * static_cast<unsigned char>(label[i]) + r] & (0x80 >> b);
                if (sheet.at(x + 8 * static_cast<int>(i) + b, y + r) != (set ? bright : dark))
                    return false;
            }
    return true;
}

TEST(KvexportSheet, SixteenBySixteenCellsShrunkLabelledOnTheDarkestColour)
{
    // grey levels turned round, so that the darkest colour is 156 and the
    // brightest 152, not the first and last entries
    Bytes levels;
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            levels.push_back(static_cast<unsigned char>(((i + 100) & 0xFF) / 4));
    const int dark = 156, bright = 152;
    Bytes reversed;
    for (int k = 0; k < 256; k++)
        reversed.push_back(static_cast<unsigned char>(255 - k));
    std::vector<Slot> slots(256);
    slots[0] = tile_with(2, 3, {10, 11, 12, 13, 14, 15});
    slots[17] = patterned(128, 64);  // wide: 64 x 32 on the sheet
    slots[40] = patterned(50, 200);  // tall: 16 x 64
    slots[255] = tile_with(1, 1, {200});
    Bytes archive = group({{"palette.dat", palette_item(levels, {reversed})},
                           {"Tiles.ART", tile_file(slots)}});
    ScratchDir dir;
    std::string path = dir.write("g.grp", archive);
    for (bool translated : {false, true}) {
        SCOPED_TRACE(translated ? "-p0" : "no -p");
        auto drawn = [&](int byte) { return translated ? 255 - byte : byte; };
        ScratchDir out;
        std::vector<std::string> args = {"--sheet", path, out.dir()};
        if (translated)
            args.insert(args.begin(), "-p0");
        ASSERT_EQ(run_export(args).status, 0);
        PngImage sheet = png_at(out.path("sheet-000001-tiles_art.png"));
        ASSERT_EQ(sheet.width, 16 * 72);
        ASSERT_EQ(sheet.height, 16 * 80);
        EXPECT_EQ(sheet.palette, shown_palette(levels));
        // slot 0, centred in its 64 x 64 box at (4, 4): from (35, 34)
        for (int x = 0; x < 2; x++)
            for (int y = 0; y < 3; y++)
                EXPECT_EQ(sheet.at(35 + x, 34 + y), drawn(10 + 3 * x + y)) << x << "," << y;
        EXPECT_EQ(sheet.at(34, 34), dark);
        EXPECT_EQ(sheet.at(37, 36), dark);
        // slot 17 (column 1, row 1) by nearest neighbour, every second pixel
        int wrong = 0;
        for (int dy = 0; dy < 32; dy++)
            for (int dx = 0; dx < 64; dx++)
                wrong += sheet.at(76 + dx, 80 + 4 + 16 + dy) != drawn(pattern(2 * dx, 2 * dy));
        EXPECT_EQ(wrong, 0) << "slot 17";
        EXPECT_EQ(sheet.at(76, 80 + 4 + 15), dark);
        // slot 40 (column 8, row 2): 16 x 64, 24 in from its box's left
        for (int dy = 0; dy < 64; dy++)
            for (int dx = 0; dx < 16; dx++)
                wrong += sheet.at(8 * 72 + 4 + 24 + dx, 2 * 80 + 4 + dy) !=
                         drawn(pattern(dx * 50 / 16, dy * 200 / 64));
        EXPECT_EQ(wrong, 0) << "slot 40";
        EXPECT_EQ(sheet.at(15 * 72 + 35, 15 * 80 + 35), drawn(200));
        // an empty cell, box and margins, is all dark
        for (int y = 0; y < 70; y++)
            for (int x = 0; x < 72; x++)
                wrong += sheet.at(2 * 72 + x, 80 + y) != dark;
        EXPECT_EQ(wrong, 0) << "slot 18 is empty";
        // every cell has its slot number under its box, centred
        EXPECT_TRUE(label_at(sheet, "0", 32, 70, dark, bright));
        EXPECT_TRUE(label_at(sheet, "17", 72 + 28, 80 + 70, dark, bright));
        EXPECT_TRUE(label_at(sheet, "40", 8 * 72 + 28, 2 * 80 + 70, dark, bright));
        EXPECT_TRUE(label_at(sheet, "255", 15 * 72 + 24, 15 * 80 + 70, dark, bright));
    }
}

// ---- the banded path ----

// A tile larger than the budget is read in bands of rows, and comes out the
// same, byte for byte, as one read whole: tiles wider than the budget (a
// row a band), taller, and one whose pixels the archive ends inside.
TEST(KvexportBands, TheSameImagesWhateverTheBudget)
{
    // the archive ends after 1000 of the last tile's 6000 bytes
    Bytes cut_short = tile_file({patterned(150, 130), patterned(90, 130),
                                 tile_with(300, 20, Bytes(1000, 9))});
    ScratchDir dir;
    std::string path = dir.write("g.grp", group({{"palette.dat", pal}, {"B.ART", cut_short}}));
    ScratchDir whole;
    ASSERT_EQ(run_export({"--sheet", path, whole.dir()}).status, 0);
    PngImage first = png_at(whole.path("tile00000.png"));
    int wrong = 0;
    for (int y = 0; y < 130; y++)
        for (int x = 0; x < 150; x++)
            wrong += first.at(x, y) != pattern(x, y);
    EXPECT_EQ(wrong, 0);
    PngImage last = png_at(whole.path("tile00002.png"));
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 300; x++)
            wrong += last.at(x, y) != (x * 20 + y < 1000 ? 9 : 0);
    EXPECT_EQ(wrong, 0) << "bytes the archive does not hold read as 0";
    for (size_t budget : {100, 1000, 11 * 90 + 89, 150 * 130 - 1}) {
        SCOPED_TRACE(budget);
        ScratchDir banded;
        kvexport_set_budget(budget);
        Exported e = run_export({"--sheet", path, banded.dir()});
        kvexport_set_budget(SIZE_MAX);
        EXPECT_EQ(e.status, 0);
        ASSERT_EQ(files_in(banded.dir()), files_in(whole.dir()));
        for (const std::string &name : files_in(whole.dir()))
            EXPECT_EQ(read_file(banded.path(name)), read_file(whole.path(name))) << name;
    }
}

// ---- files in DIR ----

const Bytes small = group({{"palette.dat", pal}, {"T.ART", tile_file({tile(2, 2)})}});

TEST(KvexportFiles, ReplacesOldFilesAndWritesNothingThroughLinks)
{
    ScratchDir dir, outside;
    std::string archive = dir.write("g.grp", small);
    std::string victim = outside.write("victim", text("keep"));
    fixture::write_file(dir.path("tile00000.png"), text("old image"));
    fixture::write_file(dir.path("index.csv"), text("old index"));
    if (!windows_host) {  // symbolic links need a privilege on Windows that users seldom have
        std::filesystem::create_symlink(victim, dir.path("tile00000.png.tmp"));
        std::filesystem::create_symlink(victim, dir.path("sheet-000001-t_art.png"));
    }
    Exported e = run_export({"--sheet", archive, dir.dir()});
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(files_in(dir.dir()), (std::set<std::string>{"g.grp", "index.csv", "tile00000.png",
                                                          "sheet-000001-t_art.png"}));
    EXPECT_EQ(png_at(dir.path("tile00000.png")).width, 2);
    EXPECT_EQ(png_at(dir.path("sheet-000001-t_art.png")).width, 16 * 72);
    EXPECT_FALSE(std::filesystem::is_symlink(dir.path("sheet-000001-t_art.png")));
    EXPECT_EQ(lines_of(as_string(read_file(dir.path("index.csv")))).size(), 2u);
    EXPECT_EQ(read_file(victim), text("keep"));
    EXPECT_EQ(read_file(archive), small);
}

// The archive is never written over, whatever name in DIR leads to it; the
// run stops there, with nothing half written left behind.
TEST(KvexportFiles, NeverWritesOverTheArchive)
{
    struct Case {
        const char *what;
        std::string name;  // of the archive, or of the link to it, in DIR
        int how;           // 0: the archive itself, 1: a symbolic link, 2: a hard link
    } cases[] = {
        {"named as a tile image", "tile00000.png", 0},
        {"named as a temporary file", "index.csv.tmp", 0},
        {"a symbolic link as the index", "index.csv", 1},
        {"a hard link as the sheet", "sheet-000001-t_art.png", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.how == 1 && windows_host)
            continue;  // symbolic links need a privilege on Windows that users seldom have
        ScratchDir dir, elsewhere;
        std::string archive = c.how == 0 ? dir.write(c.name, small) : elsewhere.write("g.grp", small);
        if (c.how == 1)
            std::filesystem::create_symlink(archive, dir.path(c.name));
        if (c.how == 2)
            std::filesystem::create_hard_link(archive, dir.path(c.name));
        Exported e = run_export({"--sheet", archive, dir.dir()});
        EXPECT_EQ(e.status, 1);
        EXPECT_EQ(e.out, banner + "output file is the group file\n");
        EXPECT_EQ(files_in(dir.dir()), std::set<std::string>{c.name});
        EXPECT_EQ(read_file(archive), small);
    }
}

// ---- statuses ----

TEST(KvexportStatus, EachCauseItsMessageAndStatusAndNothingWritten)
{
    ScratchDir dir, out;
    std::string archive = dir.write("g.grp", small);
    std::string no_palette = dir.write("n.grp", group({{"T.ART", tile_file({tile(2, 2)})}}));
    struct Case {
        const char *what;
        std::vector<std::string> args;
        int status;
        std::string says;         // after the banner
        bool posix_only = false;  // Windows has no /proc
    } cases[] = {
        {"nothing named", {}, 1, usage},
        {"only options", {"--sheet", "-p3"}, 1, usage},
        {"an unknown option", {"-x", archive, out.dir()}, 1, usage},
        {"--sheet cut short", {"--she", archive, out.dir()}, 1, usage},
        {"a third name", {archive, out.dir(), "more"}, 1, usage},
        {"--help not first", {archive, "--help"}, 1, usage},
        {"DIR missing", {archive, out.path("none")}, 1, "can't open output directory\n"},
        {"DIR a file", {archive, archive}, 1, "can't open output directory\n"},
        {"no such archive", {dir.path("none.grp"), out.dir()}, 2, "can't open input file\n"},
        {"the archive a directory", {dir.dir(), out.dir()}, 2, "can't open input file\n"},
        {"no palette.dat", {no_palette, out.dir()}, 3, "can't find palette\n"},
        // nothing is mapped at address 0: the read fails (EIO), it does not end
        {"a read error", {"/proc/self/mem", out.dir()}, 6, "can't read input file\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.posix_only && windows_host)
            continue;
        Exported e = run_export(c.args);
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.out, banner + c.says);
        EXPECT_EQ(files_in(out.dir()), std::set<std::string>{});
    }
    // a name after "--" may begin with '-'
    std::string dashed = dir.write("-g.grp", small);
    Exported e = run_export({"--", dashed, out.dir()});
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.out, banner + "1 tiles, 1 tile files, 0 sheets\n");
}

TEST(KvexportStatus, StandardOutputUnwritable)
{
    SKIP_ON_WINDOWS("Windows has no /dev/full, a device that refuses every write");
    ScratchDir dir;
    std::string archive = dir.write("g.grp", small);
    RunResult r = run_program(KVEXPORT, {archive, dir.dir()}, "", "/dev/full");
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "kvexport: write error on standard output\n");
}

// Tiles are read where the tables put them: an archive must be able to seek.
TEST(KvexportStatus, APipeIsRefused)
{
    ScratchDir dir;
    std::string archive = dir.write("g.grp", small);
    RunResult r = run_reading_pipe(KVEXPORT, archive, {dir.dir()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, as_printed(banner + "can't open input file\n"));
    EXPECT_EQ(r.err, as_printed("kvexport: " + piped_input_name() + ": cannot seek in a pipe\n"));
    EXPECT_EQ(files_in(dir.dir()), std::set<std::string>{"g.grp"});
}

}  // namespace
