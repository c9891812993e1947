/*
 * Builds archives and their contents in memory by appending to byte vectors, front to back, with
 * no patching afterwards. text, palette_item and tile_file make the data that group puts behind
 * its directory, and write_file stores a result on disk. Counts and sizes a caller states are
 * written as given, even where they disagree with the data that follows.
 */
#include "fixture.h"

#include <cstdio>

namespace fixture {

void put_le16(Bytes &out, int value)
{
    // Masking keeps the low 16 bits whatever the sign, so -1 and 65535 both give FF FF.
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void put_le32(Bytes &out, int64_t value)
{
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

void put_bytes(Bytes &out, const Bytes &bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

Bytes text(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

static void put_field12(Bytes &out, const std::string &s)
{
    // A name of 12 or more characters leaves no closing zero.
    for (size_t i = 0; i < 12; i++)
        out.push_back(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
}

Bytes group(const std::vector<Item> &items, const std::string &signature, int64_t entry_count)
{
    Bytes out;
    put_field12(out, signature);
    // With AUTO at INT64_MIN, a caller can still state -1, stored as FF FF FF FF.
    put_le32(out, entry_count == AUTO ? static_cast<int64_t>(items.size()) : entry_count);
    for (const Item &item : items) {
        put_field12(out, item.name);
        put_le32(out, item.size == AUTO ? static_cast<int64_t>(item.data.size()) : item.size);
    }
    // Data goes out at its real length, so after an item with a false size the later ones don't
    // start where the directory's sizes add up to.
    for (const Item &item : items)
        put_bytes(out, item.data);
    return out;
}

Bytes default_pixels(int slot, int x, int y)
{
    Bytes pixels;
    // Values wrap at 256: slot 7 starts with 260, stored as 4. A size of 0 or less gives no
    // pixels.
    for (int c = 0; c < x; c++)
        for (int r = 0; r < y; r++)
            pixels.push_back(static_cast<unsigned char>(slot * 37 + c * 7 + r * 3 + 1));
    return pixels;
}

Slot tile(int x, int y, int u, int v)
{
    Slot s;
    s.x = x;
    s.y = y;
    s.u = u;
    s.v = v;
    return s;
}

Slot tile_with(int x, int y, const Bytes &pixels, int u, int v)
{
    Slot s = tile(x, y, u, v);
    s.pixels = pixels;
    // Set even for an empty list, so a slot with positive sizes can have no pixel data.
    s.explicit_pixels = true;
    return s;
}

Bytes tile_file(const std::vector<Slot> &slots, const std::vector<int> &header)
{
    Bytes out;
    for (int i = 0; i < 8; i++)
        put_le16(out, i < static_cast<int>(header.size()) ? header[i] : 0);
    // The member pointer selects the field, so the calls below fix the order of the tables in the
    // file.
    auto table = [&](int Slot::*field) {
        for (int i = 0; i < 256; i++)
            put_le16(out, i < static_cast<int>(slots.size()) ? slots[i].*field : 0);
    };
    table(&Slot::x);
    table(&Slot::y);
    table(&Slot::u);
    table(&Slot::v);
    for (size_t i = 0; i < slots.size() && i < 256; i++) {
        const Slot &s = slots[i];
        if (s.explicit_pixels)
            put_bytes(out, s.pixels);
        else if (s.x > 0 && s.y > 0)
            put_bytes(out, default_pixels(static_cast<int>(i), s.x, s.y));
    }
    return out;
}

Bytes palette_item(const Bytes &palette, const std::vector<Bytes> &tables, int table_count)
{
    Bytes out = palette;
    // Pads or cuts the palette so that the count lands at offset 768.
    out.resize(768, 0);
    // A stated count doesn't change how many tables follow.
    put_le16(out, table_count < 0 ? static_cast<int>(tables.size()) : table_count);
    for (const Bytes &t : tables)
        put_bytes(out, t);
    return out;
}

Bytes grey_palette()
{
    Bytes p;
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            p.push_back(static_cast<unsigned char>(i / 4));
    return p;
}

bool write_file(const std::string &path, const Bytes &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (f == NULL)
        return false;
    // An empty vector may have a null data pointer, so fwrite is skipped; the file is still
    // created.
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that it runs after a failed write too; it can itself fail while
    // flushing.
    return fclose(f) == 0 && ok;
}

Bytes read_file(const std::string &path)
{
    Bytes out;
    FILE *f = fopen(path.c_str(), "rb");
    // A file that can't be opened gives the same empty result as an empty file.
    if (f == NULL)
        return out;
    unsigned char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    fclose(f);
    return out;
}

}  // namespace fixture
