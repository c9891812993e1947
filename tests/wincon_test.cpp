// The Windows console screen without a console: its key events, and what it
// writes, read back through a pipe.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <thread>

#include "backend.h"
#include "screen_wincon.h"
#include "terminal_picture.h"

namespace {

TEST(ConsoleKeys, FromTheScanCodeAndTheControlKeyState)
{
    EXPECT_EQ(console_key_code(0x44, 0), 0x4400);
    EXPECT_EQ(console_key_code(0x44, SHIFT_PRESSED), 0x5D00);
    EXPECT_EQ(console_key_code(0x44, LEFT_CTRL_PRESSED), 0x6700);
    EXPECT_EQ(console_key_code(0x44, RIGHT_CTRL_PRESSED), 0x6700);
    EXPECT_EQ(console_key_code(0x44, LEFT_ALT_PRESSED), 0x7100);
    EXPECT_EQ(console_key_code(0x44, RIGHT_ALT_PRESSED | NUMLOCK_ON), 0x7100);
    EXPECT_EQ(console_key_code(0x01, 0), 0x011B);
    EXPECT_EQ(console_key_code(0x48, ENHANCED_KEY | NUMLOCK_ON), 0x4800);
    EXPECT_EQ(console_key_code(0x48, NUMLOCK_ON), 0x4838);
    EXPECT_EQ(console_key_code(0x1E, CAPSLOCK_ON), 0x1E41);
    EXPECT_EQ(console_key_code(0x1E, CAPSLOCK_ON | SHIFT_PRESSED), 0x1E61);
    EXPECT_EQ(console_key_code(0x1C, ENHANCED_KEY), 0x1C0D);
    EXPECT_EQ(console_key_code(0x1F, LEFT_CTRL_PRESSED), 0x4400) << "Ctrl+S saves, as in a terminal";
    EXPECT_EQ(console_key_code(0x1F, 0), 0x1F73);
    EXPECT_EQ(console_key_code(0x2A, SHIFT_PRESSED), 0);
    EXPECT_EQ(console_key_code(0x1D, RIGHT_CTRL_PRESSED | ENHANCED_KEY), 0);
}

// What the pipe gets: the alternate screen and a hidden cursor, a black
// picture, the picture of the key wait, then everything given back; only
// the encoder's bytes between, as UTF-8, in half blocks of the depth asked.
TEST(ConsoleScreen, WritesTheEncodersFramesBetweenTakingAndGivingBack)
{
    const struct {
        PictureMode depth;
        const char *red;  // the DAC's red as the depth writes it
    } depths[] = {{PICTURE_24BIT, ";2;255;0;0"}, {PICTURE_256, ";5;196"}, {PICTURE_16, "41m"}};
    for (const auto &d : depths) {
        SCOPED_TRACE(d.red);
        HANDLE read_end, write_end;
        ASSERT_TRUE(CreatePipe(&read_end, &write_end, NULL, 0));
        std::string got;
        std::thread reader([&] {
            char buffer[65536];
            DWORD n;
            while (ReadFile(read_end, buffer, sizeof buffer, &n, NULL) && n > 0)
                got.append(buffer, n);
        });
        HANDLE no_input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                      OPEN_EXISTING, 0, NULL);
        const int cols = 100, rows = 40;
        console_use_handles(no_input, write_end, cols, rows);
        screen_wish.depth = d.depth;

        ASSERT_EQ(terminal_open(), 0);
        terminal_set_mode(MODE_GRAPHICS);
        memset(frame_buffer, 0, FRAME_SIZE);
        for (int i = 0; i < 11 * SCREEN_WIDTH; i++)
            frame_buffer[i] = 1;  // the top rows in another colour: a row of half blocks
        dac_write_index(1);
        for (int level : {63, 0, 0})
            dac_write_data(static_cast<unsigned char>(level));
        EXPECT_EQ(terminal_read_key(), KEY_ESC) << "input that cannot be read ends the run";
        EXPECT_EQ(terminal_read_key(), KEY_ESC);
        terminal_set_mode(MODE_TEXT);
        CloseHandle(write_end);
        reader.join();
        CloseHandle(read_end);
        CloseHandle(no_input);

        std::string expected = "\x1b[?1049h\x1b[?25l";
        const char *bytes;
        static const unsigned char black[768] = {};
        RenderSetup setup = {d.depth, 0, 0, 0, 0};
        render_setup(&setup);
        int n = render_frame(frame_buffer, black, cols, rows, &bytes);
        expected.append(bytes, static_cast<size_t>(n));
        unsigned char rgb[768];
        dac_colours(rgb);
        n = render_frame(frame_buffer, rgb, cols, rows, &bytes);
        expected.append(bytes, static_cast<size_t>(n));
        expected += "\x1b[0m\x1b[?25h\x1b[?1049l";
        EXPECT_EQ(got, expected);
        EXPECT_NE(got.find(d.red), std::string::npos) << "the DAC's red, shown";
        EXPECT_TRUE(got.find("\xe2\x96\x80") != std::string::npos ||
                    got.find("\xe2\x96\x84") != std::string::npos)
            << "a half block, in UTF-8";
        screen_reset();
    }
    screen_wish.depth = PICTURE_24BIT;
}

}  // namespace
