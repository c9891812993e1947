// Builders for group files, tile files and palette items, shared by the demo
// generator and the tests, so that a test states its fixture in a few lines.
// This is tooling, not part of the programs: it uses the heap freely.
#ifndef KV_FIXTURE_H
#define KV_FIXTURE_H

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

// Marks a count or size that the builder works out itself.
constexpr int64_t AUTO = INT64_MIN;

using Bytes = std::vector<unsigned char>;

void put_le16(Bytes &out, int value);
void put_le32(Bytes &out, int64_t value);  // low 32 bits
void put_bytes(Bytes &out, const Bytes &bytes);
Bytes text(const std::string &s);

// A directory entry: `name` gives the stored 12 bytes (shorter names are zero
// padded, longer ones cut; it may hold zero bytes and bytes from 80h up).
// `size` is what the entry claims; by default the length of `data`.
struct Item {
    std::string name;
    Bytes data;
    int64_t size = AUTO;
};

// signature (12 bytes, zero padded), count (default: the number of items),
// the directory, then every item's data back to back.
Bytes group(const std::vector<Item> &items, const std::string &signature = "KorvaneGroup",
            int64_t entry_count = AUTO);

// One tile slot. Pixels default to a pattern of x * y bytes made from the slot
// number; give `pixels` to state them exactly.
struct Slot {
    int x = 0, y = 0, u = 0, v = 0;
    Bytes pixels;
    bool explicit_pixels = false;
};
Slot tile(int x, int y, int u = 0, int v = 0);
Slot tile_with(int x, int y, const Bytes &pixels, int u = 0, int v = 0);

// A tile file: header words, the four tables of 256 entries (slots beyond
// the list are empty) and the pixel data of the non-empty slots.
Bytes tile_file(const std::vector<Slot> &slots, const std::vector<int> &header = {});

// The bytes a slot's pixels default to (column after column).
Bytes default_pixels(int slot, int x, int y);

// palette.dat: 768 palette bytes, a 16-bit table count, then the tables.
Bytes palette_item(const Bytes &palette, const std::vector<Bytes> &tables,
                   int table_count = -1);  // -1: the number of tables
Bytes grey_palette();  // entry i = (i / 4, i / 4, i / 4)

bool write_file(const std::string &path, const Bytes &bytes);
Bytes read_file(const std::string &path);

// The demo archive: palette, translation tables, three tile files, a text.
Bytes demo_group();

}  // namespace fixture

#endif
