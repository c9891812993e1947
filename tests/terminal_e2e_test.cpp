// The real kvshow in a real terminal: tmux runs it detached, keys go in with
// send-keys and the screen comes back with capture-pane. What the terminal
// shows must be exactly what the in-memory screen shows for the same keys.
// Built with KV_WINE_CONSOLE, it holds the Windows kvshow.exe to the same in
// the console that Wine makes of the terminal, and checks the console's
// modes before and after it (console_modes.exe runs it and reports them).
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cstdio>
#include <thread>

#include "backend.h"
#include "screen.h"
#include "terminal_colours.h"
#include "viewer_session.h"

namespace {

#ifdef KV_WINE_CONSOLE
// Under Wine, with no display (so no window), in the build tree's prefix.
const std::string kvshow_command = std::string("WINEPREFIX=") + KV_WINEPREFIX + " WINEDEBUG=-all " +
                                   KV_WINE + " " + CONSOLE_MODES + " modes.txt " + KVSHOW;

// What the program printed, in Windows' text mode.
std::string printed(const std::string &text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}
#else
const std::string kvshow_command = KVSHOW;

std::string printed(const std::string &text)
{
    return text;
}
#endif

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
[[maybe_unused]] std::vector<Rgb> decode_capture(const std::string &capture, int cols, int rows)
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
[[maybe_unused]] std::vector<Rgb> expected_picture(const Frame &f)
{
    std::vector<Rgb> out;
    for (int i = 0; i < 64000; i++) {
        const unsigned char *e = &f.dac[3 * static_cast<size_t>(f.pixels[i])];
        out.push_back(Rgb{shown_level(e[0]), shown_level(e[1]), shown_level(e[2])});
    }
    return out;
}

#ifdef KV_WINE_CONSOLE
// Wine's console does not always put a large write on the terminal as it was
// written (some cells land a line lower, the more so the larger the write),
// so what it draws is no measure of the picture: the console screen's bytes
// are checked through a pipe, the encoder in the POSIX terminal. Here half
// blocks only tell that kvshow has shown a picture and waits for a key.
bool screen_shows(const Tmux &tmux, const std::vector<Rgb> &)
{
    for (int tries = 0; tries < 150; tries++) {
        std::string capture = tmux.run("capture-pane -p -N -t kv");
        if (capture.find("\xE2\x96\x80") != std::string::npos ||
            capture.find("\xE2\x96\x84") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "kvshow.exe drew no picture in Wine's console";
    return false;
}
#else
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
#endif

#ifdef KV_WINE_CONSOLE
// The console's input and output modes, as console_modes.exe saw them
// before and after kvshow.exe.
void expect_modes_kept(const ScratchDir &dir)
{
    std::string report = as_string(fixture::read_file(dir.path("modes.txt")));
    size_t after = report.find("after ");
    ASSERT_EQ(report.substr(0, 7), "before ") << report;
    ASSERT_NE(after, std::string::npos) << report;
    EXPECT_EQ(report.find("no console"), std::string::npos) << report;
    EXPECT_EQ(report.substr(7, report.find('\n') - 7),
              report.substr(after + 6, report.find('\n', after) - after - 6))
        << "the console's modes must come back exactly: " << report;
}
#endif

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
    // \$?: the shell that starts tmux must leave $? to the pane's shell
    std::string script = "cd " + dir.dir() + " && stty -a > before.txt && env -u DISPLAY -u " +
                         "WAYLAND_DISPLAY " + kvshow_command + " demo.grp > out.txt; echo \\$? > " +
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
    EXPECT_EQ(as_string(fixture::read_file(dir.path("out.txt"))), printed(want.out));
    EXPECT_EQ(fixture::read_file(dir.path("hsi00001.raw")),
              fixture::read_file(reference.path("hsi00001.raw")));
    EXPECT_FALSE(fixture::read_file(reference.path("hsi00001.raw")).empty());
    EXPECT_EQ(fixture::read_file(dir.path("before.txt")), fixture::read_file(dir.path("after.txt")))
        << "the terminal's settings must come back exactly";
#ifdef KV_WINE_CONSOLE
    expect_modes_kept(dir);
#endif
}

#ifdef KV_WINE_CONSOLE
// Ctrl-C in the middle of a run: status 130, the terminal and the console's
// modes as they were, no second banner. (The POSIX terminal's Ctrl-C is a
// case of the ways-out table below.)
TEST(TerminalEndToEnd, CtrlCEndsWith130AndRestores)
{
    if (shell("command -v tmux").empty())
        GTEST_SKIP() << "tmux is not installed";
    ScratchDir dir, reference;
    dir.write("demo.grp", fixture::read_file(DEMO_GRP));
    Session want = run_viewer({reference.write("demo.grp", fixture::read_file(DEMO_GRP))},
                              {KEY_SPACE_BAR}, reference.dir());
    ASSERT_GE(want.frames.size(), 2u);

    Tmux tmux;
    std::string script = "cd " + dir.dir() + " && stty -a > before.txt && env -u DISPLAY -u " +
                         "WAYLAND_DISPLAY " + kvshow_command + " demo.grp > out.txt; echo \\$? > " +
                         "status.txt; stty -a > after.txt; sleep 60";
    tmux.run("new-session -d -s kv -x 330 -y 110 \"" + script + "\"");
    ASSERT_TRUE(screen_shows(tmux, want.frames[0]));
    tmux.run("send-keys -t kv Space");
    ASSERT_TRUE(screen_shows(tmux, want.frames[1]));
    tmux.run("send-keys -t kv C-c");
    ASSERT_TRUE(wait_for_file(dir.path("after.txt")));

    EXPECT_EQ(as_string(fixture::read_file(dir.path("status.txt"))), "130\n");
    EXPECT_EQ(as_string(fixture::read_file(dir.path("out.txt"))),
              printed("\nKorvane graphics viewer v0.9 by Perrowin\n"));
    EXPECT_EQ(fixture::read_file(dir.path("before.txt")), fixture::read_file(dir.path("after.txt")))
        << "the terminal's settings must come back exactly";
#ifdef KV_WINE_CONSOLE
    expect_modes_kept(dir);
#endif
}

// Names on the console: no byte of a hostile archive's names reaches it as a
// control code. Wine's console in tmux has code page 437, so each byte
// outside 20h..7Eh is '?' and the screen is not cleared by the name.
TEST(TerminalEndToEnd, NamesReachTheConsoleAsCharacters)
{
    if (shell("command -v tmux").empty())
        GTEST_SKIP() << "tmux is not installed";
    ScratchDir dir;
    dir.write("g.grp", fixture::group({{std::string("\x1b[2J\x7f\x82\xff", 7), fixture::text("abc")},
                                       {"plain.txt", fixture::text("x")}},
                                      std::string("S\x01\x1b[H\x82\xff", 7)));
    Tmux tmux;
    std::string script = "cd " + dir.dir() + " && env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX=" +
                         KV_WINEPREFIX + " WINEDEBUG=-all " + KV_WINE + " " + KVLIST +
                         " g.grp; echo \\$? > status.txt; sleep 60";
    tmux.run("new-session -d -s kv -x 80 -y 20 \"" + script + "\"");
    ASSERT_TRUE(wait_for_file(dir.path("status.txt")));
    EXPECT_EQ(as_string(fixture::read_file(dir.path("status.txt"))), "0\n");
    std::string shown = tmux.run("capture-pane -p -t kv");
    EXPECT_EQ(shown.substr(0, shown.find("\n\n\n\n")),
              "Korvane GRP file index lister v0.9 by Perrowin\n"
              "\n"
              "file signature: S??[H??, entry count: 2 (2h)\n"
              "\n"
              "  entry name   offset     size\n"
              "     ?[2J???       30        3\n"
              "   plain.txt       33        1");
}
#endif

// The window's libraries are loaded only for a window: a run in a terminal
// maps none of them, nor does one that finds no screen at all.
TEST(TerminalEndToEnd, LoadsNoWindowLibraries)
{
    if (shell("command -v tmux").empty())
        GTEST_SKIP() << "tmux is not installed";
    const char *window_libraries[] = {"libSDL2", "libX11", "libwayland", "libasound", "libpulse"};
    ScratchDir dir;
    dir.write("demo.grp", fixture::read_file(DEMO_GRP));
    Session want = run_viewer({dir.path("demo.grp")}, {}, dir.dir());
    Tmux tmux;
    tmux.run("new-session -d -s kv -x 330 -y 110 \"cd " + dir.dir() +
             " && exec env -u DISPLAY -u WAYLAND_DISPLAY " + KVSHOW + " demo.grp\"");
    ASSERT_TRUE(screen_shows(tmux, want.frames[0]));
    std::string pid = tmux.run("display-message -p -t kv '#{pane_pid}'");
    pid.erase(pid.find_last_not_of("\n") + 1);
    std::string maps = as_string(fixture::read_file("/proc/" + pid + "/maps"));
    ASSERT_NE(maps.find("libc"), std::string::npos) << "the maps of kvshow, pid " << pid;
    for (const char *library : window_libraries)
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped in a terminal run";
    tmux.run("send-keys -t kv Escape");

    RunResult none = run_program("/usr/bin/env", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                                  "LD_DEBUG=libs", "setsid", "-w", KVSHOW,
                                                  dir.path("demo.grp")});
    EXPECT_EQ(none.status, 5) << "no terminal and no display: " << none.out;
    EXPECT_NE(none.err.find("find library"), std::string::npos) << "the loader's trace is there";
    for (const char *library : window_libraries)
        EXPECT_EQ(none.err.find(library), std::string::npos) << library << " is loaded without a screen";
}

// The picture as the terminal shows it scaled into cols x rows cells: the
// largest picture of the same shape, each shown pixel sampled at its centre;
// every cell beyond it black. The cells over the status line, of
// `status_length` characters, show it as text: in its background colour
// here, as the capture's text holds no pixels (the right column of every
// glyph is clear, so pixel (7, 0) is that colour).
std::vector<Rgb> expected_scaled(const Frame &f, int cols, int rows, int status_length)
{
    std::vector<Rgb> picture = expected_picture(f);
    FitRect r = fit_picture(cols, 2 * rows, 320, 200);
    std::vector<Rgb> out(static_cast<size_t>(cols * rows * 2), Rgb{0, 0, 0});
    for (int y = 0; y < r.h; y++)
        for (int x = 0; x < r.w; x++) {
            int sx = (2 * x + 1) * 320 / (2 * r.w), sy = (2 * y + 1) * 200 / (2 * r.h);
            int cell_top = (2 * (y & ~1) + 1) * 200 / (2 * r.h);  // the cell's upper half row
            bool status = sx < 8 * status_length && cell_top < 8;
            out[static_cast<size_t>(y * cols + x)] = picture[status ? 7 : static_cast<size_t>(sy * 320 + sx)];
        }
    return out;
}

// The first tile's status line, "0 0, 64 64, 10 20".
const int FIRST_STATUS_LENGTH = 17;

bool screen_shows_scaled(const Tmux &tmux, const Frame &frame, int cols, int rows)
{
    std::vector<Rgb> want = expected_scaled(frame, cols, rows, FIRST_STATUS_LENGTH), got;
    for (int tries = 0; tries < 150; tries++) {
        got = decode_capture(tmux.run("capture-pane -p -e -N -t kv"), cols, rows);
        if (got == want)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (size_t i = 0; i < want.size(); i++)
        if (!(got[i] == want[i])) {
            ADD_FAILURE() << "first difference at (" << i % static_cast<size_t>(cols) << ", "
                          << i / static_cast<size_t>(cols) << "): shows " << got[i].r << ","
                          << got[i].g << "," << got[i].b << " instead of " << want[i].r << ","
                          << want[i].g << "," << want[i].b;
            break;
        }
    return false;
}

bool wait_for_text(const std::string &path)
{
    for (int tries = 0; tries < 150; tries++) {
        std::string t = file_exists(path) ? as_string(fixture::read_file(path)) : "";
        if (!t.empty() && t.back() == '\n')
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// What the terminal is showing: the alternate screen or the main one, and
// whether the cursor is shown.
std::string screen_state(const Tmux &tmux)
{
    return tmux.run("display-message -p -t kv '#{alternate_on} #{cursor_flag}'");
}

bool wait_for_state(const Tmux &tmux, const std::string &state)
{
    for (int tries = 0; tries < 150; tries++) {
        if (screen_state(tmux) == state)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

const std::string banner = "\nKorvane graphics viewer v0.9 by Perrowin\n";

// One way out of the viewer, driven through an interactive shell in tmux.
struct WayOut {
    const char *what;
    int cols, rows;
    std::string prefix;  // before the viewer in its command line
    // after the first tile showed; false when something it checked failed
    bool (*act)(const Tmux &tmux, const ScratchDir &dir, const Session &want);
    int status;
    std::string out;
    bool pane_stays = true;  // false: the terminal itself is gone, nothing to compare
};

void PrintTo(const WayOut &w, std::ostream *os)
{
    *os << w.what;
}

std::string viewer_pid(const ScratchDir &dir)
{
    std::string pid = as_string(fixture::read_file(dir.path("pid.txt")));
    return pid.substr(0, pid.find('\n'));
}

bool press_escape(const Tmux &tmux, const ScratchDir &, const Session &)
{
    tmux.run("send-keys -t kv Escape");
    return true;
}

const WayOut ways_out[] = {
    {"Ctrl-C", 330, 110, "",
     [](const Tmux &tmux, const ScratchDir &, const Session &) {
         tmux.run("send-keys -t kv C-c");
         return true;
     },
     130, banner},
    {"SIGTERM", 330, 110, "",
     [](const Tmux &, const ScratchDir &dir, const Session &) {
         return kill(std::stoi(viewer_pid(dir)), SIGTERM) == 0;
     },
     143, banner},
    {"SIGHUP", 330, 110, "",
     [](const Tmux &, const ScratchDir &dir, const Session &) {
         return kill(std::stoi(viewer_pid(dir)), SIGHUP) == 0;
     },
     129, banner},
    {"Ctrl-Z gives the terminal back, fg takes it again and redraws", 330, 110, "",
     [](const Tmux &tmux, const ScratchDir &dir, const Session &want) {
         tmux.run("send-keys -t kv C-z");
         EXPECT_TRUE(wait_for_state(tmux, "0 1\n")) << "main screen and cursor while stopped";
         tmux.run("send-keys -t kv -l 'stty -a > stopped.txt'");
         tmux.run("send-keys -t kv Enter");
         EXPECT_TRUE(wait_for_text(dir.path("stopped.txt")));
         EXPECT_EQ(fixture::read_file(dir.path("stopped.txt")),
                   fixture::read_file(dir.path("before.txt")))
             << "the settings while stopped";
         tmux.run("send-keys -t kv -l fg");
         tmux.run("send-keys -t kv Enter");
         EXPECT_TRUE(screen_shows(tmux, want.frames[0])) << "redrawn after fg";
         return press_escape(tmux, dir, want);
     },
     0, banner + banner},
    // LeakSanitizer's check at exit stops the process with ptrace, which can
    // hang for ever once its terminal has hung up (the process group is
    // orphaned then); the sanitizer build leaves that check out here only.
    {"end of input acts as Esc", 330, 110, "trap '' HUP; export ASAN_OPTIONS=detect_leaks=0; ",
     [](const Tmux &tmux, const ScratchDir &, const Session &) {
         tmux.run("kill-pane -t kv");  // the terminal hangs up; SIGHUP is ignored
         return true;
     },
     0, banner + banner, false},
    {"a resize redraws, scaled and then 1:1 again", 330, 110, "",
     [](const Tmux &tmux, const ScratchDir &dir, const Session &want) {
         tmux.run("resize-window -t kv -x 200 -y 60");
         EXPECT_TRUE(screen_shows_scaled(tmux, want.frames[0], 200, 60));
         tmux.run("resize-window -t kv -x 330 -y 110");
         EXPECT_TRUE(screen_shows(tmux, want.frames[0]));
         return press_escape(tmux, dir, want);
     },
     0, banner + banner},
    {"an escape sequence split across two reads is one key (F10)", 330, 110, "",
     [](const Tmux &tmux, const ScratchDir &dir, const Session &want) {
         // the server writes the halves 20 ms apart, inside the lone-Esc wait
         tmux.run("send-keys -t kv -H 1b 5b 32 \\; run-shell 'sleep 0.02' \\; "
                  "send-keys -t kv -H 31 7e");
         EXPECT_TRUE(screen_shows(tmux, want.frames[1])) << "the next tile";
         EXPECT_TRUE(wait_for_file(dir.path("hsi00000.raw"))) << "F10 saved the first";
         return press_escape(tmux, dir, want);
     },
     0, banner + banner},
    {"320 x 100 cells show 1:1", 320, 100, "",
     [](const Tmux &tmux, const ScratchDir &dir, const Session &want) {
         // the first tile showed 1:1 already; the last column is the picture's
         return press_escape(tmux, dir, want);
     },
     0, banner + banner},
    {"319 x 100 cells scale", 319, 100, "",
     [](const Tmux &tmux, const ScratchDir &dir, const Session &want) {
         EXPECT_TRUE(screen_shows_scaled(tmux, want.frames[0], 319, 100));
         return press_escape(tmux, dir, want);
     },
     0, banner + banner},
    {"SDL's dummy driver is no window: the terminal is the screen", 330, 110,
     "export SDL_VIDEODRIVER=dummy; ", press_escape, 0, banner + banner},
    {"a failed read gives the terminal back first", 330, 110,
     "export ASAN_OPTIONS=detect_leaks=0; strace -o /dev/null -P demo.grp "
     "-e inject=pread64:error=EIO:when=1+ ",
     // the first tile file's tables fail, in graphics mode before any key
     [](const Tmux &, const ScratchDir &, const Session &) { return true; },
     6, banner + "can't read input file\n"},
};

class TerminalWayOut : public ::testing::TestWithParam<WayOut> {};

TEST_P(TerminalWayOut, EndsWithTheTerminalRestored)
{
    const WayOut &w = GetParam();
    if (shell("command -v tmux").empty())
        GTEST_SKIP() << "tmux is not installed";
    if (w.prefix.find("strace") != std::string::npos && !strace_works())
        GTEST_SKIP() << "strace cannot trace programs here";
    ScratchDir dir, reference;
    dir.write("demo.grp", fixture::read_file(DEMO_GRP));
    Session want = run_viewer({reference.write("demo.grp", fixture::read_file(DEMO_GRP))},
                              {KEY_F10, KEY_ESC}, reference.dir());
    ASSERT_EQ(want.frames.size(), 2u);

    Tmux tmux;
    tmux.run("new-session -d -s kv -x " + std::to_string(w.cols) + " -y " +
             std::to_string(w.rows) + " \"env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
             "HISTFILE=/dev/null PS1='$ ' bash --norc --noprofile -i\" \\; set-option -g status off");
    // the viewer's pid from the shell that becomes it; the status as it ends.
    // The interactive shell runs the lines itself, with its job control.
    std::string line = "cd " + dir.dir() + " && stty -a > before.txt; (" + w.prefix +
                       "sh -c 'echo $$ > pid.txt; exec \"$0\" demo.grp' " + KVSHOW +
                       " > out.txt; echo $? > status.txt); stty -a > after.txt\n";
    dir.write("run.sh", fixture::text(line));
    tmux.run("send-keys -t kv -l '. " + dir.path("run.sh") + "'");
    tmux.run("send-keys -t kv Enter");
    if (w.status != 6) {
        ASSERT_TRUE(w.cols >= 320 && w.rows >= 100 ? screen_shows(tmux, want.frames[0])
                                                   : true)
            << "the first tile, 1:1";
    }
    ASSERT_TRUE(wait_for_text(dir.path("pid.txt")));
    ASSERT_TRUE(w.act(tmux, dir, want));
    ASSERT_TRUE(wait_for_text(dir.path("status.txt")));
    EXPECT_EQ(as_string(fixture::read_file(dir.path("status.txt"))), std::to_string(w.status) + "\n");
    EXPECT_EQ(as_string(fixture::read_file(dir.path("out.txt"))), w.out);
    if (w.pane_stays) {
        ASSERT_TRUE(wait_for_text(dir.path("after.txt")));
        EXPECT_EQ(fixture::read_file(dir.path("before.txt")), fixture::read_file(dir.path("after.txt")))
            << "stty -a unchanged";
        EXPECT_EQ(screen_state(tmux), "0 1\n") << "main screen, cursor shown";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalWayOut, ::testing::ValuesIn(ways_out),
                         [](const ::testing::TestParamInfo<WayOut> &i) {
                             return "case" + std::to_string(i.index);
                         });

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

// A script that runs kvshow in `dir` with TERM set, keeps its status, then
// does `then`; in a file, so that no shell on the way expands its $?.
std::string kvshow_script(const ScratchDir &dir, const std::string &name, const std::string &term,
                          const std::string &then)
{
    std::string text = "cd " + dir.dir() + "\nenv -u DISPLAY -u WAYLAND_DISPLAY -u KVSHOW_SCREEN TERM=" + term +
                       " " + KVSHOW + " demo.grp > out.txt\necho $? > status.txt\n" + then + "\n";
    return dir.write(name, fixture::Bytes(text.begin(), text.end()));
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
        tmux.run("new-session -d -s kv -x 330 -y 110 \"sh " + kvshow_script(dir, "run.sh", c.term, "sleep 60") +
                 "\"");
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
    std::string script = kvshow_script(dir, "run.sh", "tmux-256color",
                                       "IFS= read -r -s -t 1 -n 1 key\nprintf %s \"$key\" > left.txt\nsleep 60");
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
    tmux.run("new-session -d -s kv -x 330 -y 110 \"" + wait_go + "sh " +
             kvshow_script(dir, "run.sh", "tmux-256color", "touch done; sleep 60") + "\"");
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
