// fuzz_seeds: writes the fuzz targets' seed inputs, all made by our own
// fixture builders: valid archives and tile files, and every damaged shape
// the tools must give a defined result on.
//
//   fuzz_seeds DIR          the small seeds, DIR/<target>/<name> (kept in fuzz/corpus)
//   fuzz_seeds --demo DIR   the demo archive as a seed of every target that
//                           reads archives (too large to keep in the tree)
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fixture.h"
#include "inputs.h"
#include "support.h"

using namespace fixture;

namespace {

// One shape of archive, and what the targets should ask of it.
struct Shape {
    const char *name;
    Bytes archive;
    unsigned pick = 0;               // kvpull: the entry whose name is typed
    std::string wanted = "palette.dat";  // group: the name searched for
    int table = -1;                  // kvshow: -p<table> when not negative
};

Item palette_dat(int table_count = -1)
{
    std::vector<Bytes> tables = {Bytes(256, 7)};
    return {"palette.dat", palette_item(grey_palette(), tables, table_count)};
}

Bytes small_tiles()
{
    return tile_file({tile(8, 8, 1, 2), tile(0, 5), tile(3, 2)}, {1, 0, 0, 0, 0, 2});
}

Bytes cut(Bytes b, size_t keep)
{
    b.resize(keep);
    return b;
}

std::vector<Shape> shapes()
{
    std::vector<Slot> negative = {tile(-3, 4), tile(5, -1), tile(-32768, -32768), tile(2, 2)};
    // sizes far beyond the pixels the file holds: the rest lies past its end
    std::vector<Slot> tall = {tile_with(2, 16385, Bytes(100, 3)), tile(1, 1)};
    std::vector<Slot> huge = {tile_with(32767, 32767, Bytes(100, 4)), tile(1, 1)};
    Bytes oversized = tile_file({tile_with(300, 300, Bytes(40, 9)), tile(2, 2)});
    return {
        {"valid", group({{"README.TXT", text("hello\n")}, palette_dat(), {"T.ART", small_tiles()}}),
         2, "t.art", 0},
        {"header-cut", cut(group({palette_dat()}), 10)},
        {"count-cut", cut(group({palette_dat()}), 14)},
        {"directory-cut", cut(group({palette_dat(), {"T.ART", small_tiles()}}), 16 + 16 + 7)},
        {"count-0", group({palette_dat(), {"T.ART", small_tiles()}}, "ZERO", 0)},
        {"count-negative", group({palette_dat(), {"T.ART", small_tiles()}}, "NEG", -5)},
        {"count-huge", group({{"A", text("xyz")}}, "BIG", 0x7FFFFFFF), 0, "A"},
        {"names-unterminated",
         group({palette_dat(), {"ABCDEFGH.ART", small_tiles()}, {"TWELVE.CHARS", text("t")}}),
         1, "abcdefgh.art"},
        {"names-high-bytes",
         group({palette_dat(), {"\xE9t\xE9.art", small_tiles()}, {"\x80\xFF.dat", text("h")}}),
         2, "\xC9t\xC9.art"},
        {"size-negative", group({{"NEG", text("abc"), -2}, palette_dat(), {"T.ART", small_tiles()}})},
        {"item-past-end", cut(group({palette_dat(), {"T.ART", small_tiles()}}), 900), 1, "T.ART"},
        {"palette-short", group({{"palette.dat", Bytes(500, 21)}, {"T.ART", small_tiles()}})},
        {"palette-768", group({{"palette.dat", grey_palette()}, {"T.ART", small_tiles()}}), 0,
         "palette.dat", 0},
        {"table-count-negative", group({palette_dat(-2), {"T.ART", small_tiles()}}), 0,
         "palette.dat", 1},
        {"tiles-negative", group({palette_dat(), {"N.ART", tile_file(negative)}}), 1, "n.art"},
        {"tile-tall", group({palette_dat(), {"Y.ART", tile_file(tall)}})},
        {"tile-32767", group({palette_dat(), {"H.ART", tile_file(huge)}})},
        {"tile-past-archive", group({palette_dat(), {"O.ART", oversized}})},
        {"tables-cut", group({palette_dat(), {"C.ART", cut(small_tiles(), 700)}})},
        {"claims-2gib",
         group({{"BIG.DAT", text("x"), 0x7FFFFFFF}, palette_dat(), {"A.ART", small_tiles(), 0x7FFFFFFF}}),
         2, "a.art"},
        {"named-as-archive", group({{"g.grp", text("not me")}, palette_dat()})},
    };
}

// The tile files tilelist reads, cut and damaged likewise.
std::vector<std::pair<const char *, Bytes>> tile_files()
{
    Bytes seventeen(16, 0);
    seventeen.push_back(0x41);
    return {
        {"valid", small_tiles()},
        {"empty", {}},
        {"header-cut", cut(small_tiles(), 7)},
        {"word-cut", seventeen},
        {"tables-cut", cut(small_tiles(), 1500)},
        {"signed", tile_file({tile(-1, -32768, 300, 32767), tile_with(32767, 32767, Bytes(9, 1), -1, -1)},
                             {-1, -32768, 300, 0, 1, 2, 3, 4})},
    };
}

std::string dir_of(const std::string &root, const char *target)
{
    std::string d = root + "/" + target;
    mkdir(root.c_str(), 0755);
    mkdir(d.c_str(), 0755);
    return d;
}

bool put(const std::string &dir, const std::string &name, const Bytes &bytes)
{
    if (write_file(dir + "/" + name, bytes))
        return true;
    fprintf(stderr, "fuzz_seeds: can't write %s/%s\n", dir.c_str(), name.c_str());
    return false;
}

// Every seed of one archive shape, one per target that reads archives.
bool put_archive(const std::string &root, const Shape &s)
{
    std::string name = std::string(s.name) + ".grp";
    // kvshow: F10 on the first tile, a few plain keys, then Esc
    std::vector<uint8_t> keys = {fuzz::KEY_BYTE_F10, fuzz::KEY_BYTE_OTHER, fuzz::KEY_BYTE_OTHER,
                                 fuzz::KEY_BYTE_F10, fuzz::KEY_BYTE_OTHER};
    unsigned switches = fuzz::SHOW_O | (s.table >= 0 ? fuzz::SHOW_P : 0);
    unsigned options = fuzz::EXPORT_SHEET | (s.table >= 0 ? fuzz::EXPORT_P : 0);
    return put(dir_of(root, "kvlist"), name, s.archive) &&
           put(dir_of(root, "kvexport"), name, fuzz::encode_export(options, s.table, s.archive)) &&
           put(dir_of(root, "group"), name, fuzz::encode_group(1, s.wanted, s.archive)) &&
           put(dir_of(root, "kvpull"), name, fuzz::encode_pull(s.pick, 0, s.archive)) &&
           put(dir_of(root, "kvshow"), name,
               fuzz::encode_show(switches, s.table, 0, keys, s.archive));
}

int usage()
{
    fprintf(stderr, "usage: fuzz_seeds [--demo] DIR\n");
    return 1;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "--demo") == 0) {
        Shape demo = {"demo", demo_group(), 2, "TILES000.ART", 4};
        const uint8_t *bytes = demo.archive.data();
        Bytes first_tiles;  // TILES000.ART, for tilelist
        for (const fuzz::Entry &e : fuzz::directory(bytes, demo.archive.size()))
            if (memcmp(e.name, "TILES000.ART", 12) == 0)
                first_tiles.assign(bytes + e.offset, bytes + e.offset + e.size);
        return put_archive(argv[2], demo) &&
                       put(dir_of(argv[2], "tilelist"), "demo.art", first_tiles)
                   ? 0
                   : 2;
    }
    if (argc != 2 || argv[1][0] == '-')
        return usage();
    std::string root = argv[1];
    for (const Shape &s : shapes())
        if (!put_archive(root, s))
            return 2;
    for (const auto &[name, bytes] : tile_files())
        if (!put(dir_of(root, "tilelist"), std::string(name) + ".art", bytes))
            return 2;
    return 0;
}
