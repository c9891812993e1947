// The real kvshow in a real sixel terminal: xterm as a VT340 under a private
// Xvfb, keys sent with xdotool, the screen grabbed with xwd. xterm says it
// has sixel, so the picture must be the in-memory frame in pixels, at the
// largest 4:3 size that fits (the last row kept free), each pixel within the
// percent rounding of its colour, and every other pixel of the window
// black. Afterwards the terminal's wheel mode must be what it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "backend.h"
#include "screen.h"
#include "viewer_session.h"
#include "x_display.h"

namespace {

// The same numbers go to xterm's -geometry and divide the window into cells in differences(), so
// one change here serves both.
const int COLS = 80, ROWS = 24;

bool have(const char *tool)
{
    return system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

// Place and size in pixels on the X screen, as find_window() reads them; id names the window to
// xdotool.
struct Window {
    unsigned long id = 0;
    int x = 0, y = 0, w = 0, h = 0;
};

// Empty when the window shows `frame` in pixels; else the first difference.
std::string differences(const ScreenGrab &screen, const Window &g, const Frame &frame)
{
    // Keeps every screen.at() below inside the grab, and each cell at least one pixel wide and
    // high.
    if (g.w < COLS || g.h < ROWS || g.x + g.w > screen.width || g.y + g.h > screen.height)
        return "window not wholly on the screen";
    // With the 6 x 13 font the window is 480 x 312: cells of 480 / 80 = 6 by 312 / 24 = 13, so the
    // picture may take 480 x 299 and the last 13 pixel rows stay free.
    int cell_w = g.w / COLS, cell_h = g.h / ROWS;
    FitRect r = fit_picture(COLS * cell_w, (ROWS - 1) * cell_h, 4, 3);
    char why[160];
    // Walks the whole window, not just the picture, so that anything drawn beside or below it
    // counts as a difference too.
    for (int dy = 0; dy < g.h; dy++)
        for (int dx = 0; dx < g.w; dx++) {
            uint32_t got = screen.at(g.x + dx, g.y + dy);
            uint32_t want = 0;
            int tolerance = 0;
            // The picture sits at the window's top left. Outside it want and tolerance stay 0, so
            // only exact black passes.
            if (dx < r.w && dy < r.h) {
                // Takes the source pixel under the centre of the shown one. If 320 pixels were
                // shown 400 wide, dx = 399 would give 799 * 320 / 800 = 319, the last column.
                int sx = (2 * dx + 1) * SCREEN_WIDTH / (2 * r.w), sy = (2 * dy + 1) * SCREEN_HEIGHT / (2 * r.h);
                const unsigned char *e = &frame.dac[3 * static_cast<size_t>(frame.at(sx, sy))];
                want = static_cast<uint32_t>(shown_level(e[0]) << 16 | shown_level(e[1]) << 8 | shown_level(e[2]));
                // A level of 85 is 33.3 percent; sent as 33 it comes back as 84. Rounding to a
                // whole percent moves a level by about 1.3 at most.
                tolerance = 2;  // sixel colours are percent levels
            }
            // Blue, green and red are compared apart, as a difference of the packed values would
            // mix the channels.
            for (int shift = 0; shift <= 16; shift += 8) {
                int d = static_cast<int>((got >> shift) & 255) - static_cast<int>((want >> shift) & 255);
                if (d < -tolerance || d > tolerance) {
                    snprintf(why, sizeof why, "window pixel (%d, %d) of a %d x %d picture: %06X, not %06X", dx,
                             dy, r.w, r.h, got, want);
                    return why;
                }
            }
        }
    return "";
}

// SetUp() provides the X server and DISPLAY. The test then starts xterm and calls find_window()
// before key() or wait_for(), which both use `window`.
class SixelRun : public testing::Test {
  protected:
    XServer x;
    ScratchDir dir;
    Child xterm;
    Window window;

    // No display is named in the arguments: the X tools find the server through the DISPLAY that
    // SetUp() sets.
    ToolResult tool(const std::vector<std::string> &args) { return run_tool(args, dir.dir()); }

    void SetUp() override
    {
        if (!have("xterm") || !have("xdotool") || !have("xwd") || !have("python3"))
            GTEST_SKIP() << "xterm, xdotool, xwd (x11-apps) or python3 is not installed";
        if (!x.start(dir.dir()))
            GTEST_SKIP() << "no X server could be started (is xvfb installed?)";
        setenv("DISPLAY", x.display.c_str(), 1);
    }

    // googletest calls this after a skip in SetUp() too, so stop() also meets children that were
    // not started.
    void TearDown() override
    {
        xterm.stop();
        x.process.stop();
    }

    std::string text_file(const std::string &name, const std::string &text)
    {
        return dir.write(name, Bytes(text.begin(), text.end()));
    }

    // Returns nothing because the ASSERT macros need a void function; the result is left in
    // `window`.
    void find_window()
    {
        Clock::time_point end = Clock::now() + std::chrono::milliseconds(WAIT_MS);
        std::string id;
        while (id.empty() && Clock::now() < end) {
            // An xterm that has already ended can't open a window, so this fails at once with its
            // error output instead of using up the wait.
            ASSERT_FALSE(xterm.wait(0)) << "xterm ended with " << xterm.status << ": " << slurp(dir.path("xterm.err"));
            id = tool({"xdotool", "search", "--onlyvisible", "--class", "xterm"}).out;
            if (id.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_FALSE(id.empty()) << "no xterm window appeared";
        // stoul stops at the line's end, so the first window is taken if xdotool lists several.
        window.id = std::stoul(id);
        std::string shell = tool({"xdotool", "getwindowgeometry", "--shell", std::to_string(window.id)}).out;
        // Reads one NAME=value line: "WIDTH=480" gives 480. A missing name gives -1, and
        // differences() turns down a width or height of -1.
        auto field = [&shell](const std::string &name) {
            size_t at = shell.find(name + "=");
            return at == std::string::npos ? -1 : atoi(shell.c_str() + at + name.size() + 1);
        };
        window = Window{window.id, field("X"), field("Y"), field("WIDTH"), field("HEIGHT")};
    }

    // A grab may catch a picture half drawn, so a difference only means another try. Returns empty
    // on a match, else the last reason seen when time runs out.
    std::string wait_for(const Frame &frame)
    {
        std::string why = "no screen read";
        Clock::time_point end = Clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (Clock::now() < end) {
            ToolResult grab = tool({"xwd", "-root", "-silent"});
            ScreenGrab screen;
            if (grab.status == 0 && decode_xwd(grab.out, &screen)) {
                why = differences(screen, window, frame);
                if (why.empty())
                    return why;
            }
            if (xterm.wait(0))
                return "xterm ended with " + std::to_string(xterm.status);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return why;
    }

    void key(const char *name)
    {
        // xdotool sends the key to the window that has the focus, so xterm must get it first.
        tool({"xdotool", "windowfocus", std::to_string(window.id)});
        ASSERT_EQ(tool({"xdotool", "key", name}).status, 0) << name;
    }
};

TEST_F(SixelRun, XtermShowsThePictureInPixels)
{
    dir.write("demo.grp", fixture::read_file(DEMO_GRP));
    ScratchDir reference;
    // Runs in a directory of its own, so that its hsi00001.raw is not the file the xterm run
    // writes. The frames are the first tile, the one after Space and the one after F10; Esc ends
    // the run.
    Session want = run_viewer({reference.write("demo.grp", fixture::read_file(DEMO_GRP))},
                              {KEY_SPACE_BAR, KEY_F10, KEY_ESC}, reference.dir());
    ASSERT_EQ(want.frames.size(), 3u);
    // after the run, the terminal is asked for its wheel mode 1007 again
    std::string probe = text_file("probe.py",
                                  "import os, select, termios, tty\n"
                                  "fd = os.open('/dev/tty', os.O_RDWR)\n"
                                  "old = termios.tcgetattr(fd)\n"
                                  "tty.setraw(fd)\n"
                                  "os.write(fd, b'\\x1b[?1007$p\\x1b[c')\n"
                                  "got = b''\n"
                                  "while not got.endswith(b'c') and select.select([fd], [], [], 5)[0]:\n"
                                  "    got += os.read(fd, 100)\n"
                                  "termios.tcsetattr(fd, termios.TCSANOW, old)\n"
                                  "open('wheel.txt', 'wb').write(got.split(b'\\x1b[?6')[0])\n");
    // Standard output goes to a file, so out.txt must hold the printed text alone. The probe runs
    // in the same terminal after kvshow has ended; when it ends too, the script is over and xterm
    // closes.
    std::string script = text_file(
        "run.sh", "cd " + dir.dir() + "\nenv -u DISPLAY -u WAYLAND_DISPLAY -u KVSHOW_SCREEN TERM=xterm " +
                      KVSHOW + " demo.grp > out.txt\necho $? > status.txt\npython3 " + probe + "\n");
    // no borders, so that the window is the text area; the "fixed" font of 6 x 13
    ASSERT_TRUE(xterm.start({"xterm", "-ti", "vt340", "-b", "0", "-bw", "0", "-fn", "fixed", "-geometry",
                             std::to_string(COLS) + "x" + std::to_string(ROWS) + "+0+0", "-e", "sh", script},
                            dir.dir(), "/dev/null", dir.path("xterm.err")));
    find_window();
    // Each picture is awaited before the next key, so that every key acts on a known tile.
    EXPECT_EQ(wait_for(want.frames[0]), "") << "the first tile, with its status line";
    key("space");
    EXPECT_EQ(wait_for(want.frames[1]), "") << "the second tile";
    key("F10");
    EXPECT_EQ(wait_for(want.frames[2]), "") << "the third tile right after F10";
    key("Escape");
    // Only after this are the files below complete.
    ASSERT_TRUE(xterm.wait(WAIT_MS)) << "the run and the probe must end, and xterm with them";
    EXPECT_EQ(slurp(dir.path("status.txt")), "0\n");
    EXPECT_EQ(slurp(dir.path("out.txt")), want.out);
    EXPECT_EQ(fixture::read_file(dir.path("hsi00001.raw")), fixture::read_file(reference.path("hsi00001.raw")));
    // In the reply, the 2 after the semicolon means reset; 1 would mean set.
    EXPECT_EQ(slurp(dir.path("wheel.txt")), "\x1b[?1007;2$y") << "xterm's wheel mode as it was: reset";
}

}  // namespace
