// The real kvshow in a real window: a private Xvfb server, keys sent with
// xdotool, the screen read back with xwd and decoded here. The window must
// show exactly the frames the in-memory screen shows for the same keys, at
// 4:3 with sharp pixels and black bars, and end the way the terminal does.
// Built with KV_WINE_WINDOW, it holds the Windows kvshow.exe, run by Wine,
// to the same: its GDI window, on the X server through Wine.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "backend.h"
#include "screen.h"
#include "viewer_session.h"
#include "x_display.h"

namespace {

#ifdef KV_WINE_WINDOW
// Windows' text mode: CR LF. The archive is given by its name in the current
// directory, as on Windows: Wine's programs take '/' for a switch.
const std::string banner = "\r\nKorvane graphics viewer v0.9 by Perrowin\r\n";
const std::vector<std::string> kvshow_command = {KV_WINE, KVSHOW, "demo.grp"};
#else
const std::string banner = "\nKorvane graphics viewer v0.9 by Perrowin\n";
const std::vector<std::string> kvshow_command = {KVSHOW, DEMO_GRP};
#endif
const char *const title_pattern = "^kvshow - demo\\.grp$";

struct Geometry {
    unsigned long window = 0;
    int x = 0, y = 0, w = 0, h = 0;
};

// Whether `screen` shows `frame` in the window: every picture pixel's centre
// in its DAC colour, every pixel of the picture's rectangle in the colour of
// a picture pixel at most one away (nearest neighbour, no blending), black
// bars around it. Empty when it does; else the first difference.
std::string differences(const ScreenGrab &screen, const Geometry &g, const Frame &frame)
{
    if (g.x < 0 || g.y < 0 || g.x + g.w > screen.width || g.y + g.h > screen.height)
        return "window not wholly on the screen";
    auto colour = [&frame](int sx, int sy) {
        const unsigned char *e = &frame.dac[3 * static_cast<size_t>(frame.at(sx, sy))];
        auto shown = [](unsigned char l) { return static_cast<uint32_t>((l << 2) | (l >> 4)); };
        return shown(e[0]) << 16 | shown(e[1]) << 8 | shown(e[2]);
    };
    char why[160];
    FitRect r = fit_picture(g.w, g.h, 4, 3);
    for (int sy = 0; sy < SCREEN_HEIGHT; sy++)
        for (int sx = 0; sx < SCREEN_WIDTH; sx++) {
            int dx = r.x + (2 * sx + 1) * r.w / (2 * SCREEN_WIDTH);
            int dy = r.y + (2 * sy + 1) * r.h / (2 * SCREEN_HEIGHT);
            uint32_t got = screen.at(g.x + dx, g.y + dy), want = colour(sx, sy);
            if (got != want) {
                snprintf(why, sizeof why, "picture pixel (%d, %d) at window (%d, %d): %06X, not %06X",
                         sx, sy, dx, dy, got, want);
                return why;
            }
        }
    for (int dy = 0; dy < g.h; dy++)
        for (int dx = 0; dx < g.w; dx++) {
            uint32_t got = screen.at(g.x + dx, g.y + dy);
            bool inside = dx >= r.x && dx < r.x + r.w && dy >= r.y && dy < r.y + r.h;
            bool fits = !inside && got == 0;
            if (inside) {
                int sx = (dx - r.x) * SCREEN_WIDTH / r.w, sy = (dy - r.y) * SCREEN_HEIGHT / r.h;
                for (int y = sy - 1; y <= sy + 1 && !fits; y++)
                    for (int x = sx - 1; x <= sx + 1 && !fits; x++)
                        fits = x >= 0 && y >= 0 && x < SCREEN_WIDTH && y < SCREEN_HEIGHT &&
                               got == colour(x, y);
            }
            if (!fits) {
                snprintf(why, sizeof why, "window pixel (%d, %d) %s: %06X", dx, dy,
                         inside ? "is no picture colour near it" : "in the bars is not black", got);
                return why;
            }
        }
    return "";
}

// ---- the archive ----

// An item's bytes from a group file (count, 16-byte entries, data in order).
Bytes item(const Bytes &group, const std::string &name)
{
    auto le32 = [&group](size_t at) {
        return static_cast<uint32_t>(group[at] | group[at + 1] << 8 | group[at + 2] << 16 |
                                     group[at + 3] << 24);
    };
    uint32_t count = le32(12);
    size_t offset = (count + 1) * 16;
    for (uint32_t i = 0; i < count; i++) {
        size_t entry = 16 + 16 * static_cast<size_t>(i);
        std::string stored(reinterpret_cast<const char *>(&group[entry]), 12);
        stored = stored.substr(0, stored.find('\0'));
        uint32_t size = le32(entry + 12);
        if (stored == name)
            return Bytes(group.begin() + static_cast<long>(offset),
                         group.begin() + static_cast<long>(offset + size));
        offset += size;
    }
    return {};
}

// The HSI file of a 64 x 64 tile: header, palette at 8 bits, columns as rows.
Bytes hsi_of(const Bytes &palette, const Bytes &columns)
{
    Bytes out = {'m', 'h', 'w', 'a', 'n', 'h', 0, 4, 0, 64, 0, 64, 1, 0};
    out.resize(32, 0);
    for (int i = 0; i < 768; i++)
        out.push_back(static_cast<unsigned char>(palette[i] * 4));
    out.insert(out.end(), columns.begin(), columns.end());
    return out;
}

// ---- the test ----

class WindowRun : public testing::Test {
  protected:
    XServer x;
    ScratchDir dir;
    Child kvshow;
    Geometry geometry;
    std::vector<Frame> frames;  // what the in-memory screen shows for F10, Space, Esc
    Bytes hsi_expected;

    void SetUp() override
    {
        Bytes demo = fixture::demo_group();
        ASSERT_EQ(fixture::read_file(DEMO_GRP), demo) << "the build's demo archive";
        ScratchDir memory_dir;
        Session memory = run_viewer({DEMO_GRP}, {KEY_F10, KEY_SPACE_BAR}, memory_dir.dir());
        ASSERT_GE(memory.frames.size(), 3u);
        frames = memory.frames;
        Bytes tiles = item(demo, "TILES000.ART");
        Bytes columns(tiles.begin() + 2064, tiles.begin() + 2064 + 64 * 64);  // slot 0
        for (int c = 0; c < 64; c++)
            for (int r = 0; r < 64; r++)
                ASSERT_EQ(frames[0].at(128 + c, 68 + r), columns[c * 64 + r]) << "tile 0 centred";
        hsi_expected = hsi_of(item(demo, "palette.dat"), columns);

        if (!x.start(dir.dir()))
            GTEST_SKIP() << "no X server could be started (is xvfb installed?)";
        setenv("DISPLAY", x.display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");  // the program's own choice of screen
#ifdef KV_WINE_WINDOW
        setenv("WINEPREFIX", KV_WINEPREFIX, 1);
        setenv("WINEDEBUG", "-all", 1);
        dir.write("demo.grp", demo);
#endif
#ifdef WINDOW_IN_SOFTWARE
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
#endif
    }

    void TearDown() override
    {
        kvshow.stop();
#ifdef KV_WINE_WINDOW
        // Wine's server and desktop go with this X server, and the next test
        // starts them on its own
        tool({KV_WINESERVER, "-k"});
        tool({KV_WINESERVER, "-w"});
#endif
        x.process.stop();
    }

    ToolResult tool(const std::vector<std::string> &args) { return run_tool(args, dir.dir()); }

    void start_kvshow()
    {
        ASSERT_TRUE(kvshow.start(kvshow_command, dir.dir(), dir.path("out.txt"),
                                 dir.path("err.txt")));
    }

    std::string err() { return slurp(dir.path("err.txt")); }

    // Waits for the shown window and reads its place and size.
    void find_window()
    {
        Clock::time_point end = Clock::now() + std::chrono::milliseconds(WAIT_MS);
        std::string id;
        while (id.empty() && Clock::now() < end) {
            ASSERT_FALSE(kvshow.wait(0)) << "kvshow ended with " << kvshow.status << ": " << err();
            id = tool({"xdotool", "search", "--onlyvisible", "--name", title_pattern}).out;
            if (id.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_FALSE(id.empty()) << "no window named \"kvshow - demo.grp\" appeared";
        geometry.window = std::stoul(id);
        read_geometry();
    }

    void read_geometry()
    {
        std::string shell =
            tool({"xdotool", "getwindowgeometry", "--shell", std::to_string(geometry.window)}).out;
        auto field = [&shell](const std::string &name) {
            size_t at = shell.find(name + "=");
            return at == std::string::npos ? -1 : atoi(shell.c_str() + at + name.size() + 1);
        };
        geometry.x = field("X");
        geometry.y = field("Y");
        geometry.w = field("WIDTH");
        geometry.h = field("HEIGHT");
    }

    // Waits until the window shows `frame`; the last difference when it never does.
    std::string wait_for(const Frame &frame)
    {
        std::string why = "no screen read";
        Clock::time_point end = Clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (Clock::now() < end) {
            ToolResult grab = tool({"xwd", "-root", "-silent"});
            ScreenGrab screen;
            if (grab.status == 0 && decode_xwd(grab.out, &screen)) {
                why = differences(screen, geometry, frame);
                if (why.empty())
                    return why;
            }
            if (kvshow.wait(0))
                return "kvshow ended with " + std::to_string(kvshow.status) + ": " + err();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return why;
    }

    void key(const char *name)
    {
        tool({"xdotool", "windowfocus", std::to_string(geometry.window)});
        ASSERT_EQ(tool({"xdotool", "key", name}).status, 0) << name;
    }

    bool window_exists()
    {
        return !tool({"xdotool", "search", "--name", title_pattern}).out.empty();
    }

    // What the close button does: the window manager's WM_DELETE_WINDOW.
    void ask_to_close()
    {
        Display *d = XOpenDisplay(x.display.c_str());
        ASSERT_NE(d, nullptr);
        XEvent e = {};
        e.xclient.type = ClientMessage;
        e.xclient.display = d;
        e.xclient.window = geometry.window;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, geometry.window, False, NoEventMask, &e);
        XCloseDisplay(d);  // flushes
    }
};

TEST_F(WindowRun, ShowsTheTilesSavesOnF10AndEndsOnEsc)
{
    start_kvshow();
    find_window();
    EXPECT_EQ(geometry.w, 960);
    EXPECT_EQ(geometry.h, 720);
    EXPECT_EQ(wait_for(frames[0]), "") << "the first tile, centred";

    key("F10");
    EXPECT_EQ(wait_for(frames[1]), "") << "F10 saves and goes on";
    EXPECT_EQ(fixture::read_file(dir.path("hsi00000.raw")), hsi_expected);

    // resized: the same picture again at 4:3 between black bars
    tool({"xdotool", "windowsize", std::to_string(geometry.window), "1000", "600"});
    read_geometry();
    ASSERT_EQ(geometry.w, 1000);
    ASSERT_EQ(geometry.h, 600);
    EXPECT_EQ(wait_for(frames[1]), "") << "redrawn at the new size";

#ifdef KV_WINE_WINDOW
    // Alt+F10 is another key, and its Alt never opens the window's menu
    key("alt+F10");
#else
    key("space");
#endif
    EXPECT_EQ(wait_for(frames[2]), "") << "a plain key shows the next tile";
    EXPECT_FALSE(file_exists(dir.path("hsi00001.raw")));

    key("Escape");
    ASSERT_TRUE(kvshow.wait(WAIT_MS)) << "Esc must end the run";
    EXPECT_EQ(kvshow.status, 0) << err();
    EXPECT_EQ(slurp(dir.path("out.txt")), banner + banner);
    EXPECT_FALSE(window_exists());
}

TEST_F(WindowRun, ClosingTheWindowActsAsEsc)
{
    start_kvshow();
    find_window();
    ASSERT_EQ(wait_for(frames[0]), "");
    ask_to_close();
    ASSERT_TRUE(kvshow.wait(WAIT_MS)) << "closing the window must end the run";
    EXPECT_EQ(kvshow.status, 0) << err();
    EXPECT_EQ(slurp(dir.path("out.txt")), banner + banner);
    EXPECT_FALSE(window_exists());
}

#ifdef KV_WINE_WINDOW
// No display for a window and no console (every standard handle a file):
// Windows' last screen choice, in the real program.
TEST_F(WindowRun, WithoutDisplayOrConsoleItCannotOpenAScreen)
{
    unsetenv("DISPLAY");
    start_kvshow();
    ASSERT_TRUE(kvshow.wait(WAIT_MS)) << "kvshow.exe must end at once";
    EXPECT_EQ(kvshow.status, 5) << err();
    EXPECT_EQ(slurp(dir.path("out.txt")), banner + "can't open screen\r\n");
}
#endif

TEST_F(WindowRun, SignalsCloseTheWindowAndEndWithTheirStatus)
{
#ifdef KV_WINE_WINDOW
    GTEST_SKIP() << "Windows has no signals: Ctrl-C comes as a console event, to the console";
#endif
    const int cases[][2] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const auto &c : cases) {
        start_kvshow();
        find_window();
        ASSERT_EQ(wait_for(frames[0]), "");
        kill(kvshow.pid, c[0]);
        ASSERT_TRUE(kvshow.wait(WAIT_MS)) << "signal " << c[0] << " must end the run";
        EXPECT_EQ(kvshow.status, c[1]) << err();
        EXPECT_EQ(slurp(dir.path("out.txt")), banner) << "no second banner";
        EXPECT_FALSE(window_exists());
    }
}

}  // namespace
