// Damaged and hostile inputs through every program that reads them. Each
// shape gives its defined result in every program, memory stays within a
// small constant whatever sizes the file claims, only the expected files are
// written, and the archive and tile files are left byte for byte as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "harness.h"
#include "png_read.h"
#include "screen.h"
#include "viewer_session.h"

using fixture::grey_palette;
using fixture::group;
using fixture::Item;
using fixture::palette_item;
using fixture::read_file;
using fixture::text;
using fixture::tile;
using fixture::tile_file;
using fixture::tile_with;

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define KV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_ASAN 1
#endif
#endif

// Peak memory of kvlist, kvpull and tilelist. Under AddressSanitizer every
// process carries shadow memory and the sanitizer's allocator pools, which
// count in its RSS before main runs; there the bound only catches memory
// that grows with what the input claims.
#ifdef KV_ASAN
const long rss_bound_kib = 64 * 1024;
#else
const long rss_bound_kib = 8 * 1024;
#endif

// kvexport reads up to 16 MiB of a tile at a time, whatever its size.
#ifdef KV_ASAN
const long export_rss_bound_kib = 96 * 1024;
#else
const long export_rss_bound_kib = 32 * 1024;
#endif

// kvshow runs with this file size limit, as on a small disk: F10 on a tile of
// 32767 x 32767 would write 1 GiB, and a write that fails part way must
// leave no image behind.
const long long export_limit = 1 << 20;

const std::string list_banner = "Korvane GRP file index lister v0.9 by Perrowin\n";
const std::string list_heading = "  entry name   offset     size\n";
const std::string show_banner = "\nKorvane graphics viewer v0.9 by Perrowin\n";

struct Shape {
    const char *what = "";
    Bytes archive = {};
    // kvlist: its signature line after "file signature: ", and the entry lines after the heading
    std::string head = {};
    int entry_lines = 0;
    // kvpull: the item asked for, the status, its last line, the file it leaves (none: no file)
    std::string item = {};
    int pull_status = 0;
    std::string pull_says = {};
    std::optional<Bytes> pulled = {};
    // kvshow with F10 on every tile: switches, status, tiles shown, images left
    std::vector<std::string> switches = {};
    int show_status = 0;
    int tiles_shown = 0;
    std::set<std::string> images = {};
    bool needs_size_limit = false;  // an image the size limit must stop
    // kvexport --sheet: the images it writes (tiles and sheets) when not stopped by status 3
    std::set<std::string> exported = {};
    // tilelist, for the shapes of tile files: the file, and lines its listing holds
    std::optional<Bytes> tiles = {};
    std::vector<std::string> tile_lines = {};
};

void PrintTo(const Shape &s, std::ostream *os)
{
    *os << s.what;
}

Bytes cut(Bytes b, size_t keep)
{
    b.resize(keep);
    return b;
}

Bytes slice(const Bytes &b, size_t from, size_t length)
{
    return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + length));
}

std::string slot_line(int slot, int x, int y, int u = 0, int v = 0)
{
    char line[64];
    snprintf(line, sizeof line, "%03d: %6d=X %6d=Y %6d=U %6d=V\n", slot, x, y, u, v);
    return line;
}

// palette.dat with one translation table: 1026 bytes.
const Bytes pal = palette_item(grey_palette(), {Bytes(256, 7)});
// Tiles of 2 x 2 and 3 x 1 in slots 0 and 2; slot 1 has a height only: 2071 bytes.
const Bytes tiles = tile_file({tile(2, 2), tile(0, 5), tile(3, 1)});

Bytes with_tiles(const char *name, const Bytes &tile_bytes)
{
    return group({{"palette.dat", pal}, {name, tile_bytes}});
}

const std::set<std::string> two_images = {"hsi00000.raw", "hsi00001.raw"};

// kvexport's images of `tiles` as the archive's entry 1, named `sheet_name` on its sheet
std::set<std::string> t_art(const std::string &sheet_name = "t_art")
{
    return {"tile00000.png", "tile00002.png", "sheet-000001-" + sheet_name + ".png"};
}

std::vector<Shape> shapes()
{
    Bytes count_huge = group({{"palette.dat", pal}, {"T.ART", tiles}}, "KorvaneGroup", 0x7FFFFFFF);
    Bytes whole = group({{"palette.dat", pal}, {"T.ART", tiles}});
    Bytes past_end = cut(whole, whole.size() - 3);
    Bytes claims = group({{"BIG.DAT", text("x"), 0x7FFFFFFF}, {"MORE.DAT", text("y"), 0x7FFFFFFF},
                          {"palette.dat", pal}, {"T.ART", tiles}});
    Bytes negative = tile_file({tile(-3, 4), tile(5, -1), tile(-32768, -32768), tile(2, 2)});
    Bytes tall = tile_file({tile_with(2, 16385, Bytes(100, 3)), tile(1, 1)});
    Bytes huge = tile_file({tile_with(32767, 32767, Bytes(100, 4)), tile(1, 1)});
    Bytes beyond = tile_file({tile_with(300, 300, Bytes(40, 9)), tile(2, 2)});
    Bytes tables_cut = cut(tiles, 529);  // X whole, then only the low byte of Y[0]
    return {
        {.what = "header cut inside the signature",
         .archive = cut(group({{"palette.dat", pal}}), 10),
         .head = "KorvaneGro, entry count: 0 (0h)", .entry_lines = 0,
         .item = "palette.dat", .pull_status = 10, .pull_says = "can't find data",
         .show_status = 3},
        {.what = "header cut inside the count",
         .archive = cut(group({{"palette.dat", pal}, {"T.ART", tiles}}), 14),
         .head = "KorvaneGroup, entry count: 2 (2h)", .entry_lines = 0,
         .item = "T.ART", .pull_status = 10, .pull_says = "can't find data",
         .show_status = 3},
        {.what = "directory cut inside its second entry",
         .archive = cut(group({{"palette.dat", pal}, {"T.ART", tiles}}), 16 + 16 + 7),
         .head = "KorvaneGroup, entry count: 2 (2h)", .entry_lines = 1,
         .item = "palette.dat", .pull_status = 12, .pull_says = "can't read data",
         .pulled = Bytes{},
         .show_status = 0, .tiles_shown = 0, .exported = {}},
        {.what = "entry count 0",
         .archive = group({{"palette.dat", pal}, {"T.ART", tiles}}, "KorvaneGroup", 0),
         .head = "KorvaneGroup, entry count: 0 (0h)", .entry_lines = 0,
         .item = "T.ART", .pull_status = 10, .pull_says = "can't find data",
         .show_status = 3},
        {.what = "entry count negative",
         .archive = group({{"palette.dat", pal}, {"T.ART", tiles}}, "KorvaneGroup", -5),
         .head = "KorvaneGroup, entry count: -5 (FFFFFFFBh)", .entry_lines = 0,
         .item = "T.ART", .pull_status = 10, .pull_says = "can't find data",
         .show_status = 3},
        // offsets start at (7FFFFFFFh + 1) * 16 = 0 in 32 bits: palette.dat's
        // offset 0 reads as "not found"; the data area is listed as entries
        {.what = "entry count 7FFFFFFFh on a small file",
         .archive = count_huge,
         .head = "KorvaneGroup, entry count: 2147483647 (7FFFFFFFh)",
         .entry_lines = (static_cast<int>(count_huge.size()) - 16) / 16,
         .item = "T.ART", .pull_status = 0, .pulled = slice(count_huge, 1026, tiles.size()),
         .show_status = 3},
        {.what = "names with no zero byte",
         .archive = group({{"palette.dat", pal}, {"ABCDEFGH.ART", tiles},
                           {"TWELVE.CHARS", text("t")}}),
         .head = "KorvaneGroup, entry count: 3 (3h)", .entry_lines = 3,
         .item = "abcdefgh.art", .pull_status = 0, .pulled = tiles,
         .show_status = 0, .tiles_shown = 2, .images = two_images,
         .exported = t_art("abcdefgh_art")},
        {.what = "names with bytes from 80h up",
         .archive = group({{"palette.dat", pal}, {"\xE9T\xE9.ART", tiles},
                           {"\x80\xFF", text("h")}}),
         .head = "KorvaneGroup, entry count: 3 (3h)", .entry_lines = 3,
         .item = "\xE9t\xE9.art", .pull_status = 0, .pulled = tiles,
         .show_status = 0, .tiles_shown = 2, .images = two_images,
         .exported = t_art("_t__art")},
        // U.ART's offset lies 2 bytes early: its tables read one word late,
        // so its tiles come out in slots 1 and 3
        {.what = "negative size",
         .archive = group({{"palette.dat", pal}, {"T.ART", tiles}, {"NEG", {}, -2},
                           {"U.ART", tiles}}),
         .head = "KorvaneGroup, entry count: 4 (4h)", .entry_lines = 4,
         .item = "NEG", .pull_status = 11, .pull_says = "bad data size",
         .show_status = 0, .tiles_shown = 4,
         .images = {"hsi00000.raw", "hsi00001.raw", "hsi00002.raw", "hsi00003.raw"},
         .exported = {"tile00000.png", "tile00002.png", "tile00257.png", "tile00259.png",
                      "sheet-000001-t_art.png", "sheet-000003-u_art.png"}},
        {.what = "item reaching past the end",
         .archive = past_end,
         .head = "KorvaneGroup, entry count: 2 (2h)", .entry_lines = 2,
         .item = "T.ART", .pull_status = 12, .pull_says = "can't read data",
         .pulled = cut(tiles, tiles.size() - 3),
         .show_status = 0, .tiles_shown = 2, .images = two_images, .exported = t_art()},
        {.what = "palette.dat shorter than 768 bytes",
         .archive = group({{"palette.dat", Bytes(500, 21)}, {"T.ART", tiles}}),
         .head = "KorvaneGroup, entry count: 2 (2h)", .entry_lines = 2,
         .item = "palette.dat", .pull_status = 0, .pulled = Bytes(500, 21),
         .switches = {"-p0"}, .show_status = 0, .tiles_shown = 2, .images = two_images,
         .exported = t_art()},
        {.what = "palette.dat of exactly 768 bytes",
         .archive = group({{"palette.dat", grey_palette()}, {"T.ART", tiles}}),
         .head = "KorvaneGroup, entry count: 2 (2h)", .entry_lines = 2,
         .item = "palette.dat", .pull_status = 0, .pulled = grey_palette(),
         .switches = {"-p0"}, .show_status = 0, .tiles_shown = 2, .images = two_images,
         .exported = t_art()},
        {.what = "table_count negative",
         .archive = group({{"palette.dat", palette_item(grey_palette(), {Bytes(256, 7)}, -2)},
                           {"T.ART", tiles}}),
         .head = "KorvaneGroup, entry count: 2 (2h)", .entry_lines = 2,
         .item = "T.ART", .pull_status = 0, .pulled = tiles,
         .switches = {"-p0"}, .show_status = 0, .tiles_shown = 2, .images = two_images,
         .exported = t_art()},
        // claims of 2 GiB: offsets wrap in 32 bits, the copy stops at the end
        {.what = "entries claiming 2 GiB",
         .archive = claims,
         .head = "KorvaneGroup, entry count: 4 (4h)", .entry_lines = 4,
         .item = "BIG.DAT", .pull_status = 12, .pull_says = "can't read data",
         .pulled = slice(claims, 80, claims.size() - 80),
         .show_status = 0, .tiles_shown = 2, .images = two_images,
         // T.ART's offset wraps round to 4 bytes early: its tables read two words late
         .exported = {"tile00002.png", "tile00004.png", "sheet-000003-t_art.png"}},
        {.what = "tiles with negative width or height",
         .archive = with_tiles("N.ART", negative),
         .head = "KorvaneGroup, entry count: 2 (2h)", .entry_lines = 2,
         .item = "N.ART", .pull_status = 0, .pulled = negative,
         .show_status = 0, .tiles_shown = 1, .images = {"hsi00000.raw"},
         .exported = {"tile00003.png", "sheet-000001-n_art.png"},
         .tiles = negative,
         .tile_lines = {slot_line(0, -3, 4), slot_line(1, 5, -1), slot_line(2, -32768, -32768)}},
        {.what = "tile taller than 16384",
         .archive = with_tiles("Y.ART", tall),
         .head = "KorvaneGroup, entry count: 2 (2h)", .entry_lines = 2,
         .item = "Y.ART", .pull_status = 0, .pulled = tall,
         .show_status = 0, .tiles_shown = 2, .images = two_images,
         .exported = {"tile00000.png", "tile00001.png", "sheet-000001-y_art.png"},
         .tiles = tall, .tile_lines = {slot_line(0, 2, 16385), slot_line(1, 1, 1)}},
        // its image of 1 GiB fails at the file size limit and is removed
        {.what = "tile of 32767 x 32767",
         .archive = with_tiles("H.ART", huge),
         .head = "KorvaneGroup, entry count: 2 (2h)", .entry_lines = 2,
         .item = "H.ART", .pull_status = 0, .pulled = huge,
         .show_status = 0, .tiles_shown = 2, .images = {"hsi00001.raw"}, .needs_size_limit = true,
         .exported = {"tile00000.png", "tile00001.png", "sheet-000001-h_art.png"},
         .tiles = huge, .tile_lines = {slot_line(0, 32767, 32767)}},
        {.what = "tile larger than the archive",
         .archive = with_tiles("O.ART", beyond),
         .head = "KorvaneGroup, entry count: 2 (2h)", .entry_lines = 2,
         .item = "O.ART", .pull_status = 0, .pulled = beyond,
         .show_status = 0, .tiles_shown = 2, .images = two_images,
         .exported = {"tile00000.png", "tile00001.png", "sheet-000001-o_art.png"},
         .tiles = beyond, .tile_lines = {slot_line(0, 300, 300), slot_line(1, 2, 2)}},
        {.what = "tile file ending inside its tables",
         .archive = with_tiles("C.ART", tables_cut),
         .head = "KorvaneGroup, entry count: 2 (2h)", .entry_lines = 2,
         .item = "C.ART", .pull_status = 0, .pulled = tables_cut,
         .show_status = 0, .tiles_shown = 1, .images = {"hsi00000.raw"},
         .exported = {"tile00000.png", "sheet-000001-c_art.png"},
         .tiles = tables_cut, .tile_lines = {slot_line(0, 2, 2), slot_line(2, 3, 0)}},
    };
}

// Windows passes a command line as characters: a name whose bytes are no
// UTF-8 cannot be typed there.
bool is_utf8(const std::string &s)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; k++)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// The text as the program wrote it, before the C library's text mode put a
// CR before every newline (Windows), which the program's raw name bytes get too.
std::string unprinted(const std::string &out)
{
    if (!windows_host)
        return out;
    std::string text;
    for (size_t i = 0; i < out.size(); i++) {
        if (out[i] == '\n') {
            EXPECT_TRUE(i > 0 && out[i - 1] == '\r') << "a newline without its CR at " << i;
            if (!text.empty())
                text.pop_back();
        }
        text += out[i];
    }
    return text;
}

std::string test_name(const ::testing::TestParamInfo<Shape> &info)
{
    std::string name;
    for (const char *p = info.param.what; *p; p++)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

std::set<std::string> files_in(const ScratchDir &dir)
{
    std::set<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir.dir()))
        names.insert(e.path().filename().string());
    return names;
}

struct Measured {
    RunResult run;
    long peak_kib = -1;
};

// Runs a real program through peak_rss, which measures it from a small process.
Measured run_measured(const std::string &program, const std::vector<std::string> &args,
                      const std::string &cwd, long file_size_limit = 0)
{
    ScratchDir report;
    std::vector<std::string> all = {report.path("peak"), std::to_string(file_size_limit), program};
    all.insert(all.end(), args.begin(), args.end());
    Measured m;
    m.run = run_program(PEAK_RSS, all, cwd);
    std::string peak = as_string(read_file(report.path("peak")));
    m.peak_kib = peak.empty() ? -1 : atol(peak.c_str());
    return m;
}

void expect_small(const Measured &m, const char *program, long bound_kib = rss_bound_kib)
{
    if (windows_host && m.peak_kib == 0)
        return;  // the system keeps no peak for another process: PeakMemory says so
    EXPECT_GT(m.peak_kib, 0) << program << ": no measure";
    EXPECT_LT(m.peak_kib, bound_kib) << program << " used " << m.peak_kib << " KiB";
}

class Damaged : public ::testing::TestWithParam<Shape> {};

TEST_P(Damaged, KvlistListsWhatIsThere)
{
    const Shape &s = GetParam();
    ScratchDir dir;
    std::string path = dir.write("g.grp", s.archive);
    Measured m = run_measured(KVLIST, {path}, dir.dir());
    expect_small(m, "kvlist");
    EXPECT_EQ(m.run.status, 0);
    EXPECT_EQ(m.run.err, "");
    std::string start = list_banner + "\nfile signature: " + s.head + "\n\n" + list_heading;
    std::string out = unprinted(m.run.out);
    ASSERT_EQ(out.substr(0, start.size()), start);
    std::string lines = out.substr(start.size());
    ASSERT_EQ(lines.size(), 31u * static_cast<size_t>(s.entry_lines)) << "30 characters an entry";
    for (size_t end = 30; end < lines.size(); end += 31)
        EXPECT_EQ(lines[end], '\n');
    EXPECT_EQ(read_file(path), s.archive) << "the archive must never change";
    EXPECT_EQ(files_in(dir), std::set<std::string>{"g.grp"});
}

TEST_P(Damaged, KvpullGivesItsStatusAndOnlyTheBytesThatExist)
{
    const Shape &s = GetParam();
    if (!is_utf8(s.item))
        SKIP_ON_WINDOWS("a Windows command line holds characters: a name that is no UTF-8 cannot be typed");
    ScratchDir dir;
    std::string path = dir.write("g.grp", s.archive);
    Measured m = run_measured(KVPULL, {path, s.item}, dir.dir());
    expect_small(m, "kvpull");
    EXPECT_EQ(m.run.status, s.pull_status);
    std::string last = m.run.out.substr(m.run.out.rfind('\n', m.run.out.size() - 2) + 1);
    if (s.pull_says.empty())
        EXPECT_EQ(last.substr(0, 11), "signature: ") << "nothing after the signature line";
    else
        EXPECT_EQ(last, as_printed(s.pull_says + "\n"));
    std::set<std::string> expected_files = {"g.grp"};
    if (s.pulled)
        expected_files.insert(s.item);
    EXPECT_EQ(files_in(dir), expected_files);
    if (s.pulled) {
        EXPECT_EQ(read_file(dir.path(s.item)), *s.pulled);
    }
    EXPECT_EQ(read_file(path), s.archive) << "the archive must never change";
}

// kvshow in this process on the in-memory screen, F10 on every tile, under
// the file size limit.
Session show_with_f10(const ScratchDir &dir, const Shape &s)
{
    std::vector<std::string> args = s.switches;
    args.push_back(dir.path("g.grp"));
    bool limited = limit_file_size(export_limit);
    Session session = run_viewer(args, std::vector<uint16_t>(8, KEY_F10), dir.dir());
    if (limited)
        unlimit_file_size();
    return session;
}

TEST_P(Damaged, KvshowEndsCleanlyAndLeavesOnlyWholeImages)
{
    const Shape &s = GetParam();
    if (s.needs_size_limit)
        SKIP_ON_WINDOWS("Windows has no file size limit to stop an image of 1 GiB");
    ScratchDir dir;
    std::string path = dir.write("g.grp", s.archive);
    Session session = show_with_f10(dir, s);
    EXPECT_EQ(session.status, s.show_status);
    if (s.show_status == 3) {
        EXPECT_EQ(session.out, show_banner + "can't find palette\n");
        EXPECT_EQ(session.stats.opens, 0) << "the screen must not be touched";
    } else {
        EXPECT_EQ(session.out, show_banner + show_banner);
        EXPECT_EQ(session.stats.text_modes, 1) << "the screen goes back to text mode";
    }
    EXPECT_EQ(session.stats.key_waits, s.tiles_shown);
    std::set<std::string> expected_files = s.images;
    expected_files.insert("g.grp");
    EXPECT_EQ(files_in(dir), expected_files);
    for (const std::string &name : s.images) {
        Bytes image = read_file(dir.path(name));
        ASSERT_GE(image.size(), 32u) << name;
        size_t height = image[8] << 8 | image[9], width = image[10] << 8 | image[11];
        EXPECT_EQ(image.size(), 800 + width * height) << name << " must be whole";
    }
    EXPECT_EQ(read_file(path), s.archive) << "the archive must never change";
}

// The real kvexport, measured: the same status as kvshow, whole images of
// exactly the tiles kvshow shows, the sheets, memory within its bound
// whatever the tiles claim (a 32767 x 32767 tile is 1 GiB of pixels).
TEST_P(Damaged, KvexportWritesWholeImagesOfWhatIsThere)
{
    const Shape &s = GetParam();
    ScratchDir dir, out;
    std::string path = dir.write("g.grp", s.archive);
    std::vector<std::string> args = s.switches;
    args.insert(args.end(), {"--sheet", path, out.dir()});
    Measured m = run_measured(KVEXPORT, args, dir.dir());
    expect_small(m, "kvexport", export_rss_bound_kib);
    EXPECT_EQ(m.run.status, s.show_status);
    EXPECT_EQ(m.run.err, "");
    std::set<std::string> expected = s.exported;
    if (s.show_status == 0)
        expected.insert("index.csv");
    EXPECT_EQ(files_in(out), expected);
    int pngs = 0;
    for (const std::string &name : s.exported) {
        if (name.compare(0, 4, "tile") == 0)
            pngs++;
        PngImage head;
        std::string problem = check_png(read_file(out.path(name)), &head,
                                        [](int, const unsigned char *) {});
        EXPECT_EQ(problem, "") << name;
    }
    EXPECT_EQ(pngs, s.tiles_shown) << "the tiles kvshow shows";
    EXPECT_EQ(read_file(path), s.archive) << "the archive must never change";
}

INSTANTIATE_TEST_SUITE_P(Shapes, Damaged, ::testing::ValuesIn(shapes()), test_name);

// The shapes of tile files, read by tilelist as files of their own.
std::vector<Shape> tile_shapes()
{
    std::vector<Shape> out;
    for (const Shape &s : shapes())
        if (s.tiles)
            out.push_back(s);
    return out;
}

class DamagedTiles : public ::testing::TestWithParam<Shape> {};

TEST_P(DamagedTiles, TilelistListsTheHeadAsItStands)
{
    const Shape &s = GetParam();
    ScratchDir dir;
    std::string path = dir.write("t.art", *s.tiles);
    Measured m = run_measured(TILELIST, {path}, dir.dir());
    expect_small(m, "tilelist");
    EXPECT_EQ(m.run.status, 0);
    EXPECT_EQ(std::count(m.run.out.begin(), m.run.out.end(), '\n'), 257);
    for (const std::string &line : s.tile_lines)
        EXPECT_NE(m.run.out.find(as_printed("\n" + line)), std::string::npos) << line;
    EXPECT_EQ(read_file(path), *s.tiles) << "the tile file must never change";
    EXPECT_EQ(files_in(dir), std::set<std::string>{"t.art"});
}

INSTANTIATE_TEST_SUITE_P(Shapes, DamagedTiles, ::testing::ValuesIn(tile_shapes()), test_name);

// On a real file, not a device: the write that the limit cuts short is
// reported, and the archive is untouched.
TEST(DamagedOutput, KvpullReportsAWriteCutShort)
{
    SKIP_ON_WINDOWS("Windows has no file size limit to cut a write short");
    ScratchDir dir;
    Bytes item(40000, 0x5A);
    Bytes archive = group({{"ITEM.BIN", item}});
    std::string path = dir.write("g.grp", archive);
    Measured m = run_measured(KVPULL, {path, "ITEM.BIN"}, dir.dir(), 20000);
    EXPECT_EQ(m.run.status, 13);
    EXPECT_EQ(m.run.out.substr(m.run.out.size() - 24), "can't write output file\n");
    Bytes written = read_file(dir.path("ITEM.BIN"));
    EXPECT_LE(written.size(), 20000u);
    EXPECT_EQ(written, Bytes(written.size(), 0x5A));
    EXPECT_EQ(read_file(path), archive);
}

// The bounds above need the peak memory of another process, which not
// every system keeps (Wine gives 0): said here once rather than in every case.
TEST(DamagedOutput, PeakMemoryOfTheProgramsIsMeasured)
{
    ScratchDir dir;
    Measured m = run_measured(TILELIST, {dir.write("t.art", tiles)}, dir.dir());
    EXPECT_EQ(m.run.status, 0);
    if (windows_host && m.peak_kib == 0)
        GTEST_SKIP() << "this system keeps no peak memory of another process: the Damaged "
                        "cases check no memory bound";
    expect_small(m, "tilelist");
}

}  // namespace
