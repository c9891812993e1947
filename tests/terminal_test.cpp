// The terminal backend's pure half. The encoder's bytes are played on a tiny
// terminal model that knows only what the encoder may send (cursor moves,
// 24-bit colours, the clear, the four block glyphs) and refuses everything
// else, including a colour code already in force and a needless move.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "backend.h"
#include "terminal_picture.h"
#include "vt_keys.h"

namespace {

const uint32_t DEFAULT_COLOUR = 0xFF000000u;  // the terminal's own, not a 24-bit one

struct TerminalModel {
    int cols, rows;
    std::vector<uint32_t> top, bottom;
    uint32_t fg = DEFAULT_COLOUR, bg = DEFAULT_COLOUR;
    int x = -1, y = -1;  // -1: not known (start, or waiting to wrap)
    int colour_codes = 0;
    std::set<std::pair<int, int>> written;  // cells drawn by the last play()
    std::string error;

    TerminalModel(int c, int r) : cols(c), rows(r), top(c * r, 0x123456), bottom(c * r, 0x123456) {}

    uint32_t top_at(int cx, int cy) const { return top[cy * cols + cx]; }
    uint32_t bottom_at(int cx, int cy) const { return bottom[cy * cols + cx]; }

    void fail(const std::string &what)
    {
        if (error.empty())
            error = what;
    }

    void colour(uint32_t &slot, const std::vector<int> &p, size_t &i)
    {
        if (i + 4 >= p.size() || p[i + 1] != 2) {
            fail("bad colour code");
            i = p.size();
            return;
        }
        uint32_t c = static_cast<uint32_t>(p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4]);
        if (c == slot)
            fail("colour code already in force");
        slot = c;
        colour_codes++;
        i += 5;
    }

    void sgr(const std::vector<int> &p)
    {
        for (size_t i = 0; i < p.size();) {
            if (p[i] == 0) {
                fg = bg = DEFAULT_COLOUR;
                i++;
            } else if (p[i] == 38) {
                colour(fg, p, i);
            } else if (p[i] == 48) {
                colour(bg, p, i);
            } else {
                fail("unexpected SGR");
                return;
            }
        }
    }

    void control(const std::vector<int> &p, char final)
    {
        if (final == 'm') {
            sgr(p);
        } else if (final == 'H' && p.size() == 2) {
            if (p[0] - 1 == y && p[1] - 1 == x)
                fail("cursor moved to where it stands");
            y = p[0] - 1;
            x = p[1] - 1;
            if (x < 0 || y < 0 || x >= cols || y >= rows)
                fail("cursor moved off the terminal");
        } else if (final == 'J' && p.size() == 1 && p[0] == 2) {
            for (int i = 0; i < cols * rows; i++)
                top[i] = bottom[i] = bg;
        } else {
            fail(std::string("unexpected sequence ending in ") + final);
        }
    }

    void glyph(int kind)  // 0 ' ', 1 upper half, 2 lower half, 3 full block
    {
        if (x < 0 || y < 0 || x >= cols || y >= rows) {
            fail("glyph written where the cursor is not known");
            return;
        }
        int i = y * cols + x;
        top[i] = kind == 0 || kind == 2 ? bg : fg;
        bottom[i] = kind == 0 || kind == 1 ? bg : fg;
        written.insert({x, y});
        x = x + 1 < cols ? x + 1 : -1;  // at the last column the cursor waits to wrap
    }

    void play(const std::string &s)
    {
        written.clear();
        colour_codes = 0;
        for (size_t i = 0; i < s.size() && error.empty();) {
            if (s.compare(i, 2, "\x1b[") == 0) {
                std::vector<int> p(1, 0);
                for (i += 2; i < s.size() && (isdigit(s[i]) || s[i] == ';'); i++) {
                    if (s[i] == ';')
                        p.push_back(0);
                    else
                        p.back() = p.back() * 10 + (s[i] - '0');
                }
                if (i == s.size()) {
                    fail("sequence cut off");
                    break;
                }
                control(p, s[i++]);
            } else if (s[i] == ' ') {
                glyph(0);
                i++;
            } else if (s.compare(i, 3, "\xe2\x96\x80") == 0 || s.compare(i, 3, "\xe2\x96\x84") == 0 ||
                       s.compare(i, 3, "\xe2\x96\x88") == 0) {
                glyph(s[i + 2] == '\x80' ? 1 : s[i + 2] == '\x84' ? 2 : 3);
                i += 3;
            } else {
                fail("unexpected byte " + std::to_string(static_cast<unsigned char>(s[i])));
            }
        }
    }
};

uint32_t rgb_of(const std::vector<unsigned char> &rgb, int index)
{
    return static_cast<uint32_t>(rgb[3 * index] << 16 | rgb[3 * index + 1] << 8 | rgb[3 * index + 2]);
}

class Encoder : public ::testing::Test {
  protected:
    std::vector<unsigned char> frame = std::vector<unsigned char>(FRAME_SIZE, 0);
    std::vector<unsigned char> rgb = std::vector<unsigned char>(768, 0);

    void SetUp() override
    {
        render_invalidate();
        for (int i = 0; i < 256; i++) {  // 256 different colours
            rgb[3 * i] = static_cast<unsigned char>(i);
            rgb[3 * i + 1] = static_cast<unsigned char>(255 - i);
            rgb[3 * i + 2] = static_cast<unsigned char>(i * 7);
        }
    }

    void fill(int (*pixel)(int x, int y))
    {
        for (int y = 0; y < SCREEN_HEIGHT; y++)
            for (int x = 0; x < SCREEN_WIDTH; x++)
                frame[y * SCREEN_WIDTH + x] = static_cast<unsigned char>(pixel(x, y));
    }

    std::string draw(int cols, int rows)
    {
        const char *bytes = nullptr;
        int n = render_frame(frame.data(), rgb.data(), cols, rows, &bytes);
        return std::string(bytes, static_cast<size_t>(n));
    }

    uint32_t pixel_colour(int x, int y) const { return rgb_of(rgb, frame[y * SCREEN_WIDTH + x]); }
};

int pattern(int x, int y)
{
    return (x * 7 + y * 13) & 255;
}

TEST_F(Encoder, UniformFirstFrameSendsItsColourOnce)
{
    const int sizes[][2] = {{320, 100}, {80, 24}, {400, 120}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        fill([](int, int) { return 9; });
        TerminalModel term(size[0], size[1]);
        term.play(draw(size[0], size[1]));
        EXPECT_EQ(term.error, "");
        EXPECT_EQ(term.colour_codes, 1);
        EXPECT_EQ(term.top_at(0, 0), rgb_of(rgb, 9));
        EXPECT_EQ(term.bottom_at(0, 0), rgb_of(rgb, 9));
    }
}

TEST_F(Encoder, UnchangedFrameSendsNothing)
{
    fill(pattern);
    EXPECT_NE(draw(320, 100), "");
    EXPECT_EQ(draw(320, 100), "");
    EXPECT_NE(draw(80, 24), "");
    EXPECT_EQ(draw(80, 24), "");
}

// 1:1 cell (x, y) shows pixels (x, 2y) and (x, 2y + 1), at the top left;
// the terminal beyond the picture is left alone.
TEST_F(Encoder, WholePictureOneToOne)
{
    const int sizes[][2] = {{320, 100}, {330, 110}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        render_invalidate();
        fill(pattern);
        TerminalModel term(size[0], size[1]);
        term.play(draw(size[0], size[1]));
        ASSERT_EQ(term.error, "");
        EXPECT_EQ(term.written.size(), 320u * 100u);
        for (int y = 0; y < 100; y++)
            for (int x = 0; x < 320; x++) {
                ASSERT_EQ(term.top_at(x, y), pixel_colour(x, 2 * y)) << x << "," << y;
                ASSERT_EQ(term.bottom_at(x, y), pixel_colour(x, 2 * y + 1)) << x << "," << y;
            }
    }
}

// A smaller terminal shows the whole picture, shrunk to the largest area of
// its shape, each shown pixel taken from the picture pixel under its centre.
TEST_F(Encoder, SmallTerminalShowsTheWholePictureScaled)
{
    struct Case {
        int cols, rows, w, h;  // terminal, then the picture in half-cell pixels
    } cases[] = {{80, 24, 76, 48}, {40, 100, 40, 25}, {320, 99, 316, 198}, {1, 1, 0, 0}, {0, 0, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
        // the red level tells the picture column (mod 256), green the row
        for (int i = 0; i < 256; i++) {
            rgb[3 * i] = rgb[3 * i + 1] = static_cast<unsigned char>(i);
            rgb[3 * i + 2] = 0;
        }
        for (int axis = 0; axis < 2; axis++) {
            render_invalidate();
            fill(axis == 0 ? +[](int x, int) { return x; } : +[](int, int y) { return y; });
            TerminalModel term(c.cols, c.rows);
            term.play(draw(c.cols, c.rows));
            ASSERT_EQ(term.error, "");
            EXPECT_EQ(term.written.size(), static_cast<size_t>(c.w * ((c.h + 1) / 2)));
            for (auto [cx, cy] : term.written) {
                ASSERT_LT(cx, c.w);
                ASSERT_LT(2 * cy, c.h);
                int sx = static_cast<int>(std::floor((cx + 0.5) * 320.0 / c.w));
                int sy_top = static_cast<int>(std::floor((2 * cy + 0.5) * 200.0 / c.h));
                int sy_bottom = static_cast<int>(std::floor((2 * cy + 1.5) * 200.0 / c.h));
                uint32_t want_top = axis == 0 ? rgb_of(rgb, sx & 255) : rgb_of(rgb, sy_top);
                uint32_t want_bottom = 2 * cy + 1 >= c.h ? 0  // below an odd-height picture: black
                                       : axis == 0       ? rgb_of(rgb, sx & 255)
                                                         : rgb_of(rgb, sy_bottom);
                ASSERT_EQ(term.top_at(cx, cy), want_top) << cx << "," << cy;
                ASSERT_EQ(term.bottom_at(cx, cy), want_bottom) << cx << "," << cy;
            }
        }
    }
}

// Changed pixels rewrite only their cells, with a move only where the cursor
// is not already (the model refuses needless moves and colours in force).
TEST_F(Encoder, ChangedPixelsRewriteOnlyTheirCells)
{
    struct Case {
        int cols, rows;
        std::vector<std::pair<int, int>> pixels;  // set to index 200
        std::set<std::pair<int, int>> cells;
    } cases[] = {
        {320, 100, {{5, 8}}, {{5, 4}}},                      // a top pixel
        {320, 100, {{5, 9}}, {{5, 4}}},                      // a bottom pixel
        {320, 100, {{5, 8}, {5, 9}}, {{5, 4}}},              // both: a full cell
        {320, 100, {{319, 10}, {0, 12}}, {{319, 5}, {0, 6}}},  // last column, then the next row
        {320, 100, {{6, 0}, {7, 0}, {8, 1}}, {{6, 0}, {7, 0}, {8, 0}}},  // a run: swapped halves
        {320, 100, {{6, 0}, {7, 0}, {7, 1}}, {{6, 0}, {7, 0}}},  // a full cell in the foreground
        {330, 110, {{319, 199}}, {{319, 99}}},               // the last cell, in a larger terminal
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.pixels[0].first) + "," + std::to_string(c.pixels[0].second));
        render_invalidate();
        fill([](int, int) { return 3; });
        TerminalModel term(c.cols, c.rows);
        term.play(draw(c.cols, c.rows));
        for (auto [x, y] : c.pixels)
            frame[y * SCREEN_WIDTH + x] = 200;
        term.play(draw(c.cols, c.rows));
        ASSERT_EQ(term.error, "");
        EXPECT_EQ(term.written, c.cells);
        for (auto [x, y] : c.cells) {
            EXPECT_EQ(term.top_at(x, y), pixel_colour(x, 2 * y));
            EXPECT_EQ(term.bottom_at(x, y), pixel_colour(x, 2 * y + 1));
        }
        // only one new colour came in, and the old one was in force
        EXPECT_LE(term.colour_codes, 1);
    }
}

TEST_F(Encoder, NewColourOfAnIndexRedrawsTheCellsShowingIt)
{
    fill([](int x, int y) { return x < 100 && y < 50 ? 7 : pattern(x, y) | 8; });  // odd index 7 only there
    TerminalModel term(320, 100);
    term.play(draw(320, 100));
    rgb[3 * 7 + 1] ^= 0x40;
    term.play(draw(320, 100));
    ASSERT_EQ(term.error, "");
    EXPECT_EQ(term.written.size(), 100u * 25u);
    for (auto [x, y] : term.written) {
        EXPECT_LT(x, 100);
        EXPECT_LT(y, 25);
        EXPECT_EQ(term.top_at(x, y), rgb_of(rgb, 7));
    }
}

TEST_F(Encoder, InvalidateOrResizeClearsAndRedrawsEverything)
{
    fill(pattern);
    draw(320, 100);
    for (int step = 0; step < 2; step++) {
        int cols = step == 0 ? 320 : 80;
        int rows = step == 0 ? 100 : 24;
        if (step == 0)
            render_invalidate();
        std::string out = draw(cols, rows);
        EXPECT_EQ(out.compare(0, 8, "\x1b[0m\x1b[2J"), 0);
        TerminalModel term(cols, rows);
        term.play(out);
        ASSERT_EQ(term.error, "");
        EXPECT_EQ(term.written.size(), step == 0 ? 32000u : 76u * 24u);
    }
}

// ---- keys ----

struct KeyCase {
    const char *bytes;
    int final;
    int used;
    uint16_t key;
};

TEST(DecodeKey, OneKeyPerSequence)
{
    const KeyCase cases[] = {
        {"\x1b[21~", 0, 5, KEY_F10},
        {"\x1b", 0, 0, 0},  // could still become a sequence
        {"\x1b", 1, 1, KEY_ESC},
        {"\x1b\x1b[A", 0, 1, KEY_ESC},  // Esc twice
        {"\x1b[A", 0, 3, KEY_UP},
        {"\x1b[B", 0, 3, KEY_DOWN},
        {"\x1b[C", 0, 3, KEY_RIGHT},
        {"\x1b[D", 0, 3, KEY_LEFT},
        {"\x1bOA", 0, 3, KEY_UP},
        {"\x1b[H", 0, 3, KEY_HOME},
        {"\x1b[F", 0, 3, KEY_END},
        {"\x1b[1~", 0, 4, KEY_HOME},
        {"\x1b[4~", 0, 4, KEY_END},
        {"\x1b[5~", 0, 4, KEY_PAGE_UP},
        {"\x1b[6~", 0, 4, KEY_PAGE_DOWN},
        {"\x1b[2~", 0, 4, KEY_INSERT},
        {"\x1b[3~", 0, 4, KEY_DELETE},
        {"\x1bOP", 0, 3, KEY_F1},
        {"\x1b[11~", 0, 5, KEY_F1},
        {"\x1b[[A", 0, 4, KEY_F1},
        {"\x1b[15~", 0, 5, 0x3F00},  // F5
        {"\x1b[17~", 0, 5, 0x4000},  // F6
        {"\x1b[23~", 0, 5, KEY_F11},
        {"\x1b[24~", 0, 5, KEY_F12},
        {"\x1b[1;5A", 0, 6, KEY_OTHER},  // Ctrl+Up
        {"\x1b[21;2~", 0, 7, KEY_OTHER},  // Shift+F10 is not F10
        {"\x1b[99~", 0, 5, KEY_OTHER},
        {"\x1b[?1;2c", 0, 7, KEY_OTHER},
        {"\x1bOM", 0, 3, KEY_ENTER},
        {"\x1bx", 0, 2, 0x2D00},  // Alt+X
        {"a", 0, 1, 0x1E61},
        {"A", 0, 1, 0x1E41},
        {"\r", 0, 1, KEY_ENTER},
        {"\x7f", 0, 1, KEY_BACKSPACE},
        {" ", 0, 1, KEY_SPACE},
        {"\xc3\xa9", 0, 2, KEY_OTHER},
        {"\xe2\x82\xac", 0, 3, KEY_OTHER},
        {"\x1b\xc3\xa9", 0, 3, KEY_OTHER},  // Alt with a UTF-8 character
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)) + (c.final ? " final" : ""));
        uint16_t key = 0;
        int count = static_cast<int>(strlen(c.bytes));
        EXPECT_EQ(decode_key(reinterpret_cast<const unsigned char *>(c.bytes), count, c.final, &key),
                  c.used);
        if (c.used > 0) {
            EXPECT_EQ(key, c.key);
        }
    }
}

// Broken and unfinished input still gives one key of what is there, once
// nothing more is coming, and never runs into the next key.
TEST(DecodeKey, UnfinishedOrBrokenInput)
{
    const std::string overlong = "\x1b[" + std::string(40, '1') + "~";
    const KeyCase cases[] = {
        {"\x1b[", 0, 0, 0},
        {"\x1b[2", 0, 0, 0},
        {"\x1bO", 0, 0, 0},
        {"\xe2\x82", 0, 0, 0},
        {"\x1b[", 1, 2, 0x1A00},  // Alt+[
        {"\x1bO", 1, 2, 0x1800},  // Alt+O
        {"\x1b[21", 1, 4, KEY_OTHER},
        {"\xe2\x82", 1, 2, KEY_OTHER},
        {"\x1b[2\x03", 0, 3, KEY_OTHER},  // cut short: the Ctrl+C byte is a key of its own
        {"\xc3" "A", 0, 1, KEY_OTHER},
        {"\x80", 0, 1, KEY_OTHER},
        {"\xff", 0, 1, KEY_OTHER},
        {overlong.c_str(), 0, KEY_SEQUENCE_MAX, KEY_OTHER},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)) + (c.final ? " final" : ""));
        uint16_t key = 0;
        int count = static_cast<int>(strlen(c.bytes));
        EXPECT_EQ(decode_key(reinterpret_cast<const unsigned char *>(c.bytes), count, c.final, &key),
                  c.used);
        if (c.used > 0) {
            EXPECT_EQ(key, c.key);
        }
    }
}

// Decodes `input` as the backend does: keys one at a time, the rest kept,
// bytes arriving in the chunks given, a timeout when the input has paused.
std::vector<uint16_t> keys_of(const std::vector<std::string> &chunks)
{
    std::vector<uint16_t> keys;
    std::vector<unsigned char> pending;
    for (size_t chunk = 0; chunk <= chunks.size(); chunk++) {
        bool paused = chunk == chunks.size();
        if (!paused)
            pending.insert(pending.end(), chunks[chunk].begin(), chunks[chunk].end());
        for (;;) {
            uint16_t key = 0;
            int used = decode_key(pending.data(), static_cast<int>(pending.size()), paused, &key);
            if (used == 0)
                break;
            keys.push_back(key);
            pending.erase(pending.begin(), pending.begin() + used);
        }
    }
    return keys;
}

TEST(DecodeKey, KeysAcrossAndWithinReads)
{
    EXPECT_EQ(keys_of({"\x1b[2", "1~"}), (std::vector<uint16_t>{KEY_F10}));
    EXPECT_EQ(keys_of({"\x1b", "[A"}), (std::vector<uint16_t>{KEY_UP}));
    EXPECT_EQ(keys_of({"q\x1b[A\x1bOP\rx\x1b"}),
              (std::vector<uint16_t>{0x1071, KEY_UP, KEY_F1, KEY_ENTER, 0x2D78, KEY_ESC}));
    EXPECT_EQ(keys_of({"\xe2\x82", "\xac" "a"}), (std::vector<uint16_t>{KEY_OTHER, 0x1E61}));
}

// Whatever arrives, a key takes at least one and at most the bytes there,
// and paused input is always decided; ASan watches the reads.
TEST(DecodeKey, AnyBytesGiveKeysWithinTheBuffer)
{
    std::mt19937 random(12345);
    const unsigned char alphabet[] = {0x1B, '[', 'O', '2', '1', ';', '~', 'A', 'a', 0xE2, 0x82, 0x80, 0x03, 0xFF};
    for (int round = 0; round < 20000; round++) {
        unsigned char bytes[40];
        int count = static_cast<int>(random() % sizeof bytes) + 1;
        for (int i = 0; i < count; i++)
            bytes[i] = random() % 3 == 0 ? static_cast<unsigned char>(random())
                                         : alphabet[random() % sizeof alphabet];
        // a copy of exactly `count` bytes, so that ASan sees any read past them
        std::vector<unsigned char> exact(bytes, bytes + count);
        for (int final = 0; final < 2; final++) {
            uint16_t key = 0;
            int used = decode_key(exact.data(), count, final, &key);
            ASSERT_LE(used, count);
            ASSERT_GE(used, final);
            if (used > 0) {
                ASSERT_NE(key, 0);
            }
        }
    }
}

}  // namespace
