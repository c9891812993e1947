// The window screen, on SDL2: the 320 x 200 picture as the monitor showed it,
// at 4:3 (each pixel 1.2 times as tall as wide), scaled with sharp edges and
// centred between black bars in a resizable window. window_open makes the
// window hidden, which is how the screen layer learns that one can be shown;
// mode 13h shows it, mode 3 closes it and SDL with it. Keys come from the
// physical key, so the keyboard layout does not matter. The ending signals
// end the run through the host layer's way out, with 128 + signal, as on the
// terminal screen.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <strings.h>

#include "backend.h"
#include "host.h"
#include "screen_sdl.h"

namespace {

enum {
    WINDOW_WIDTH = 960,  // 3 x 320 wide and 3.6 x 200 tall: 4:3
    WINDOW_HEIGHT = 720,
    TITLE_SIZE = 256,
};

SDL_Window *window;
SDL_Renderer *renderer;
SDL_Texture *texture;
int sdl_started;
int closed;  // the user closed the window: every key is Esc from now on
char title[TITLE_SIZE];

Uint32 colours[256];  // ARGB8888 of each palette index
unsigned colours_serial;
int colours_valid;

// ---- keys ----

// US-layout characters of the keys SDL_SCANCODE_A (4) to SDL_SCANCODE_SLASH
// (56), plain and shifted: letters, digits, Enter, Esc, Backspace, Tab,
// Space, punctuation. key_code_for_char gives their BIOS codes.
const char plain_chars[] = "abcdefghijklmnopqrstuvwxyz1234567890\r\x1b\b\t -=[]\\\\;'`,./";
const char shifted_chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ!@#$%^&*()\r\x1b\b\t _+{}||:\"~<>?";
static_assert(sizeof plain_chars == 56 - 4 + 2 && sizeof shifted_chars == sizeof plain_chars);

// Keypad 1..9, 0 and '.' without Num Lock: the grey keys they double as.
const uint16_t keypad_keys[11] = {
    KEY_END, KEY_DOWN, KEY_PAGE_DOWN, KEY_LEFT,  0x4C00,    KEY_RIGHT,
    KEY_HOME, KEY_UP,  KEY_PAGE_UP,   KEY_INSERT, KEY_DELETE,
};
const char keypad_chars[] = "1234567890.";

// The function keys under Shift, Ctrl or Alt are other keys to the BIOS
// (Alt over Ctrl over Shift): F1..F10 from 5400h, 5E00h and 6800h, F11 and
// F12 from 8700h, 8900h and 8B00h. It knows no Super key.
uint16_t function_key(int scancode, unsigned modifiers)
{
    int which = modifiers & KMOD_ALT ? 3 : modifiers & KMOD_CTRL ? 2 : modifiers & KMOD_SHIFT ? 1 : 0;
    if (scancode <= SDL_SCANCODE_F10) {
        static const uint16_t f1[4] = {KEY_F1, 0x5400, 0x5E00, 0x6800};
        return static_cast<uint16_t>(f1[which] + 0x100 * (scancode - SDL_SCANCODE_F1));
    }
    static const uint16_t f11[4] = {KEY_F11, 0x8700, 0x8900, 0x8B00};
    return static_cast<uint16_t>(f11[which] + 0x100 * (scancode - SDL_SCANCODE_F11));
}

// Keys that are no characters, by scancode from SDL_SCANCODE_F1 (58).
uint16_t grey_key(int scancode, unsigned modifiers)
{
    if ((scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) ||
        scancode == SDL_SCANCODE_F11 || scancode == SDL_SCANCODE_F12)
        return function_key(scancode, modifiers);
    switch (scancode) {
    case SDL_SCANCODE_INSERT: return KEY_INSERT;
    case SDL_SCANCODE_HOME: return KEY_HOME;
    case SDL_SCANCODE_PAGEUP: return KEY_PAGE_UP;
    case SDL_SCANCODE_DELETE: return KEY_DELETE;
    case SDL_SCANCODE_END: return KEY_END;
    case SDL_SCANCODE_PAGEDOWN: return KEY_PAGE_DOWN;
    case SDL_SCANCODE_RIGHT: return KEY_RIGHT;
    case SDL_SCANCODE_LEFT: return KEY_LEFT;
    case SDL_SCANCODE_DOWN: return KEY_DOWN;
    case SDL_SCANCODE_UP: return KEY_UP;
    case SDL_SCANCODE_KP_DIVIDE: return key_code_for_char('/');
    case SDL_SCANCODE_KP_MULTIPLY: return key_code_for_char('*');
    case SDL_SCANCODE_KP_MINUS: return key_code_for_char('-');
    case SDL_SCANCODE_KP_PLUS: return key_code_for_char('+');
    case SDL_SCANCODE_KP_ENTER: return KEY_ENTER;
    default: return 0;  // modifiers, locks and keys the BIOS has no code for
    }
}

// ---- SDL itself ----

// SDL2 is loaded when a window is about to open, not when the program
// starts: a run in a terminal, or one that ends before it needs a screen,
// then loads none of SDL's libraries (X11, Wayland, sound, ...), and kvshow
// still runs where SDL2 is not installed, in the terminal. The functions used
// are looked up once, by name, into this record.
#define KV_SDL_FUNCTIONS(F) \
    F(create_renderer, SDL_CreateRenderer) \
    F(create_texture, SDL_CreateTexture) \
    F(create_window, SDL_CreateWindow) \
    F(destroy_renderer, SDL_DestroyRenderer) \
    F(destroy_texture, SDL_DestroyTexture) \
    F(destroy_window, SDL_DestroyWindow) \
    F(get_current_video_driver, SDL_GetCurrentVideoDriver) \
    F(get_num_video_drivers, SDL_GetNumVideoDrivers) \
    F(get_renderer_output_size, SDL_GetRendererOutputSize) \
    F(get_video_driver, SDL_GetVideoDriver) \
    F(init, SDL_Init) \
    F(lock_texture, SDL_LockTexture) \
    F(quit, SDL_Quit) \
    F(raise_window, SDL_RaiseWindow) \
    F(render_clear, SDL_RenderClear) \
    F(render_copy, SDL_RenderCopy) \
    F(render_present, SDL_RenderPresent) \
    F(set_hint, SDL_SetHint) \
    F(set_render_draw_color, SDL_SetRenderDrawColor) \
    F(set_texture_scale_mode, SDL_SetTextureScaleMode) \
    F(show_window, SDL_ShowWindow) \
    F(stop_text_input, SDL_StopTextInput) \
    F(unlock_texture, SDL_UnlockTexture) \
    F(wait_event, SDL_WaitEvent)

struct SdlFunctions {
#define KV_SDL_MEMBER(member, name) decltype(&name) member;
    KV_SDL_FUNCTIONS(KV_SDL_MEMBER)
#undef KV_SDL_MEMBER
};

SdlFunctions sdl;
void *sdl_library;  // stays loaded once loaded: SDL keeps state of its own to the end

#if defined(__APPLE__)
const char *const sdl_library_names[] = {"libSDL2-2.0.0.dylib", "libSDL2.dylib"};
#else
const char *const sdl_library_names[] = {"libSDL2-2.0.so.0", "libSDL2.so"};
#endif

// 0 when SDL2 is loaded and every function it is asked for is there.
int load_sdl()
{
    if (sdl_library != nullptr)
        return 0;
    void *library = nullptr;
    for (const char *name : sdl_library_names)
        if (library == nullptr)
            library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return 1;
    int missing = 0;
#define KV_SDL_BIND(member, name)                                   \
    sdl.member = reinterpret_cast<decltype(&name)>(dlsym(library, #name)); \
    missing = missing || sdl.member == nullptr;
    KV_SDL_FUNCTIONS(KV_SDL_BIND)
#undef KV_SDL_BIND
    if (missing) {
        dlclose(library);  // too old a version: as if it were not there
        return 1;
    }
    sdl_library = library;
    return 0;
}

// Whether a window is worth trying: a display to show it on (or a driver
// named by the user); otherwise SDL is not even loaded. macOS always has one.
int display_there()
{
#if defined(__APPLE__)
    return 1;
#else
    return getenv("DISPLAY") != nullptr || getenv("WAYLAND_DISPLAY") != nullptr ||
           getenv("WAYLAND_SOCKET") != nullptr || getenv("SDL_VIDEODRIVER") != nullptr;
#endif
}

// ---- the picture ----

void build_colours()
{
    unsigned char rgb[768];
    dac_colours(rgb);
    for (int i = 0; i < 256; i++)
        colours[i] = 0xFF000000u | Uint32{rgb[3 * i]} << 16 | Uint32{rgb[3 * i + 1]} << 8 |
                     rgb[3 * i + 2];
    colours_serial = dac_serial;
    colours_valid = 1;
}

// The 64000 shown bytes into the texture, through the DAC as it is now.
void fill_texture()
{
    if (!colours_valid || colours_serial != dac_serial)
        build_colours();
    void *pixels;
    int pitch;
    if (sdl.lock_texture(texture, nullptr, &pixels, &pitch) != 0)
        return;  // the last picture stays
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        Uint32 *row = reinterpret_cast<Uint32 *>(static_cast<unsigned char *>(pixels) + y * pitch);
        const unsigned char *shown = frame_buffer + y * SCREEN_WIDTH;
        for (int x = 0; x < SCREEN_WIDTH; x++)
            row[x] = colours[shown[x]];
    }
    sdl.unlock_texture(texture);
}

// A black picture whatever the DAC holds, as the mode switch shows it.
void blank_texture()
{
    void *pixels;
    int pitch;
    if (sdl.lock_texture(texture, nullptr, &pixels, &pitch) != 0)
        return;
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        Uint32 *row = reinterpret_cast<Uint32 *>(static_cast<unsigned char *>(pixels) + y * pitch);
        for (int x = 0; x < SCREEN_WIDTH; x++)
            row[x] = 0xFF000000u;
    }
    sdl.unlock_texture(texture);
}

// The texture again, at 4:3 in the window's present size (in pixels, which
// on a HiDPI screen are more than its points), with black bars around it.
void redraw()
{
    int out_w = 0, out_h = 0;
    sdl.get_renderer_output_size(renderer, &out_w, &out_h);
    sdl.set_render_draw_color(renderer, 0, 0, 0, 255);
    sdl.render_clear(renderer);
    FitRect fit = fit_picture(out_w, out_h, 4, 3);
    SDL_Rect target = {fit.x, fit.y, fit.w, fit.h};
    sdl.render_copy(renderer, texture, nullptr, &target);
    sdl.render_present(renderer);
}

// ---- the way out ----

// Nothing of the machine's state needs giving back for a window: the display
// closes it with the connection when the process ends, and SDL may not be
// called from a signal handler. Registering with the host layer is what makes
// an ending signal end the run with its status while the window is up.
void forget_window()
{
}

// ---- opening and closing ----

// No atexit for this: whatever ends the process, the display closes its
// windows with the connection, and SDL must not be run again from inside an
// exit that SDL or Xlib started (a lost display server ends the run so).
void close_window()
{
    quit_unregister(forget_window);
    if (texture != nullptr)
        sdl.destroy_texture(texture);
    if (renderer != nullptr)
        sdl.destroy_renderer(renderer);
    if (window != nullptr)
        sdl.destroy_window(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    if (sdl_started) {
        sdl.quit();
        sdl_started = 0;
    }
}

// A renderer that draws into the window: the accelerated one if it works.
SDL_Renderer *make_renderer()
{
    SDL_Renderer *r = sdl.create_renderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (r == nullptr)
        r = sdl.create_renderer(window, -1, SDL_RENDERER_SOFTWARE);
    return r;
}

int headless_allowed;  // tests of this file drive it on the dummy driver

// Drivers that show nothing to anybody: never a window, whoever chose them.
int draws_nowhere(const char *driver)
{
    static const char *const nowhere[] = {"offscreen", "dummy", "evdev"};
    for (const char *name : nowhere)
        if (strcasecmp(driver, name) == 0)
            return !headless_allowed;
    return 0;
}

// A video driver that shows a window someone can see: not the ones that
// draw nowhere, nor the ones that take over the machine's own monitor and
// keyboard without a desktop (over SSH that monitor is not the user's: the
// terminal is the screen there), and Wayland only where a compositor told
// its clients of itself (probing for none only complains on standard error).
int shows_a_window(const char *driver)
{
    static const char *const not_a_window[] = {"KMSDRM", "RPI", "vivante", "directfb"};
    if (draws_nowhere(driver))
        return 0;
    for (const char *name : not_a_window)
        if (strcasecmp(driver, name) == 0)
            return 0;
    if (strcmp(driver, "wayland") == 0)
        return getenv("WAYLAND_DISPLAY") != nullptr || getenv("WAYLAND_SOCKET") != nullptr;
    return 1;
}

// SDL with its video on a real screen: 0 when it runs. Left to itself SDL
// would settle for drawing offscreen when there is no display, and the run
// would wait for keys that cannot come. SDL_VIDEODRIVER, when set, stands,
// unless what it comes to draws nowhere (a list may fall back to such a one).
int start_video()
{
    if (getenv("SDL_VIDEODRIVER") != nullptr) {
        if (sdl.init(SDL_INIT_VIDEO) != 0)
            return 1;
        const char *driver = sdl.get_current_video_driver();
        if (driver == nullptr || draws_nowhere(driver)) {
            sdl.quit();
            return 1;
        }
        return 0;
    }
    for (int i = 0; i < sdl.get_num_video_drivers(); i++) {
        const char *driver = sdl.get_video_driver(i);
        if (driver == nullptr || !shows_a_window(driver))
            continue;
        sdl.set_hint(SDL_HINT_VIDEODRIVER, driver);
        if (sdl.init(SDL_INIT_VIDEO) == 0)
            return 0;
    }
    sdl.quit();  // and its hints with it
    return 1;
}

// SDL, the hidden window, its renderer and texture: 0
// when all of them are there, else 1 with none of them.
int open_window()
{
    if (!display_there() || load_sdl() != 0)
        return 1;  // nothing to show a window on, or no SDL: quietly, the terminal comes next
    sdl.set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the host layer's handlers stand
    sdl.set_hint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest: sharp pixels
    if (start_video() != 0)
        return 1;  // no display: quietly, the terminal comes next
    sdl_started = 1;
    window = sdl.create_window(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WINDOW_WIDTH,
                              WINDOW_HEIGHT,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window != nullptr)
        renderer = make_renderer();
    if (renderer != nullptr)
        texture = sdl.create_texture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    SCREEN_WIDTH, SCREEN_HEIGHT);
    if (texture == nullptr || sdl.set_texture_scale_mode(texture, SDL_ScaleModeNearest) != 0) {
        close_window();
        return 1;
    }
    quit_register(forget_window);
    sdl.stop_text_input();  // keys are read as physical keys, never composed
    colours_valid = 0;
    closed = 0;
    return 0;
}

// "kvshow - demo.grp": the program and the archive's own name.
void make_title(const char *archive)
{
    snprintf(title, sizeof title, "kvshow - %s", base_name(archive != nullptr ? archive : ""));
}

// What an event means to a key wait: a key code, or 0 to go on waiting.
uint16_t key_of_event(const SDL_Event &event)
{
    switch (event.type) {
    case SDL_KEYDOWN:  // a held key's repeats count as presses
        return window_key_code(event.key.keysym.scancode, event.key.keysym.mod);
    case SDL_QUIT:
        closed = 1;
        return KEY_ESC;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            closed = 1;  // as if Esc was pressed: the run ends the usual way
            return KEY_ESC;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            redraw();  // covered or resized: the same picture again
            return 0;
        default: return 0;
        }
    default: return 0;
    }
}

}  // namespace

uint16_t window_key_code(int scancode, unsigned modifiers)
{
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_SLASH) {
        int i = scancode - SDL_SCANCODE_A;
        int letter = scancode <= SDL_SCANCODE_Z;
        int shifted = (modifiers & KMOD_SHIFT) != 0;
        if (letter && (modifiers & KMOD_CAPS))
            shifted = !shifted;
        unsigned char c = static_cast<unsigned char>(shifted ? shifted_chars[i] : plain_chars[i]);
        if (letter && (modifiers & KMOD_CTRL))
            c &= 0x1F;  // Ctrl+letter: its control character
        else if ((modifiers & KMOD_CTRL) && (c == '[' || c == '\\' || c == ']'))
            // their control characters (1Bh is also Esc's) under their own scan codes
            return static_cast<uint16_t>((key_code_for_char(c) & 0xFF00) | (c & 0x1F));
        return key_code_for_char(c);
    }
    if (scancode == SDL_SCANCODE_NONUSBACKSLASH)  // the extra key of ISO keyboards
        return key_code_for_char((modifiers & KMOD_SHIFT) ? '|' : '\\');
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_PERIOD) {
        int i = scancode - SDL_SCANCODE_KP_1;
        return (modifiers & KMOD_NUM) ? key_code_for_char(static_cast<unsigned char>(keypad_chars[i]))
                                      : keypad_keys[i];
    }
    return grey_key(scancode, modifiers);
}

void window_allow_headless(int allowed)
{
    headless_allowed = allowed;
}

int window_open(const char *archive)
{
    if (window != nullptr)
        return 0;
    make_title(archive);
    return open_window();
}

void window_set_mode(int mode)
{
    if (mode != MODE_GRAPHICS) {
        close_window();
        return;
    }
    if (window == nullptr && open_window() != 0)
        return;  // no window this time: every key wait gives Esc
    closed = 0;
    sdl.show_window(window);
    sdl.raise_window(window);
    blank_texture();
    redraw();
}

uint16_t window_read_key()
{
    if (window == nullptr || closed)
        return KEY_ESC;
    fill_texture();
    redraw();
    for (;;) {
        SDL_Event event;
        if (sdl.wait_event(&event) == 0)
            return KEY_ESC;  // the event queue failed: no key can come any more
        uint16_t key = key_of_event(event);
        if (key != 0)
            return key;
    }
}
