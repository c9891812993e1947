// The real kvshow in a real terminal: tmux runs it detached, keys go in with
// send-keys and the screen comes back with capture-pane. What the terminal
// shows must be exactly what the in-memory screen shows for the same keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "backend.h"
#include "screen.h"
#include "viewer_session.h"

namespace {

std::string shell(const std::string &command)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr)
        return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    pclose(p);
    return out;
}

// A private tmux server, killed whatever happens.
struct Tmux {
    std::string socket = "kvshow-test-" + std::to_string(getpid());
    std::string run(const std::string &args) const
    {
        return shell("tmux -L " + socket + " -f /dev/null " + args + " 2>/dev/null");
    }
    ~Tmux() { run("kill-server"); }
};

struct Rgb {
    int r = -1, g = -1, b = -1;  // -1: the terminal's default colour
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

// The pixels the screen shows: two per cell, from the colours and half blocks
// in capture-pane's output. Attributes carry on from line to line.
std::vector<Rgb> decode_capture(const std::string &capture, int cols, int rows)
{
    std::vector<Rgb> pixels(static_cast<size_t>(cols * rows * 2));
    Rgb fg, bg;
    int x = 0, y = 0;
    for (size_t i = 0; i < capture.size() && y < rows;) {
        unsigned char c = static_cast<unsigned char>(capture[i]);
        if (c == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
            size_t end = capture.find('m', i);
            std::vector<int> p;
            for (size_t k = i + 2; k < end;) {
                size_t next = capture.find_first_of(";m", k);
                p.push_back(atoi(capture.substr(k, next - k).c_str()));
                k = next + 1;
            }
            for (size_t k = 0; k < p.size(); k++) {
                if (p[k] == 0)
                    fg = bg = Rgb{};
                else if (p[k] == 39)
                    fg = Rgb{};
                else if (p[k] == 49)
                    bg = Rgb{};
                else if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
                    (p[k] == 38 ? fg : bg) = Rgb{p[k + 2], p[k + 3], p[k + 4]};
                    k += 4;
                }
            }
            i = end + 1;
            continue;
        }
        if (c == '\n') {
            x = 0, y++, i++;
            continue;
        }
        Rgb top = bg, bottom = bg;
        if (capture.compare(i, 3, "\xE2\x96\x80") == 0)
            top = fg, i += 3;
        else if (capture.compare(i, 3, "\xE2\x96\x84") == 0)
            bottom = fg, i += 3;
        else if (capture.compare(i, 3, "\xE2\x96\x88") == 0)
            top = bottom = fg, i += 3;
        else
            i += (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        if (x < cols) {
            pixels[static_cast<size_t>(2 * y * cols + x)] = top;
            pixels[static_cast<size_t>((2 * y + 1) * cols + x)] = bottom;
        }
        x++;
    }
    return pixels;
}

// The 320 x 200 picture of a frame as the terminal should show it.
std::vector<Rgb> expected_picture(const Frame &f)
{
    std::vector<Rgb> out;
    for (int i = 0; i < 64000; i++) {
        const unsigned char *e = &f.dac[3 * static_cast<size_t>(f.pixels[i])];
        out.push_back(Rgb{shown_level(e[0]), shown_level(e[1]), shown_level(e[2])});
    }
    return out;
}

bool screen_shows(const Tmux &tmux, const Frame &frame)
{
    std::vector<Rgb> want = expected_picture(frame), got;
    for (int tries = 0; tries < 150; tries++) {
        got = decode_capture(tmux.run("capture-pane -p -e -N -t kv"), 320, 100);
        if (got == want)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (size_t i = 0; i < want.size(); i++)
        if (!(got[i] == want[i])) {
            ADD_FAILURE() << "first difference at pixel (" << i % 320 << ", " << i / 320
                          << "): shows " << got[i].r << "," << got[i].g << "," << got[i].b
                          << " instead of " << want[i].r << "," << want[i].g << "," << want[i].b;
            break;
        }
    return false;
}

bool wait_for_file(const std::string &path)
{
    for (int tries = 0; tries < 150 && !file_exists(path); tries++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return file_exists(path);
}

TEST(TerminalEndToEnd, ShowsSavesAndRestores)
{
    if (shell("command -v tmux").empty())
        GTEST_SKIP() << "tmux is not installed";
    ScratchDir dir, reference;
    dir.write("demo.grp", fixture::read_file(DEMO_GRP));
    // what the in-memory screen shows for Space, F10, Esc
    Session want = run_viewer({reference.write("demo.grp", fixture::read_file(DEMO_GRP))},
                              {KEY_SPACE_BAR, KEY_F10, KEY_ESC}, reference.dir());
    ASSERT_EQ(want.frames.size(), 3u);

    Tmux tmux;
    std::string script = "cd " + dir.dir() + " && stty -a > before.txt && env -u DISPLAY -u " +
                         "WAYLAND_DISPLAY " + KVSHOW + " demo.grp > out.txt; echo \\$? > " +
                         "status.txt; stty -a > after.txt; sleep 60";
    tmux.run("new-session -d -s kv -x 330 -y 110 \"" + script + "\"");
    ASSERT_TRUE(screen_shows(tmux, want.frames[0])) << "the first tile, 1:1 at the top left";
    tmux.run("send-keys -t kv Space");
    ASSERT_TRUE(screen_shows(tmux, want.frames[1])) << "the second tile";
    tmux.run("send-keys -t kv F10");
    ASSERT_TRUE(screen_shows(tmux, want.frames[2])) << "the third tile right after F10";
    tmux.run("send-keys -t kv Escape");
    ASSERT_TRUE(wait_for_file(dir.path("after.txt")));

    EXPECT_EQ(as_string(fixture::read_file(dir.path("status.txt"))), "0\n");
    EXPECT_EQ(as_string(fixture::read_file(dir.path("out.txt"))), want.out);
    EXPECT_EQ(fixture::read_file(dir.path("hsi00001.raw")),
              fixture::read_file(reference.path("hsi00001.raw")));
    EXPECT_FALSE(fixture::read_file(reference.path("hsi00001.raw")).empty());
    EXPECT_EQ(fixture::read_file(dir.path("before.txt")), fixture::read_file(dir.path("after.txt")))
        << "the terminal's settings must come back exactly";
}

TEST(TerminalEndToEnd, ReadErrorLeavesGraphicsModeFirst)
{
    if (shell("command -v tmux").empty() || !strace_works())
        GTEST_SKIP() << "tmux or strace cannot run here";
    ScratchDir dir;
    dir.write("demo.grp", fixture::read_file(DEMO_GRP));
    Tmux tmux;
    // the tile tables are read with pread: the first one fails, after the
    // screen went to graphics mode and before any key is awaited
    std::string script = "cd " + dir.dir() + " && stty -a > before.txt && env -u DISPLAY -u " +
                         "WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 strace -o /dev/null " +
                         "-P demo.grp -e inject=pread64:error=EIO:when=1+ " + KVSHOW +
                         " demo.grp > out.txt; echo \\$? > status.txt; stty -a > after.txt; " +
                         "sleep 60";
    tmux.run("new-session -d -s kv -x 330 -y 110 \"" + script + "\"");
    ASSERT_TRUE(wait_for_file(dir.path("after.txt")));
    EXPECT_EQ(as_string(fixture::read_file(dir.path("status.txt"))), "6\n");
    EXPECT_EQ(as_string(fixture::read_file(dir.path("out.txt"))),
              "\nKorvane graphics viewer v0.9 by Perrowin\ncan't read input file\n");
    EXPECT_EQ(fixture::read_file(dir.path("before.txt")), fixture::read_file(dir.path("after.txt")));
    EXPECT_EQ(tmux.run("display-message -p -t kv '#{alternate_on} #{cursor_flag}'"), "0 1\n")
        << "main screen, cursor shown";
}

}  // namespace
