// The window screen without a display: its geometry, its key table, and its
// event handling and signals on SDL's dummy video driver, chosen here only.
#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "backend.h"
#include "screen_sdl.h"

namespace {

TEST(FitPicture, LargestCentredFourByThree)
{
    struct Case {
        int out_w, out_h;
        FitRect want;
    };
    const Case cases[] = {
        {960, 720, {0, 0, 960, 720}},      // the window's own size: no bars
        {1000, 600, {100, 0, 800, 600}},   // too wide: bars left and right
        {960, 1000, {0, 140, 960, 720}},   // too tall: bars above and below
        {1920, 1080, {240, 0, 1440, 1080}},
        {641, 480, {0, 0, 640, 480}},      // an odd pixel left over goes right
    };
    for (const Case &c : cases) {
        FitRect r = fit_picture(c.out_w, c.out_h, 4, 3);
        EXPECT_EQ((std::vector<int>{r.x, r.y, r.w, r.h}),
                  (std::vector<int>{c.want.x, c.want.y, c.want.w, c.want.h}))
            << c.out_w << " x " << c.out_h;
    }
}

TEST(WindowKeyCode, PhysicalKeysGiveKeyboardBiosCodes)
{
    struct Case {
        int scancode;
        unsigned modifiers;
        uint16_t want;
    };
    const Case cases[] = {
        {SDL_SCANCODE_F10, 0, 0x4400},
        {SDL_SCANCODE_F1, 0, 0x3B00},
        {SDL_SCANCODE_F12, 0, 0x8600},
        // under a modifier the function keys are other keys: never F10's save
        {SDL_SCANCODE_F10, KMOD_LSHIFT, 0x5D00},
        {SDL_SCANCODE_F10, KMOD_RCTRL, 0x6700},
        {SDL_SCANCODE_F10, KMOD_LALT, 0x7100},
        {SDL_SCANCODE_F10, KMOD_LALT | KMOD_LCTRL | KMOD_LSHIFT, 0x7100},
        {SDL_SCANCODE_F10, KMOD_CTRL | KMOD_SHIFT, 0x6700},
        {SDL_SCANCODE_F10, KMOD_LGUI, 0x4400},  // the BIOS knows no Super key
        {SDL_SCANCODE_F10, KMOD_NUM | KMOD_CAPS, 0x4400},
        {SDL_SCANCODE_F1, KMOD_RSHIFT, 0x5400},
        {SDL_SCANCODE_F1, KMOD_LCTRL, 0x5E00},
        {SDL_SCANCODE_F1, KMOD_RALT, 0x6800},
        {SDL_SCANCODE_F11, KMOD_LSHIFT, 0x8700},
        {SDL_SCANCODE_F12, KMOD_LCTRL, 0x8A00},
        {SDL_SCANCODE_F12, KMOD_LALT, 0x8C00},
        {SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, 0x1A1B},  // not Esc's 011Bh
        {SDL_SCANCODE_LEFTBRACKET, 0, 0x1A5B},
        {SDL_SCANCODE_BACKSLASH, KMOD_RCTRL, 0x2B1C},
        {SDL_SCANCODE_RIGHTBRACKET, KMOD_LCTRL, 0x1B1D},
        {SDL_SCANCODE_ESCAPE, 0, 0x011B},
        {SDL_SCANCODE_RETURN, 0, 0x1C0D},
        {SDL_SCANCODE_KP_ENTER, 0, 0x1C0D},
        {SDL_SCANCODE_SPACE, 0, 0x3920},
        {SDL_SCANCODE_TAB, 0, 0x0F09},
        {SDL_SCANCODE_BACKSPACE, 0, 0x0E08},
        {SDL_SCANCODE_A, 0, 0x1E61},
        {SDL_SCANCODE_A, KMOD_LSHIFT, 0x1E41},
        {SDL_SCANCODE_A, KMOD_CAPS, 0x1E41},
        {SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, 0x1E61},
        {SDL_SCANCODE_Q, 0, 0x1071},  // the key, not the letter a French layout puts there
        {SDL_SCANCODE_Z, 0, 0x2C7A},
        {SDL_SCANCODE_C, KMOD_LCTRL, 0x2E03},
        {SDL_SCANCODE_1, 0, 0x0231},
        {SDL_SCANCODE_1, KMOD_LSHIFT, 0x0221},
        {SDL_SCANCODE_0, 0, 0x0B30},
        {SDL_SCANCODE_1, KMOD_CAPS, 0x0231},  // Caps Lock shifts letters only
        {SDL_SCANCODE_MINUS, 0, 0x0C2D},
        {SDL_SCANCODE_APOSTROPHE, KMOD_LSHIFT, 0x2822},
        {SDL_SCANCODE_GRAVE, 0, 0x2960},
        {SDL_SCANCODE_SLASH, 0, 0x352F},
        {SDL_SCANCODE_SLASH, KMOD_RSHIFT, 0x353F},
        {SDL_SCANCODE_UP, 0, 0x4800},
        {SDL_SCANCODE_LEFT, 0, 0x4B00},
        {SDL_SCANCODE_PAGEDOWN, 0, 0x5100},
        {SDL_SCANCODE_DELETE, 0, 0x5300},
        {SDL_SCANCODE_KP_8, 0, 0x4800},
        {SDL_SCANCODE_KP_8, KMOD_NUM, 0x0938},
        {SDL_SCANCODE_KP_PERIOD, 0, 0x5300},
        {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, 0},  // modifiers and locks alone give nothing
        {SDL_SCANCODE_RCTRL, 0, 0},
        {SDL_SCANCODE_LALT, 0, 0},
        {SDL_SCANCODE_LGUI, 0, 0},
        {SDL_SCANCODE_CAPSLOCK, 0, 0},
        {SDL_SCANCODE_NUMLOCKCLEAR, KMOD_NUM, 0},
        {SDL_SCANCODE_UNKNOWN, 0, 0},
        {SDL_NUM_SCANCODES - 1, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(window_key_code(c.scancode, c.modifiers), c.want)
            << SDL_GetScancodeName(static_cast<SDL_Scancode>(c.scancode)) << " mod " << c.modifiers;
}

// Whether Ctrl-C is taken by the way out (while a window is up), or acts
// as it did before.
int sigint_taken()
{
    struct sigaction now = {};
    sigaction(SIGINT, nullptr, &now);
    return now.sa_handler != SIG_DFL;
}

// The backend on the dummy driver; every test closes what it opened.
class DummyWindow : public testing::Test {
  protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        window_allow_headless(1);
    }
    void TearDown() override
    {
        window_set_mode(MODE_TEXT);
        window_allow_headless(0);
        unsetenv("SDL_VIDEODRIVER");
    }

    static void open_shown()
    {
        ASSERT_EQ(window_open("/some/dir/demo.grp"), 0) << SDL_GetError();
        window_set_mode(MODE_GRAPHICS);
        ASSERT_TRUE(sigint_taken()) << "a window up takes the ending signals";
    }
};

SDL_Event key_down(SDL_Scancode scancode, Uint16 modifiers = 0, Uint8 repeat = 0)
{
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = modifiers;
    return e;
}

SDL_Event key_up(SDL_Scancode scancode)
{
    SDL_Event e = key_down(scancode);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    return e;
}

SDL_Event window_event(Uint8 what)
{
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

TEST_F(DummyWindow, EventsGiveTheFirstKeyOrEsc)
{
    struct Case {
        const char *what;
        std::vector<SDL_Event> events;
        uint16_t want;
    };
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    const Case cases[] = {
        {"plain key", {key_down(SDL_SCANCODE_SPACE)}, 0x3920},
        {"modifier alone, key up, exposed, resized, then shifted key repeat",
         {key_down(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT), key_up(SDL_SCANCODE_B),
          window_event(SDL_WINDOWEVENT_EXPOSED), window_event(SDL_WINDOWEVENT_SIZE_CHANGED),
          key_down(SDL_SCANCODE_A, KMOD_LSHIFT, 1)},
         0x1E41},
        {"F10", {window_event(SDL_WINDOWEVENT_FOCUS_GAINED), key_down(SDL_SCANCODE_F10)}, 0x4400},
        {"Shift+F10 is another key", {key_down(SDL_SCANCODE_F10, KMOD_LSHIFT)}, 0x5D00},
        {"window closed", {window_event(SDL_WINDOWEVENT_CLOSE), key_down(SDL_SCANCODE_SPACE)}, 0x011B},
        {"quit", {quit}, 0x011B},
    };
    for (const Case &c : cases) {
        open_shown();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // what showing the window queued
        for (SDL_Event e : c.events)
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        EXPECT_EQ(window_read_key(), c.want) << c.what;
        window_set_mode(MODE_TEXT);
    }
}

TEST_F(DummyWindow, AfterCloseEveryKeyIsEscUntilTextMode)
{
    open_shown();
    SDL_Event close = window_event(SDL_WINDOWEVENT_CLOSE);
    SDL_PushEvent(&close);
    EXPECT_EQ(window_read_key(), 0x011B);
    SDL_Event key = key_down(SDL_SCANCODE_SPACE);
    SDL_PushEvent(&key);
    EXPECT_EQ(window_read_key(), 0x011B) << "a closed window takes no keys";
    window_set_mode(MODE_TEXT);
    EXPECT_EQ(window_read_key(), 0x011B) << "no window, no keys";
    EXPECT_FALSE(sigint_taken()) << "text mode gives the signals back";
    open_shown();  // SDL starts afresh after SDL_Quit
    key = key_down(SDL_SCANCODE_X);
    SDL_PushEvent(&key);
    EXPECT_EQ(window_read_key(), 0x2D78);
}

TEST_F(DummyWindow, NoVideoDriverFailsQuietlyAndUndoesEverything)
{
    setenv("SDL_VIDEODRIVER", "none-such", 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int opened = window_open("demo.grp");
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(out + err, "");
    EXPECT_FALSE(sigint_taken());
    EXPECT_EQ(SDL_WasInit(0), 0u) << "SDL must be shut down again";
    window_set_mode(MODE_GRAPHICS);  // screen.cpp never does this, but it must not wait
    EXPECT_EQ(window_read_key(), 0x011B);
    window_set_mode(MODE_TEXT);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_EQ(window_open("demo.grp"), 0);
}

// Whoever chose them, the drivers that draw nowhere are no window: the run
// would wait for keys from a window nobody sees. The terminal is used then.
TEST(Window, DriversThatDrawNowhereAreNeverAWindow)
{
    for (const char *driver : {"dummy", "offscreen", "none-such,dummy"}) {
        setenv("SDL_VIDEODRIVER", driver, 1);
        EXPECT_EQ(window_open("demo.grp"), 1) << driver;
        EXPECT_EQ(SDL_WasInit(0), 0u) << driver;
        EXPECT_FALSE(sigint_taken()) << driver;
    }
    unsetenv("SDL_VIDEODRIVER");
}

// Ctrl-C, kill and a hang-up close the window and end the run as the
// terminal screen does: 128 + the signal.
TEST_F(DummyWindow, SignalsEndTheRunWithTheirStatus)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int cases[][2] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto &c : cases) {
        EXPECT_EXIT(
            {
                open_shown();
                kill(getpid(), c[0]);  // to the process, as a terminal or kill sends it
                window_read_key();
                _exit(99);  // not reached: the key wait ends the run
            },
            testing::ExitedWithCode(c[1]), "")
            << "signal " << c[0];
    }
}

}  // namespace
