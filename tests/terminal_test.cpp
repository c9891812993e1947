// The terminal backend's pure half. The encoder's bytes are played on a tiny
// terminal model that knows only what the encoder may send (synchronized
// output around each frame, cursor moves, colours in 24 bits, 256 and 16,
// the clear, the four block glyphs and the status line's characters) and
// refuses everything else, including a colour code already in force and a
// needless move. Its clear keeps the default colours, as some terminals'
// does, and its 16 colours behave as the Linux console's: a bright
// foreground is a bold one, and stays bright until intensity is reset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "backend.h"
#include "half_block_minimum.h"
#include "status_text.h"
#include "terminal_colours.h"
#include "terminal_picture.h"
#include "vt_keys.h"

namespace {

using namespace terminal_colours;

const uint32_t DEFAULT_COLOUR = 0xFF000000u;  // the terminal's own, not a 24-bit one

struct TerminalModel {
    int cols, rows;
    std::vector<uint32_t> top, bottom;
    std::vector<char> text;  // the character a cell shows, 0 for a block glyph
    uint32_t fg = DEFAULT_COLOUR, bg = DEFAULT_COLOUR;
    int fg_index = 7, bold = 0;  // the 16-colour foreground, as the console keeps it
    int x = -1, y = -1;          // -1: not known (start, or waiting to wrap)
    int colour_codes = 0;
    std::set<std::pair<int, int>> written;  // cells drawn by the last play()
    std::string error;

    TerminalModel(int c, int r)
        : cols(c), rows(r), top(c * r, 0x123456), bottom(c * r, 0x123456), text(c * r, 0)
    {
    }

    uint32_t top_at(int cx, int cy) const { return top[cy * cols + cx]; }
    uint32_t bottom_at(int cx, int cy) const { return bottom[cy * cols + cx]; }
    char text_at(int cx, int cy) const { return text[cy * cols + cx]; }

    void fail(const std::string &what)
    {
        if (error.empty())
            error = what;
    }

    void set(uint32_t &slot, uint32_t colour)
    {
        if (colour == slot)
            fail("colour code already in force");
        slot = colour;
        colour_codes++;
    }

    void sgr(const std::vector<int> &p)
    {
        for (size_t i = 0; i < p.size(); i++) {
            int n = p[i];
            if (n == 0) {
                fg = bg = DEFAULT_COLOUR;
                fg_index = 7;
                bold = 0;
            } else if ((n == 38 || n == 48) && i + 4 < p.size() && p[i + 1] == 2) {
                set(n == 38 ? fg : bg, pack(p[i + 2], p[i + 3], p[i + 4]));
                i += 4;
            } else if ((n == 38 || n == 48) && i + 2 < p.size() && p[i + 1] == 5 && p[i + 2] >= 16 &&
                       p[i + 2] <= 255) {
                set(n == 38 ? fg : bg, xterm_rgb(p[i + 2]));
                i += 2;
            } else if (n == 22) {
                // only ever before a normal foreground, which it makes normal on the console
                if (!bold || i + 1 >= p.size() || p[i + 1] < 30 || p[i + 1] > 37)
                    fail("intensity reset without need");
                bold = 0;
            } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
                fg_index = n % 10;
                bold |= n >= 90;
                set(fg, console_rgb(fg_index + 8 * bold));
            } else if (n >= 40 && n <= 47) {
                set(bg, console_rgb(n - 40));
            } else {
                fail("unexpected SGR " + std::to_string(n));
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
            for (int i = 0; i < cols * rows; i++) {
                top[i] = bottom[i] = DEFAULT_COLOUR;
                text[i] = 0;
            }
        } else {
            fail(std::string("unexpected sequence ending in ") + final);
        }
    }

    void glyph(int kind, char c = 0)  // 0 ' ', 1 upper half, 2 lower half, 3 full block, 4 text
    {
        if (x < 0 || y < 0 || x >= cols || y >= rows) {
            fail("glyph written where the cursor is not known");
            return;
        }
        int i = y * cols + x;
        top[i] = kind == 0 || kind == 2 ? bg : fg;
        bottom[i] = kind == 0 || kind == 1 ? bg : fg;
        if (kind == 4)
            bottom[i] = bg;  // a character: its colour on the background
        text[i] = c;
        written.insert({x, y});
        x = x + 1 < cols ? x + 1 : -1;  // at the last column the cursor waits to wrap
    }

    void play(const std::string &whole)
    {
        written.clear();
        colour_codes = 0;
        if (whole.empty())
            return;
        // every frame is synchronized output, and nothing else is
        const std::string begin = "\x1b[?2026h", end = "\x1b[?2026l";
        if (whole.compare(0, begin.size(), begin) != 0 || whole.size() < begin.size() + end.size() ||
            whole.compare(whole.size() - end.size(), end.size(), end) != 0) {
            fail("frame not wrapped in synchronized output");
            return;
        }
        std::string s = whole.substr(begin.size(), whole.size() - begin.size() - end.size());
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
            } else if (strchr("0123456789ABCDEF,-", s[i]) != nullptr) {
                glyph(4, s[i]);
                i++;
            } else {
                fail("unexpected byte " + std::to_string(static_cast<unsigned char>(s[i])));
            }
        }
    }
};

uint32_t rgb_of(const std::vector<unsigned char> &rgb, int index)
{
    return pack(rgb[3 * index], rgb[3 * index + 1], rgb[3 * index + 2]);
}

void set_mode(PictureMode mode)
{
    RenderSetup setup = {mode, 0, 0, 0, 0};
    render_setup(&setup);
}

class Encoder : public ::testing::Test {
  protected:
    std::vector<unsigned char> frame = std::vector<unsigned char>(FRAME_SIZE, 0);
    std::vector<unsigned char> rgb = std::vector<unsigned char>(768, 0);

    void SetUp() override
    {
        set_mode(PICTURE_24BIT);
        for (int i = 0; i < 256; i++) {  // 256 different colours
            rgb[3 * i] = static_cast<unsigned char>(i);
            rgb[3 * i + 1] = static_cast<unsigned char>(255 - i);
            rgb[3 * i + 2] = static_cast<unsigned char>(i * 7);
        }
    }

    void TearDown() override { set_mode(PICTURE_24BIT); }

    void fill(int (*pixel)(int x, int y))
    {
        for (int y = 0; y < SCREEN_HEIGHT; y++)
            for (int x = 0; x < SCREEN_WIDTH; x++)
                frame[y * SCREEN_WIDTH + x] = static_cast<unsigned char>(pixel(x, y));
    }

    // The status line as the viewer draws it: the glyphs' set pixels only.
    void draw_text(const std::string &text, int colour)
    {
        for (size_t i = 0; i < text.size(); i++)
            for (int r = 0; r < 8; r++)
                for (int b = 0; b < 8; b++)
                    if (font_8x8[8 * static_cast<unsigned char>(text[i]) + r] & (0x80 >> b)) {
                        int x = static_cast<int>(8 * i) + b;
                        frame[(r + x / 320) * SCREEN_WIDTH + x % 320] = static_cast<unsigned char>(colour);
                    }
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

// Every cell beyond the picture's cols x rows at the top left is black.
void expect_black_outside(const TerminalModel &term, int cols, int rows)
{
    for (int y = 0; y < term.rows; y++)
        for (int x = 0; x < term.cols; x++)
            if (x >= cols || y >= rows) {
                ASSERT_EQ(term.top_at(x, y), 0u) << x << "," << y;
                ASSERT_EQ(term.bottom_at(x, y), 0u) << x << "," << y;
            }
}

TEST_F(Encoder, UniformFirstFrameSendsTheBlackAndItsColourOnce)
{
    const int sizes[][2] = {{320, 100}, {80, 24}, {400, 120}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        fill([](int, int) { return 9; });
        TerminalModel term(size[0], size[1]);
        term.play(draw(size[0], size[1]));
        EXPECT_EQ(term.error, "");
        EXPECT_EQ(term.colour_codes, 2);
        EXPECT_EQ(term.top_at(0, 0), rgb_of(rgb, 9));
        EXPECT_EQ(term.bottom_at(0, 0), rgb_of(rgb, 9));
    }
}

TEST_F(Encoder, UnchangedFrameSendsNothing)
{
    for (PictureMode mode : {PICTURE_24BIT, PICTURE_256, PICTURE_16}) {
        set_mode(mode);
        fill(pattern);
        EXPECT_NE(draw(320, 100), "");
        EXPECT_EQ(draw(320, 100), "");
        EXPECT_NE(draw(80, 24), "");
        EXPECT_EQ(draw(80, 24), "");
    }
}

// 1:1 cell (x, y) shows pixels (x, 2y) and (x, 2y + 1), at the top left;
// every cell beyond the picture is black.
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
        EXPECT_EQ(term.written.size(), static_cast<size_t>(size[0] * size[1]));
        for (int y = 0; y < 100; y++)
            for (int x = 0; x < 320; x++) {
                ASSERT_EQ(term.top_at(x, y), pixel_colour(x, 2 * y)) << x << "," << y;
                ASSERT_EQ(term.bottom_at(x, y), pixel_colour(x, 2 * y + 1)) << x << "," << y;
            }
        expect_black_outside(term, 320, 100);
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
            EXPECT_EQ(term.written.size(), static_cast<size_t>(c.cols * c.rows));
            EXPECT_EQ(render_picture_size(c.cols, c.rows).w, c.w);
            EXPECT_EQ(render_picture_size(c.cols, c.rows).h, c.h);
            for (int cy = 0; 2 * cy < c.h; cy++)
                for (int cx = 0; cx < c.w; cx++) {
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
            expect_black_outside(term, c.w, (c.h + 1) / 2);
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
        const std::string clear = "\x1b[?2026h\x1b[0m\x1b[48;2;0;0;0m\x1b[2J";
        EXPECT_EQ(out.compare(0, clear.size(), clear), 0);
        TerminalModel term(cols, rows);
        term.play(out);
        ASSERT_EQ(term.error, "");
        EXPECT_EQ(term.written.size(), static_cast<size_t>(cols * rows));
    }
}

// 256 and 16 colours: each cell looks as the nearest entries say, the 16
// colours with the brighter pixel in front; frame after frame, as colours
// come and go (the model's console keeps a bright foreground bright).
TEST_F(Encoder, FewerColoursShowTheNearestEntries)
{
    std::mt19937 random(15);
    for (PictureMode mode : {PICTURE_24BIT, PICTURE_256, PICTURE_16}) {
        SCOPED_TRACE(mode == PICTURE_256 ? "256" : mode == PICTURE_16 ? "16" : "24-bit");
        set_mode(mode);
        for (int i = 0; i < 768; i++)
            rgb[i] = static_cast<unsigned char>(random());
        TerminalModel term(320, 100);
        for (int round = 0; round < 4; round++) {
            for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; i++)  // runs, so that cells repeat
                frame[i] = static_cast<unsigned char>(i % 7 == 0 || round == 0 ? random() : frame[i]);
            if (round == 3)
                rgb[3 * frame[0]] ^= 0x80;  // a DAC change
            term.play(draw(320, 100));
            ASSERT_EQ(term.error, "");
            for (int y = 0; y < 100; y++)
                for (int x = 0; x < 320; x++) {
                    auto want = expected_cell(mode, pixel_colour(x, 2 * y), pixel_colour(x, 2 * y + 1));
                    ASSERT_EQ(term.top_at(x, y), want.first) << x << "," << y << " round " << round;
                    ASSERT_EQ(term.bottom_at(x, y), want.second) << x << "," << y << " round " << round;
                }
        }
    }
}

// ---- how few bytes ----

void paint_cell(unsigned char *frame, int x, int y, int top, int bottom)
{
    frame[2 * y * SCREEN_WIDTH + x] = static_cast<unsigned char>(top);
    frame[(2 * y + 1) * SCREEN_WIDTH + x] = static_cast<unsigned char>(bottom);
}

// Black, with a red over green cell and then a black over grey one: which
// of the second's colours is in front decides how the black after it goes.
void dark_picture(unsigned char *frame, int step)
{
    memset(frame, 0, SCREEN_WIDTH * SCREEN_HEIGHT);
    paint_cell(frame, 0, 0, 1, 2);
    paint_cell(frame, 1, 0, 0, 3);
    if (step == 1) {  // then a row of red after a red over green cell
        paint_cell(frame, 0, 50, 1, 2);
        for (int x = 1; x < 320; x++)
            paint_cell(frame, x, 50, 1, 1);
    }
}

// Red, but the first cell red over green.
void red_after_two_colours(unsigned char *frame, int)
{
    memset(frame, 1, SCREEN_WIDTH * SCREEN_HEIGHT);
    paint_cell(frame, 0, 0, 1, 2);
}

// The same on 80 x 24 cells, where the first cell's lower half comes from
// picture row 6.
void red_after_two_colours_scaled(unsigned char *frame, int)
{
    memset(frame, 1, SCREEN_WIDTH * SCREEN_HEIGHT);
    for (int y = 4; y < 8; y++)
        memset(frame + y * SCREEN_WIDTH, 2, 4);
}

// Grey, with three black cells after the two cells of dark_picture: too
// few to be worth the black behind.
void short_black_run(unsigned char *frame, int)
{
    memset(frame, 3, SCREEN_WIDTH * SCREEN_HEIGHT);
    paint_cell(frame, 0, 0, 1, 2);
    paint_cell(frame, 1, 0, 0, 3);
    for (int x = 2; x < 5; x++)
        paint_cell(frame, x, 0, 0, 0);
}

// Pictures where a glyph chosen for each cell alone costs bytes: the
// encoder that chose so sent the bytes kept here (its last frame). Choosing
// with the cells ahead never sends more, fewer where the case says, and as
// few as the vocabulary allows; the picture stays the same.
TEST_F(Encoder, GlyphsChosenAheadSendFewerBytes)
{
    struct Case {
        const char *what;
        PictureMode mode;
        int cols, rows;
        void (*paint)(unsigned char *frame, int step);
        int steps;
        size_t before;  // bytes of the encoder that chose cell by cell
        bool fewer;
    } cases[] = {
        {"dark, 24-bit", PICTURE_24BIT, 320, 100, dark_picture, 1, 96787, true},
        {"dark, 256", PICTURE_256, 320, 100, dark_picture, 1, 96764, true},
        {"dark, 16", PICTURE_16, 320, 100, dark_picture, 1, 96737, true},
        {"dark, then a change, 24-bit", PICTURE_24BIT, 320, 100, dark_picture, 2, 1011, true},
        {"dark, then a change, 16", PICTURE_16, 320, 100, dark_picture, 2, 991, true},
        {"red after two, 24-bit", PICTURE_24BIT, 320, 100, red_after_two_colours, 1, 96757, true},
        {"red after two, 16", PICTURE_16, 320, 100, red_after_two_colours, 1, 96729, true},
        {"red after two, scaled", PICTURE_24BIT, 80, 24, red_after_two_colours_scaled, 1, 5975, true},
        {"a short black run", PICTURE_24BIT, 320, 100, short_black_run, 1, 32797, false},
    };
    const unsigned char colours[4][3] = {{0, 0, 0}, {170, 0, 0}, {0, 170, 0}, {170, 170, 170}};
    memcpy(rgb.data(), colours, sizeof colours);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set_mode(c.mode);
        TerminalModel term(c.cols, c.rows);
        ColoursInForce in = {COLOUR_NOT_KNOWN, COLOUR_NOT_KNOWN};
        std::string out;
        TracedFrame traced;
        for (int step = 0; step < c.steps; step++) {
            c.paint(frame.data(), step);
            out = draw(c.cols, c.rows);
            term.play(out);
            ASSERT_EQ(term.error, "");
            trace_frame(c.mode, out.data(), static_cast<int>(out.size()), &in, &traced);
            ASSERT_EQ(traced.error, "");
        }
        if (c.cols == 320)
            for (int y = 0; y < 100; y++)
                for (int x = 0; x < 320; x++) {
                    auto want = expected_cell(c.mode, pixel_colour(x, 2 * y), pixel_colour(x, 2 * y + 1));
                    ASSERT_EQ(term.top_at(x, y), want.first) << x << "," << y;
                    ASSERT_EQ(term.bottom_at(x, y), want.second) << x << "," << y;
                }
        if (c.fewer) {
            EXPECT_LT(out.size(), c.before);
        } else {
            EXPECT_LE(out.size(), c.before);
        }
        std::vector<unsigned char> ways;
        EXPECT_EQ(traced.cell_bytes, fewest_cell_bytes(c.mode, traced, &ways));
    }
}

// Pictures of runs of a few colours, changed whole or in a band, and once
// as a new picture, at every depth: the encoder sends at most 1.05 times
// the fewest bytes the vocabulary allows for the same cells in the same
// order, from the colours it left in force (bench/half_block_minimum.h).
// Those fewest bytes, written out, are a frame the terminal model takes and
// that shows the same picture.
TEST_F(Encoder, SendsNearTheFewestBytes)
{
    std::mt19937 random(13);
    const int sizes[][2] = {{80, 24}, {37, 11}, {320, 100}};
    for (PictureMode mode : {PICTURE_24BIT, PICTURE_256, PICTURE_16})
        for (const auto &size : sizes) {
            SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]));
            set_mode(mode);
            for (int i = 0; i < 3 * 8; i++)
                rgb[i] = static_cast<unsigned char>(random());
            TerminalModel term(size[0], size[1]);
            ColoursInForce in = {COLOUR_NOT_KNOWN, COLOUR_NOT_KNOWN};
            for (int round = 0; round < 6; round++) {
                int colours = 2 + round % 3 * 3;  // 2, 5 or 8
                int band = round % 2 == 0 ? 0 : 40 * SCREEN_WIDTH;  // odd rounds change a band
                for (int i = band; i < SCREEN_WIDTH * SCREEN_HEIGHT - band; i++) {
                    int above = i >= SCREEN_WIDTH ? frame[i - SCREEN_WIDTH] : 0;
                    int r = static_cast<int>(random() % 16);
                    if (r >= 2)  // mostly the pixel before or above, as pictures are
                        frame[i] = static_cast<unsigned char>(r < 9 && i > 0 ? frame[i - 1] : above);
                    else
                        frame[i] = static_cast<unsigned char>(random() % static_cast<unsigned>(colours));
                }
                if (round == 4)
                    render_invalidate();
                TerminalModel before = term;
                std::string out = draw(size[0], size[1]);
                term.play(out);
                ASSERT_EQ(term.error, "");
                TracedFrame traced;
                trace_frame(mode, out.data(), static_cast<int>(out.size()), &in, &traced);
                ASSERT_EQ(traced.error, "");
                std::vector<unsigned char> ways;
                long fewest = fewest_cell_bytes(mode, traced, &ways);
                std::string least = rewrite_frame(mode, out.data(), static_cast<int>(out.size()), traced, ways);
                EXPECT_EQ(least.size(), out.size() - static_cast<size_t>(traced.cell_bytes - fewest));
                EXPECT_LE(static_cast<double>(out.size()), 1.05 * static_cast<double>(least.size()))
                    << "round " << round;
                before.play(least);
                ASSERT_EQ(before.error, "") << "round " << round;
                EXPECT_EQ(before.top, term.top);
                EXPECT_EQ(before.bottom, term.bottom);
                EXPECT_EQ(before.text, term.text);
            }
        }
}

TEST(ColourMapping, NearestEntries)
{
    struct Case {
        PictureMode mode;
        unsigned char top[3], bottom[3];
        uint32_t want_top, want_bottom;
    } cases[] = {
        {PICTURE_256, {0, 0, 0x92}, {0, 0, 0x92}, 0x000087, 0x000087},     // not #0000ff
        {PICTURE_256, {128, 128, 128}, {255, 255, 255}, 0x808080, 0xffffff},  // a grey, the cube's corner
        {PICTURE_256, {0, 0, 0}, {1, 2, 3}, 0x000000, 0x000000},  // black is 16, not the theme's 0
        {PICTURE_256, {95, 135, 175}, {100, 100, 100}, 0x5f87af, 0x626262},
        // 16 colours: the brighter one in front, from 16; the other behind, from 8
        {PICTURE_16, {255, 255, 80}, {0, 0, 160}, 0xffff55, 0x0000aa},
        {PICTURE_16, {0, 0, 160}, {255, 255, 80}, 0x0000aa, 0xffff55},
        {PICTURE_16, {60, 60, 60}, {255, 255, 255}, 0x000000, 0xffffff},  // dark grey behind: black
        {PICTURE_16, {90, 90, 90}, {90, 90, 90}, 0x555555, 0x555555},    // alone: in front
        {PICTURE_16, {180, 0, 0}, {0, 180, 0}, 0xaa0000, 0x00aa00},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.want_top) + " " + std::to_string(c.want_bottom));
        set_mode(c.mode);
        std::vector<unsigned char> frame(FRAME_SIZE, 0), rgb(768, 0);
        memcpy(&rgb[3], c.top, 3);
        memcpy(&rgb[6], c.bottom, 3);
        for (int x = 0; x < SCREEN_WIDTH; x++)
            for (int y = 0; y < SCREEN_HEIGHT; y++)
                frame[y * SCREEN_WIDTH + x] = static_cast<unsigned char>(1 + y % 2);
        const char *bytes;
        int n = render_frame(frame.data(), rgb.data(), 320, 100, &bytes);
        TerminalModel term(320, 100);
        term.play(std::string(bytes, static_cast<size_t>(n)));
        ASSERT_EQ(term.error, "");
        EXPECT_EQ(term.top_at(7, 7), c.want_top);
        EXPECT_EQ(term.bottom_at(7, 7), c.want_bottom);
    }
    set_mode(PICTURE_24BIT);
}

// ---- the status line as text ----

TEST(StatusText, ReadsBackWhatTheViewerDraws)
{
    struct Case {
        const char *drawn;  // at (0, 0) in colour 15, nullptr: nothing
        int under;  // beneath: 0 a fill of colour 2, 1 many colours, 2 the fill with cell 1 in colour 15
        const char *read;   // nullptr: no status line
    } cases[] = {
        {"0 0, 64 64, 10 20", 0, "0 0, 64 64, 10 20"},
        {"12 -3, 320 200, FFFF 0 1234567", 1, "12 -3, 320 200, FFFF 0 1234567"},
        {"-32768 5, 1 1, ABCDEF 0", 0, "-32768 5, 1 1, ABCDEF 0"},
        {"1 2, 3 4, 5 6", 2, "1 2, 3 4, 5 6"},  // a blank over the text's colour is still a blank
        {nullptr, 1, nullptr},                            // -g
        {nullptr, 0, nullptr},                            // one colour: every glyph, so none
        {"12 34", 0, nullptr},                            // not the status line's form
        {"1 2, 3 4, 5 6 7 8", 0, nullptr},
        {"32767 32767, 320 200, FFFF FFFF 2147483647", 0, nullptr},  // runs on into the next row
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.drawn ? c.drawn : "(none)");
        std::vector<unsigned char> frame(FRAME_SIZE, 2);
        if (c.under == 1)
            for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; i++)
                frame[i] = static_cast<unsigned char>(16 + (i * 7 + i / 320 * 3) % 200);
        if (c.under == 2)
            for (int y = 0; y < 8; y++)
                for (int x = 8; x < 16; x++)
                    frame[y * SCREEN_WIDTH + x] = 15;
        if (c.drawn != nullptr)
            for (size_t i = 0; c.drawn[i]; i++)
                for (int r = 0; r < 8; r++)
                    for (int b = 0; b < 8; b++)
                        if (font_8x8[8 * static_cast<unsigned char>(c.drawn[i]) + r] & (0x80 >> b)) {
                            int x = static_cast<int>(8 * i) + b;
                            frame[(r + x / 320) * SCREEN_WIDTH + x % 320] = 15;
                        }
        StatusText status;
        int found = read_status_text(frame.data(), &status);
        EXPECT_EQ(found, c.read != nullptr);
        if (found && c.read != nullptr) {
            EXPECT_STREQ(status.text, c.read);
            EXPECT_EQ(status.colour, 15);
            if (c.under != 1) {
                EXPECT_EQ(status.background, 2);
            }
        }
    }
}

// Scaled down, the cells over the status line show it as text in its own
// colours; at 1:1 the picture's own is readable and stays.
TEST_F(Encoder, ScaledPictureWritesTheStatusLineAsText)
{
    const std::string text = "7 263, 64 64, 10 20";
    for (PictureMode mode : {PICTURE_24BIT, PICTURE_16}) {
        set_mode(mode);
        const int sizes[][3] = {{80, 24, 1}, {200, 60, 3}, {320, 100, 0}};  // overlay rows
        for (const auto &size : sizes) {
            SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
            fill(pattern);
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8 * static_cast<int>(text.size()); x++)
                    frame[y * SCREEN_WIDTH + x] = 1;  // the darkest, cleared before the text
            draw_text(text, 250);
            render_invalidate();
            TerminalModel term(size[0], size[1]);
            term.play(draw(size[0], size[1]));
            ASSERT_EQ(term.error, "");
            std::string shown;
            for (int x = 0; x < static_cast<int>(text.size()); x++)
                shown += term.text_at(x, 0) ? term.text_at(x, 0) : ' ';
            if (size[2] == 0) {
                EXPECT_EQ(shown, std::string(text.size(), ' '));
                continue;
            }
            EXPECT_EQ(shown, text);
            auto colours = std::make_pair(front(mode, rgb_of(rgb, 250)), back(mode, rgb_of(rgb, 1)));
            EXPECT_EQ(term.top_at(0, 0), colours.first);
            EXPECT_EQ(term.bottom_at(0, 0), colours.second);
            // the rest of the status line's area in its background, the picture after it
            int w = render_picture_size(size[0], size[1]).w;
            int covered = 0;  // the cells whose centre lies over the status line
            while ((2 * covered + 1) * 320 / (2 * w) < 8 * static_cast<int>(text.size()))
                covered++;
            for (int y = 0; y < size[2]; y++)
                for (int x = y == 0 ? static_cast<int>(text.size()) : 0; x < covered; x++) {
                    ASSERT_EQ(term.text_at(x, y), 0);
                    ASSERT_EQ(term.top_at(x, y), colours.second) << x << "," << y;
                    ASSERT_EQ(term.bottom_at(x, y), colours.second) << x << "," << y;
                }
            EXPECT_NE(term.top_at(covered, size[2]), colours.second);
            // a new status line replaces the text, and only its changed cells
            draw_text("8", 250);  // "7" becomes a blot
            fill(pattern);
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8 * static_cast<int>(text.size()); x++)
                    frame[y * SCREEN_WIDTH + x] = 1;
            draw_text("8" + text.substr(1), 250);
            term.play(draw(size[0], size[1]));
            ASSERT_EQ(term.error, "");
            EXPECT_EQ(term.text_at(0, 0), '8');
            EXPECT_EQ(term.written, (std::set<std::pair<int, int>>{{0, 0}}));
        }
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
        {"\x13", 0, 1, KEY_F10},  // Ctrl+S: F10 where the terminal takes F10 for itself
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
