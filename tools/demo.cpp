// The demo archive: everything in it is drawn here, procedurally, with
// integer arithmetic only, so every machine makes the same bytes.
#include "fixture.h"

namespace fixture {

namespace {

// 16 ramps of 16 shades: ramp 0 is grey from black to white, ramps 1..15 run
// round the colour wheel, each from near black through the pure hue to pastel.
int colour(int ramp, int shade)
{
    // Needs shade in 0..15: a 16 would land on the first colour of the next ramp, so callers clamp
    // or scale beforehand.
    return ramp * 16 + shade;
}

void hue_rgb(int hue, int rgb[3])  // hue 0..383, levels 0..63
{
    // In each sector of 64 hues one channel moves while the other two rest at 0 or 63. Hue 100 is
    // sector 1 with f = 36 and gives (27, 63, 0).
    int f = hue % 64;
    switch (hue / 64) {
    case 0: rgb[0] = 63, rgb[1] = f, rgb[2] = 0; break;
    case 1: rgb[0] = 63 - f, rgb[1] = 63, rgb[2] = 0; break;
    case 2: rgb[0] = 0, rgb[1] = 63, rgb[2] = f; break;
    case 3: rgb[0] = 0, rgb[1] = 63 - f, rgb[2] = 63; break;
    case 4: rgb[0] = f, rgb[1] = 0, rgb[2] = 63; break;
    default: rgb[0] = 63, rgb[1] = 0, rgb[2] = 63 - f; break;
    }
}

Bytes demo_palette()
{
    Bytes p;
    for (int ramp = 0; ramp < 16; ramp++)
        for (int shade = 0; shade < 16; shade++) {
            int rgb[3];
            if (ramp == 0) {
                rgb[0] = rgb[1] = rgb[2] = shade * 63 / 15;
            } else {
                // Multiplying before dividing spreads the 15 ramps evenly over 384 hues: ramp 2
                // gets hue 25, ramp 15 gets 358, short of the red that ramp 1 starts from.
                hue_rgb((ramp - 1) * 384 / 15, rgb);
                // Shade 11 is the pure hue. Below it channels are scaled down, 63 becoming 5 at
                // shade 0; above it they move towards 63 in fifths, 0 becoming 50 at shade 15.
                for (int c = 0; c < 3; c++)
                    rgb[c] = shade <= 11 ? rgb[c] * (shade + 1) / 12
                                         : rgb[c] + (63 - rgb[c]) * (shade - 11) / 5;
            }
            for (int c = 0; c < 3; c++)
                p.push_back(static_cast<unsigned char>(rgb[c]));
        }
    return p;
}

// Tables 0..3 darken every colour by 3, 6, 9 and 12 shades of its ramp;
// table 4 maps every colour to the grey of its brightness; table 5 turns hues.
std::vector<Bytes> demo_tables(const Bytes &palette)
{
    std::vector<Bytes> tables;
    for (int k = 1; k <= 4; k++) {
        Bytes t;
        for (int i = 0; i < 256; i++) {
            // May go negative, which would reach into the ramp before. With k = 4, colour 37 (ramp
            // 2, shade 5) gives -7 and is held at shade 0, colour 32.
            int shade = i % 16 - 3 * k;
            t.push_back(static_cast<unsigned char>(colour(i / 16, shade < 0 ? 0 : shade)));
        }
        tables.push_back(t);
    }
    Bytes grey, turned;
    for (int i = 0; i < 256; i++) {
        // The weights add up to 256, so white (63, 63, 63) comes out as exactly shade 15, the last
        // of the grey ramp.
        int sum = 77 * palette[3 * i] + 151 * palette[3 * i + 1] + 28 * palette[3 * i + 2];
        grey.push_back(static_cast<unsigned char>(colour(0, sum * 15 / (63 * 256))));
        int ramp = i / 16;
        // Ramps 1..15 rotate by five among themselves, counted from 0 for the remainder: ramp 12
        // becomes ramp 2. Greys map to themselves.
        turned.push_back(
            static_cast<unsigned char>(ramp == 0 ? i : colour((ramp - 1 + 5) % 15 + 1, i % 16)));
    }
    tables.push_back(grey);
    tables.push_back(turned);
    return tables;
}

int isqrt(int n)
{
    // Counts up to the root rounded down, so 10 gives 3, and 0 or less gives 0.
    int r = 0;
    while ((r + 1) * (r + 1) <= n)
        r++;
    return r;
}

// A tile drawn by a function of (column, row), stored column after column.
template <typename F> Slot drawn(int w, int h, int u, int v, F pixel)
{
    Bytes px;
    for (int c = 0; c < w; c++)
        for (int r = 0; r < h; r++)
            px.push_back(static_cast<unsigned char>(pixel(c, r)));
    // tile_with marks the pixels as explicit, so tile_file writes these bytes and not the default
    // pattern.
    return tile_with(w, h, px, u, v);
}

Slot rings(int size)
{
    return drawn(size, size, 0x10, 0x20, [size](int c, int r) {
        // Doubled coordinates put the centre between the two middle pixels of an even size: for
        // size 8, columns 3 and 4 give -1 and 1. Halving the root undoes the doubling.
        int dx = 2 * c - (size - 1), dy = 2 * r - (size - 1);
        int d = isqrt(dx * dx + dy * dy) / 2;
        return colour(1 + (d / 4) % 15, 15 - (d % 4) * 3);
    });
}

Slot checkerboard(int size)
{
    return drawn(size, size, 0x7F, 0x1234, [size](int c, int r) {
        // r * 11 / size is at most 10, so shade runs from 4 to 14 and the grey squares stay at 1
        // or above.
        int shade = 4 + r * 11 / size;
        return ((c / 8 + r / 8) % 2) ? colour(9, shade) : colour(0, shade - 3);
    });
}

Slot wide_gradient()  // larger than the screen in both directions
{
    // put_le16 stores -1 as FF FF and 0x8000 as 00 80, which a signed 16-bit reader sees as
    // -32768.
    return drawn(400, 250, -1, 0x8000, [](int c, int r) {
        if ((c % 50) == 0 || (r % 50) == 0)
            return colour(0, 15);
        // The last column, 399, gives ramp 15 and the last row, 249, shade 15, so both stay in
        // range.
        return colour(1 + c * 15 / 400, r * 16 / 250);
    });
}

Slot grey_ramp(int w, int h)
{
    return drawn(w, h, 1, 2, [w](int c, int) { return colour(0, c * 16 / w); });
}

Slot stripes(int w, int h)
{
    return drawn(w, h, 3, 4, [](int c, int r) { return colour(1 + ((c + r) / 6) % 15, 10); });
}

Slot interference(int w, int h)
{
    return drawn(w, h, 0x55, 0xAA, [](int c, int r) {
        // The two terms are squared distances from the corners at columns 0 and 99, the latter
        // being the last column at the width of 100 that demo_group passes.
        int a = (c * c + r * r) / 40, b = ((c - 99) * (c - 99) + r * r) / 40;
        return colour(1 + (a + b) % 15, 6 + (a ^ b) % 10);
    });
}

Slot diamond(int size)
{
    return drawn(size, size, 0, 0, [size](int c, int r) {
        // Both middle columns and both middle rows count as 0, so at size 16 the corners have d =
        // 14. From size 34 on, 15 - d would drop below 0.
        int d = (c < size / 2 ? size / 2 - 1 - c : c - size / 2) +
                (r < size / 2 ? size / 2 - 1 - r : r - size / 2);
        return d < size / 2 ? colour(5, 15 - d) : colour(0, 0);
    });
}

Slot sunrise()  // exactly the screen's size
{
    return drawn(320, 200, 0x140, 0xC8, [](int c, int r) {
        // The centre lies just under the bottom row, and counting rows double makes the rings half
        // as tall as they are wide.
        int dx = c - 160, dy = 2 * (200 - r);
        int d = isqrt(dx * dx + dy * dy);
        if (d < 60)
            return colour(2, 15 - d / 12);
        return colour(r < 150 ? 11 : 4, 11 - (d - 60) / 40 < 1 ? 1 : 11 - (d - 60) / 40);
    });
}

Slot squares(int w, int h)
{
    return drawn(w, h, 6, 7, [w, h](int c, int r) {
        // e ends as the distance to the nearest edge, so equal values form rectangular frames,
        // five to a ramp, fading from shade 14 to 6.
        int e = c < r ? c : r;
        e = (w - 1 - c) < e ? w - 1 - c : e;
        e = (h - 1 - r) < e ? h - 1 - r : e;
        return colour(7 + (e / 5) % 8, 14 - (e % 5) * 2);
    });
}

Slot bricks(int size)
{
    return drawn(size, size, 8, 9, [](int c, int r) {
        // Odd courses shift by half a brick. Mortar takes the last row of 8 and the last column of
        // 16.
        int row = r / 8, offset = (row % 2) * 8;
        bool mortar = (r % 8) == 7 || ((c + offset) % 16) == 15;
        return mortar ? colour(0, 9) : colour(1, 5 + ((c + offset) / 16 + row) % 4);
    });
}

}  // namespace

Bytes demo_group()
{
    Bytes palette = demo_palette();
    // Slots not assigned below keep zero sizes and are empty, but hold their place in the
    // numbering; tile_file pads the two shorter lists to 256.
    std::vector<Slot> first(11), second(6), third(256);
    first[0] = rings(64);
    first[2] = checkerboard(63);
    first[3] = tile_with(1, 1, Bytes{static_cast<unsigned char>(colour(3, 14))});
    first[6] = wide_gradient();
    first[7] = grey_ramp(40, 24);
    first[8] = tile(0, 5);  // one size without the other: still empty
    first[10] = stripes(128, 96);
    second[1] = interference(100, 80);
    second[2] = diamond(16);
    second[4] = sunrise();
    second[5] = squares(200, 120);
    third[0] = bricks(48);
    third[255] = rings(8);
    std::vector<Item> items = {
        {"README.TXT",
         text("Demo archive of the Korvane tools. Every byte of it is made by the\n"
              "project's own generator; nothing in it comes from the game.\n")},
        {"palette.dat", palette_item(palette, demo_tables(palette))},
        {"TILES000.ART", tile_file(first, {1, 0, 0, 0, 0, 255, 0, 0})},
        {"Scenery.Art", tile_file(second, {1, 0, 0, 0, 256, 511, 0, 0})},
        {"credits.txt", text("Patterns: rings, checkerboard, gradients, bricks.\n")},
        {"ruins.art", tile_file(third, {1, 0, 0, 0, 512, 767, 0, 0})},
    };
    // The signature has 11 characters, so its field ends in one zero byte.
    return group(items, "KorvaneDemo");
}

}  // namespace fixture
