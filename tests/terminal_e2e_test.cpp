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
#include "terminal_colours.h"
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

// A private tmux server, killed whatever happens; each one its own.
int tmux_servers;
struct Tmux {
    std::string socket = "kvshow-test-" + std::to_string(getpid()) + "-" + std::to_string(tmux_servers++);
    std::string config = "/dev/null";
    std::string run(const std::string &args) const
    {
        return shell("tmux -L " + socket + " -f " + config + " " + args + " 2>/dev/null");
    }
    ~Tmux() { run("kill-server"); }
};

struct Rgb {
    int r = -1, g = -1, b = -1;  // -1: the terminal's default colour
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

Rgb rgb_of(uint32_t c)
{
    return Rgb{static_cast<int>(c >> 16), static_cast<int>((c >> 8) & 255), static_cast<int>(c & 255)};
}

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
                } else if ((p[k] == 38 || p[k] == 48) && k + 2 < p.size() && p[k + 1] == 5) {
                    int n = p[k + 2];
                    (p[k] == 38 ? fg : bg) = rgb_of(n < 16 ? terminal_colours::console_rgb(n)
                                                           : terminal_colours::xterm_rgb(n));
                    k += 2;
                } else if ((p[k] >= 30 && p[k] <= 37) || (p[k] >= 90 && p[k] <= 97)) {
                    fg = rgb_of(terminal_colours::console_rgb(p[k] % 10 + (p[k] >= 90 ? 8 : 0)));
                } else if (p[k] >= 40 && p[k] <= 47) {
                    bg = rgb_of(terminal_colours::console_rgb(p[k] - 40));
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

bool screen_shows(const Tmux &tmux, const std::vector<Rgb> &want)
{
    std::vector<Rgb> got;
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

bool screen_shows(const Tmux &tmux, const Frame &frame)
{
    return screen_shows(tmux, expected_picture(frame));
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
                         "WAYLAND_DISPLAY " + KVSHOW + " demo.grp > out.txt; echo $? > " +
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

// ---- what TERM names, and what is left when the run ends ----

// The 320 x 200 picture of a frame in half blocks of 256 or 16 colours.
std::vector<Rgb> expected_at_depth(const Frame &f, PictureMode mode)
{
    std::vector<Rgb> exact = expected_picture(f), out(exact.size());
    auto pack = [](const Rgb &c) { return terminal_colours::pack(c.r, c.g, c.b); };
    for (int y = 0; y < 200; y += 2)
        for (int x = 0; x < 320; x++) {
            auto cell = terminal_colours::expected_cell(mode, pack(exact[y * 320 + x]),
                                                        pack(exact[(y + 1) * 320 + x]));
            out[y * 320 + x] = rgb_of(cell.first);
            out[(y + 1) * 320 + x] = rgb_of(cell.second);
        }
    return out;
}

std::string start_script(const ScratchDir &dir, const std::string &term, const std::string &then)
{
    return "cd " + dir.dir() + " && env -u DISPLAY -u WAYLAND_DISPLAY -u KVSHOW_SCREEN TERM=" + term + " " +
           KVSHOW + " demo.grp > out.txt; echo $? > status.txt; " + then;
}

// GNU screen and the Linux console get the colours they can show, each DAC
// colour the nearest entry, the brighter of a cell's two in front on the console.
TEST(TerminalEndToEnd, ColoursAtTheDepthTermNames)
{
    if (shell("command -v tmux").empty())
        GTEST_SKIP() << "tmux is not installed";
    ScratchDir dir;
    dir.write("demo.grp", fixture::read_file(DEMO_GRP));
    Session want = run_viewer({DEMO_GRP}, {}, dir.dir());
    ASSERT_FALSE(want.frames.empty());
    const struct {
        const char *term;
        PictureMode mode;
    } cases[] = {{"screen", PICTURE_256}, {"rxvt-unicode-256color", PICTURE_256}, {"linux", PICTURE_16}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.term);
        Tmux tmux;
        tmux.run("new-session -d -s kv -x 330 -y 110 \"" + start_script(dir, c.term, "sleep 60") + "\"");
        EXPECT_TRUE(screen_shows(tmux, expected_at_depth(want.frames[0], c.mode)));
    }
}

// Without an alternate screen (GNU screen's default, the Linux console) the
// picture must not stay behind; keys typed past the last tile must not reach
// the shell. Meanwhile, scaled down: cells beyond the picture black and the
// status line as text.
TEST(TerminalEndToEnd, LeavesNoPictureNorKeysBehind)
{
    if (shell("command -v tmux").empty() || shell("command -v bash").empty())
        GTEST_SKIP() << "tmux or bash is not installed";
    ScratchDir dir;
    dir.write("demo.grp", fixture::read_file(DEMO_GRP));
    auto text_file = [&dir](const std::string &name, const std::string &text) {
        return dir.write(name, fixture::Bytes(text.begin(), text.end()));
    };
    Tmux tmux;
    tmux.config = text_file("tmux.conf", "set -g alternate-screen off\n");
    // then what reaches the shell: a key within a second, or nothing
    std::string script = text_file(
        "run.sh", start_script(dir, "tmux-256color", "\n") +
                      "IFS= read -r -s -t 1 -n 1 key\nprintf %s \"$key\" > left.txt\nsleep 60\n");
    tmux.run("new-session -d -s kv -x 100 -y 30 \"bash --norc --noprofile " + script + "\"");
    std::string text;
    for (int tries = 0; tries < 150; tries++) {
        text = tmux.run("capture-pane -p -t kv");
        if (text.find("0 0, 64 64, 10 20") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // 100 x 30 cells: the picture is 96 x 60 half cells, its status line text in the top row
    EXPECT_EQ(text.compare(0, 18, "0 0, 64 64, 10 20\n"), 0) << text.substr(0, text.find('\n'));
    std::vector<Rgb> pixels = decode_capture(tmux.run("capture-pane -p -e -N -t kv"), 100, 30);
    for (int y = 0; y < 60; y++)
        for (int x = 96; x < 100; x++)
            ASSERT_EQ(pixels[static_cast<size_t>(y * 100 + x)], (Rgb{0, 0, 0})) << "cell " << x << "," << y / 2;

    // far more keys than tiles, more than kvshow reads at once
    tmux.run("send-keys -t kv -l '" + std::string(400, ' ') + "'");
    ASSERT_TRUE(wait_for_file(dir.path("left.txt")));
    EXPECT_EQ(as_string(fixture::read_file(dir.path("status.txt"))), "0\n");
    EXPECT_EQ(as_string(fixture::read_file(dir.path("left.txt"))), "") << "keys reached the shell";
    std::string left = tmux.run("capture-pane -p -e -N -t kv");
    EXPECT_EQ(left.find("\xE2\x96"), std::string::npos) << "half blocks left on the screen";
    EXPECT_EQ(left.find("48;"), std::string::npos) << "coloured cells left on the screen";
}

// What tmux cannot show, by the bytes kvshow sends: the wheel's mode 1007
// asked, turned off, and put back (tmux does not say: on); every frame in
// synchronized output, ended on leaving too. Ctrl+S saves as F10 does.
TEST(TerminalEndToEnd, WheelModeSynchronizedOutputAndCtrlS)
{
    if (shell("command -v tmux").empty())
        GTEST_SKIP() << "tmux is not installed";
    ScratchDir dir, reference;
    dir.write("demo.grp", fixture::read_file(DEMO_GRP));
    Session want = run_viewer({reference.write("demo.grp", fixture::read_file(DEMO_GRP))},
                              {KEY_SPACE_BAR, KEY_F10, KEY_ESC}, reference.dir());
    Tmux tmux;
    std::string wait_go = "while [ ! -e " + dir.path("go") + " ]; do sleep 0.05; done; ";
    tmux.run("new-session -d -s kv -x 330 -y 110 \"" + wait_go +
             start_script(dir, "tmux-256color", "touch done; sleep 60") + "\"");
    tmux.run("pipe-pane -O -t kv 'cat > " + dir.path("bytes") + "'");
    dir.write("go", fixture::Bytes{});
    ASSERT_TRUE(screen_shows(tmux, want.frames[0]));
    tmux.run("send-keys -t kv Space");
    ASSERT_TRUE(screen_shows(tmux, want.frames[1]));
    tmux.run("send-keys -t kv C-s");
    ASSERT_TRUE(screen_shows(tmux, want.frames[2]));
    tmux.run("send-keys -t kv Escape");
    ASSERT_TRUE(wait_for_file(dir.path("done")));
    EXPECT_EQ(as_string(fixture::read_file(dir.path("status.txt"))), "0\n");
    EXPECT_EQ(fixture::read_file(dir.path("hsi00001.raw")), fixture::read_file(reference.path("hsi00001.raw")));

    tmux.run("pipe-pane -t kv");  // closes the pipe
    std::string b;
    for (int tries = 0; tries < 50; tries++) {
        b = as_string(fixture::read_file(dir.path("bytes")));
        if (b.find("\x1b[?1049l") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    auto count = [&b](const std::string &what) {
        size_t n = 0;
        for (size_t at = b.find(what); at != std::string::npos; at = b.find(what, at + 1))
            n++;
        return n;
    };
    size_t asked = b.find("\x1b[?1007$p"), off = b.find("\x1b[?1007l"), first = b.find("\x1b[?2026h");
    size_t main_screen = b.find("\x1b[?1049l");
    ASSERT_NE(asked, std::string::npos);
    ASSERT_NE(main_screen, std::string::npos);
    EXPECT_LT(asked, off);
    EXPECT_LT(off, first);
    EXPECT_EQ(count("\x1b[?1007l"), 1u);
    EXPECT_EQ(b.find("\x1b[?1007h"), main_screen + 8);
    // h, l, h, l ... for the mode switch's black and each frame, one more l on leaving
    std::string order;
    for (size_t at = b.find("\x1b[?2026"); at != std::string::npos; at = b.find("\x1b[?2026", at + 1))
        order += b[at + 7];
    EXPECT_EQ(order, "hlhlhlhll");
    EXPECT_LT(b.rfind("\x1b[?2026l"), main_screen);
}

}  // namespace
