// The picture in pixels: the encoder's sixel and kitty graphics images,
// decoded by tools that are not ours (sixel2png, and Python's own base64 and
// zlib), must be the frame scaled to the largest 4:3 picture that fits the
// terminal, pixel for pixel: kitty exactly, sixel within its percent levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "backend.h"
#include "harness.h"
#include "sixel.h"
#include "terminal_picture.h"

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
};

Picture read_ppm(const std::string &path)
{
    Picture p;
    Bytes b = fixture::read_file(path);
    std::string head(b.begin(), b.begin() + std::min<size_t>(b.size(), 32));
    int maxval = 0, used = 0;
    if (sscanf(head.c_str(), "P6 %d %d %d%n", &p.w, &p.h, &maxval, &used) != 3 || maxval != 255)
        return Picture{};
    p.rgb.assign(b.begin() + used + 1, b.end());
    if (p.rgb.size() != static_cast<size_t>(3 * p.w * p.h))
        return Picture{};
    return p;
}

bool have(const char *tool)
{
    return system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

// The image's own bytes among the frame's: DCS ... ST, or the APC commands.
std::string image_bytes(const std::string &frame, PictureMode mode)
{
    if (mode == PICTURE_SIXEL) {
        size_t start = frame.find("\x1bP");
        size_t end = frame.find("\x1b\\", start);
        return start == std::string::npos || end == std::string::npos ? ""
                                                                        : frame.substr(start, end + 2 - start);
    }
    size_t start = frame.find("\x1b_G");
    size_t end = frame.rfind("\x1b\\");
    return start == std::string::npos || end == std::string::npos ? "" : frame.substr(start, end + 2 - start);
}

Picture decode(const std::string &image, PictureMode mode, const ScratchDir &dir)
{
    std::string in = dir.write(mode == PICTURE_SIXEL ? "image.six" : "image.kitty",
                               Bytes(image.begin(), image.end()));
    std::string ppm = dir.path("image.ppm");
    std::string command;
    if (mode == PICTURE_SIXEL)
        command = "sixel2png -i " + in + " -o " + dir.path("image.png") + " && python3 " +
                  PICTURE_DECODE + " png " + dir.path("image.png") + " " + ppm;
    else
        command = std::string("python3 ") + PICTURE_DECODE + " kitty " + in + " " + ppm;
    if (system(command.c_str()) != 0)
        return Picture{};
    return read_ppm(ppm);
}

class Pixels : public ::testing::Test {
  protected:
    std::vector<unsigned char> frame = std::vector<unsigned char>(FRAME_SIZE, 0);
    std::vector<unsigned char> rgb = std::vector<unsigned char>(768, 0);

    void SetUp() override
    {
        std::mt19937 random(320200);
        for (auto &level : rgb)
            level = static_cast<unsigned char>(random());
        // every index, in runs and single pixels, so that bands hold many colours
        for (int y = 0; y < SCREEN_HEIGHT; y++)
            for (int x = 0; x < SCREEN_WIDTH; x++)
                frame[y * SCREEN_WIDTH + x] =
                    static_cast<unsigned char>(x / 3 % 2 ? (x * 7 + y * 13) & 255 : random());
    }

    void TearDown() override
    {
        RenderSetup setup = {PICTURE_24BIT, 0, 0, 0, 0};
        render_setup(&setup);
    }

    std::string draw(int cols, int rows)
    {
        const char *bytes = nullptr;
        int n = render_frame(frame.data(), rgb.data(), cols, rows, &bytes);
        return std::string(bytes, static_cast<size_t>(n));
    }
};

TEST_F(Pixels, ImagesDecodeToTheScaledFrame)
{
    SKIP_ON_WINDOWS("sixel2png and python3 decode the images: programs of the build machine");
    if (!have("python3") || !have("sixel2png"))
        GTEST_SKIP() << "python3 and sixel2png (libsixel-bin) are not installed";
    struct Case {
        PictureMode mode;
        int cols, rows, cell_w, cell_h, max_w, max_h;
        int w, h;  // the picture: the largest 4:3 that fits
    } cases[] = {
        // xterm's 80 x 24 of 6 x 13; sixel keeps the last row free
        {PICTURE_SIXEL, 80, 24, 6, 13, 1000, 1000, 398, 299},
        {PICTURE_SIXEL, 200, 60, 8, 16, 1000, 1000, 1000, 750},  // the terminal's largest image
        {PICTURE_SIXEL, 3, 2, 8, 16, 0, 0, 21, 16},              // a tiny one
        {PICTURE_KITTY, 80, 24, 10, 20, 0, 0, 640, 480},
        {PICTURE_KITTY, 120, 40, 9, 18, 0, 0, 960, 720},
        {PICTURE_KITTY, 20, 6, 8, 16, 0, 0, 128, 96},                   // below 320 x 200
        {PICTURE_KITTY, 400, 120, 10, 20, 0, 0, PIXELS_MAX_WIDTH, PIXELS_MAX_HEIGHT},  // the largest
    };
    ScratchDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode == PICTURE_SIXEL ? "sixel " : "kitty ") + std::to_string(c.cols) +
                     "x" + std::to_string(c.rows) + " cells of " + std::to_string(c.cell_w) + "x" +
                     std::to_string(c.cell_h));
        RenderSetup setup = {c.mode, c.cell_w, c.cell_h, c.max_w, c.max_h};
        render_setup(&setup);
        FitRect size = render_picture_size(c.cols, c.rows);
        EXPECT_EQ(size.w, c.w);
        EXPECT_EQ(size.h, c.h);
        Picture p = decode(image_bytes(draw(c.cols, c.rows), c.mode), c.mode, dir);
        // sixel2png rounds the height up to what the last band reaches
        ASSERT_EQ(p.w, c.w);
        ASSERT_GE(p.h, c.h);
        ASSERT_LE(p.h, c.h + 5);
        int tolerance = c.mode == PICTURE_SIXEL ? 2 : 0;
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++) {
                int sx = static_cast<int>(std::floor((x + 0.5) * 320.0 / c.w));
                int sy = static_cast<int>(std::floor((y + 0.5) * 200.0 / c.h));
                const unsigned char *want = &rgb[3 * frame[sy * SCREEN_WIDTH + sx]];
                const unsigned char *got = &p.rgb[3 * (static_cast<size_t>(y) * p.w + x)];
                for (int k = 0; k < 3; k++)
                    ASSERT_LE(std::abs(got[k] - want[k]), tolerance)
                        << "pixel " << x << "," << y << " channel " << k;
            }
    }
}

// Percent levels: the nearest, so the terminal's 8-bit level is within 2.
TEST(Sixel, PercentLevelsComeBackWithinTwo)
{
    for (int level = 0; level < 256; level++) {
        int p = sixel_percent(static_cast<unsigned char>(level));
        ASSERT_LE(std::abs(static_cast<int>(std::lround(p * 2.55)) - level), 2) << level;
    }
}

// The terminal around the image: black at the start, the image at the top
// left; a frame like the last sends nothing, any change the whole image.
TEST_F(Pixels, WholeImageOnlyWhenSomethingChanged)
{
    for (PictureMode mode : {PICTURE_SIXEL, PICTURE_KITTY}) {
        SCOPED_TRACE(mode == PICTURE_SIXEL ? "sixel" : "kitty");
        RenderSetup setup = {mode, 8, 16, 0, 0};
        render_setup(&setup);
        std::string first = draw(80, 24);
        const std::string clear = "\x1b[?2026h\x1b[0m\x1b[48;2;0;0;0m\x1b[2J";
        EXPECT_EQ(first.compare(0, clear.size(), clear), 0);
        EXPECT_EQ(first.substr(first.size() - 8), "\x1b[?2026l");
        std::string image = image_bytes(first, mode);
        ASSERT_FALSE(image.empty());
        EXPECT_NE(first.find("\x1b[H" + image), std::string::npos);
        // every cell painted black: 80 x 24 blanks before the image
        EXPECT_EQ(std::count(first.begin(), first.begin() + static_cast<long>(first.find(image)), ' '), 80 * 24);
        EXPECT_EQ(draw(80, 24), "");
        frame[5] ^= 1;
        std::string next = draw(80, 24);
        EXPECT_EQ(next, "\x1b[?2026h\x1b[H" + image_bytes(next, mode) + "\x1b[?2026l");
        EXPECT_NE(image_bytes(next, mode), image);
        rgb[3 * frame[5]] ^= 1;
        EXPECT_NE(draw(80, 24), "");  // a DAC change
        if (mode == PICTURE_KITTY) {
            // always the same image and placement: each replaces the last
            const std::string head = "\x1b_Ga=T,f=24,o=z,q=2,C=1,i=1,p=1,s=512,v=384,";
            EXPECT_EQ(image.compare(0, head.size(), head), 0);
        }
        // a terminal with no room shows nothing but black
        EXPECT_EQ(render_picture_size(1, 1).w, mode == PICTURE_SIXEL ? 0 : 8);
    }
}

// A pixel mode without a cell size has nothing to fit the image to.
TEST(RenderSetup, PixelsNeedACellSize)
{
    RenderSetup setup = {PICTURE_SIXEL, 0, 16, 0, 0};
    render_setup(&setup);
    EXPECT_EQ(render_mode(), PICTURE_24BIT);
    setup = {PICTURE_KITTY, 8, 16, 0, 0};
    render_setup(&setup);
    EXPECT_EQ(render_mode(), PICTURE_KITTY);
    setup = {PICTURE_24BIT, 0, 0, 0, 0};
    render_setup(&setup);
}

}  // namespace
