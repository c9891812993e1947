// Screen set-up and drawing routines: colour choice, DAC, fills and text.
#include <gtest/gtest.h>

#include "backend.h"
#include "screen.h"
#include "viewer.h"
#include "viewer_session.h"

// Checks the font table, and the set-up and drawing routines by what they leave in the global
// frame_buffer, the DAC levels and the two chosen colours, with the memory backend standing in for
// a display. A test that needs a screen resets the viewer, fills the palette where it matters,
// installs the backend and only then calls setup_screen. fill_rect and draw_text write into the
// buffer, which is indexed as y * 320 + x. The backend is removed at the end, as this state is
// shared by the whole process.
extern const unsigned char font_8x8[2048];

namespace {

// A failed ASSERT_EQ in here returns from this helper only; the calling test carries on.
void fresh_screen()
{
    reset_viewer();
    memory_screen_install(nullptr, 0, nullptr, nullptr);
    ASSERT_EQ(setup_screen("test"), 0);
}

// Copies all FRAME_SIZE bytes, so a comparison also catches stray writes below the 64000 visible
// pixels.
Bytes window()
{
    return Bytes(frame_buffer, frame_buffer + FRAME_SIZE);
}

TEST(SetupScreen, ChoosesDarkestAndBrightest)
{
    struct Case {
        const char *what;
        void (*fill)(unsigned char *p);
        int darkest, brightest;
    } cases[] = {
        {"all equal", [](unsigned char *p) { memset(p, 30, 768); }, 0, 0},
        {"all black", [](unsigned char *p) { memset(p, 0, 768); }, 0, 0},
        {"ties go to the lower index",
         [](unsigned char *p) {
             memset(p, 30, 768);
             memset(p + 30, 2, 3), memset(p + 60, 2, 3);    // 10 and 20 darkest
             memset(p + 90, 50, 3), memset(p + 120, 50, 3); // 30 and 40 brightest
         },
         10, 30},
        {"every sum 16384 or more leaves darkest at 0",
         [](unsigned char *p) {
             memset(p, 70, 768);
             // Entry 100 is darker than all the others, yet 0 is expected; entry 200 shows that
             // the search for the brightest has no such limit.
             memset(p + 300, 65, 3);
             memset(p + 600, 90, 3);
         },
         0, 200},
        {"green weighs most",
         [](unsigned char *p) {
             memset(p, 0, 768);
             // Green alone has to outweigh red and blue together at the same level, so entry 5
             // must beat entry 6.
             p[3 * 5 + 1] = 63;                    // (0, 63, 0)
             p[3 * 6] = 63, p[3 * 6 + 2] = 63;     // (63, 0, 63)
         },
         0, 5},
    };
    for (const Case &c : cases) {
        reset_viewer();
        // This has to come before setup_screen, which picks both colours from the palette.
        c.fill(palette);
        memory_screen_install(nullptr, 0, nullptr, nullptr);
        ASSERT_EQ(setup_screen("test"), 0);
        EXPECT_EQ(darkest_colour, c.darkest) << c.what;
        EXPECT_EQ(brightest_colour, c.brightest) << c.what;
        memory_screen_remove();
    }
}

TEST(SetupScreen, LoadsTheDacAndClearsToIndexZero)
{
    reset_viewer();
    // Storing i * 7 in a byte keeps its low 6 bits, so the check below can use the full product: i
    // = 100 gives 700, stored as 188, and both end as 60.
    for (int i = 0; i < 768; i++)
        palette[i] = static_cast<unsigned char>(i * 7);  // levels above 63 included
    // Without this fill, a buffer that was already zero would hide a missing clear.
    memset(frame_buffer, 0xEE, FRAME_SIZE);
    memory_screen_install(nullptr, 0, nullptr, nullptr);
    ASSERT_EQ(setup_screen("test"), 0);
    for (int i = 0; i < 768; i++)
        ASSERT_EQ(dac_levels[i], (i * 7) & 63) << i;  // the adapter keeps 6 bits
    EXPECT_EQ(window(), Bytes(FRAME_SIZE, 0));
    unsigned char rgb[768];
    dac_colours(rgb);
    EXPECT_EQ(shown_level(63), 255);
    EXPECT_EQ(shown_level(1), 4);
    // Byte 27 is the first level of entry 9: 27 * 7 = 189, of which 6 bits leave 61.
    EXPECT_EQ(rgb[3 * 9], shown_level((27 * 7) & 63));
    memory_screen_remove();
}

TEST(FillRect, RowsWrapAndNothingClips)
{
    fresh_screen();
    fill_rect(10, 10, 0, 5, 3);
    EXPECT_EQ(window(), Bytes(FRAME_SIZE, 0)) << "width 0 writes nothing";
    // The 8 columns too many run on into the next row. The last row starts at 2240, so the fill
    // ends at 2567 and offset 2568 stays 0.
    fill_rect(0, 0, 328, 8, 4);
    for (int i = 0; i < 8 * 320 + 8; i++)
        ASSERT_EQ(frame_buffer[i], 4) << i;
    EXPECT_EQ(frame_buffer[8 * 320 + 8], 0);
    // past the window's end the offset wraps to its start
    fill_rect(0, 204, 320, 2, 5);  // offsets 65280 .. 65919
    EXPECT_EQ(frame_buffer[65535], 5);
    EXPECT_EQ(frame_buffer[0], 5);
    // 65919 - 65536 = 383 is the last wrapped offset; 384 still has colour 4 from the fill before.
    EXPECT_EQ(frame_buffer[383], 5);
    EXPECT_EQ(frame_buffer[384], 4);
    memory_screen_remove();
}

TEST(DrawText, GlyphsOnlySetTheirPixels)
{
    fresh_screen();
    // A background other than 0 shows that clear glyph bits leave the old pixels alone.
    fill_rect(0, 0, 320, 16, 6);
    draw_text("", 0, 0, 9);
    for (int i = 0; i < 16 * 320; i++)
        ASSERT_EQ(frame_buffer[i], 6);
    draw_text("8", 0, 0, 9);
    for (int r = 0; r < 8; r++)
        for (int b = 0; b < 8; b++) {
            // A glyph is 8 bytes, one per row, with the leftmost pixel in the high bit. '8' is
            // code 56, so its rows start at byte 448.
            bool set = font_8x8[8 * '8' + r] & (0x80 >> b);
            EXPECT_EQ(frame_buffer[r * 320 + b], set ? 9 : 6);
        }
    // codes from 128 up draw nothing
    draw_text("\x80\xFF", 16, 0, 9);
    for (int r = 0; r < 8; r++)
        for (int x = 16; x < 32; x++)
            EXPECT_EQ(frame_buffer[r * 320 + x], 6);
    memory_screen_remove();
}

TEST(DrawText, LongTextContinuesOneRowDown)
{
    fresh_screen();
    // 40 characters of 8 pixels take up the whole row, so the next one starts at offset 320, which
    // is x 0 of row 1.
    std::string text(40, ' ');
    text += "8";  // the 41st character lands at x 0..7 of rows 1..8
    draw_text(text.c_str(), 0, 0, 9);
    for (int r = 0; r < 8; r++)
        for (int b = 0; b < 8; b++) {
            bool set = font_8x8[8 * '8' + r] & (0x80 >> b);
            EXPECT_EQ(frame_buffer[(r + 1) * 320 + b], set ? 9 : 0);
        }
    memory_screen_remove();
}

TEST(Font, PrintableGlyphsAreDistinctAndTheRestBlank)
{
    for (int c = 0; c < 256; c++) {
        bool blank = true;
        for (int r = 0; r < 8; r++)
            blank = blank && font_8x8[8 * c + r] == 0;
        EXPECT_EQ(blank, c <= 32 || c >= 127) << c;
    }
    for (int a = 33; a < 127; a++)
        for (int b = a + 1; b < 127; b++)
            EXPECT_NE(memcmp(font_8x8 + 8 * a, font_8x8 + 8 * b, 8), 0) << a << " " << b;
}

}  // namespace
