// The window screen on Windows, drawn with GDI alone: the 320 x 200 picture
// is an 8-bit DIB whose colour table is the DAC, stretched at 4:3 (each pixel
// 1.2 times as tall as wide) by nearest neighbour between black bars, in a
// resizable window of 960 x 720 at 96 DPI, drawn in real pixels at any other.
// window_open makes the window hidden; mode 13h shows it, mode 3 destroys it.
// Keys come from the scan code the keyboard sent, so the layout does not
// matter; F10 is the system key it is on Windows, and never opens a menu.
// Closing the window is Esc. Waiting for a key sleeps in GetMessage.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "backend.h"
#include "host.h"
#include "scan_keys.h"

namespace {

enum {
    WINDOW_WIDTH = 960,  // 3 x 320 wide and 3.6 x 200 tall: 4:3
    WINDOW_HEIGHT = 720,
    BASE_DPI = 96,
    TITLE_SIZE = 256,
    SHOWN_SIZE = SCREEN_WIDTH * SCREEN_HEIGHT,
    DPI_CHANGED = 0x02E0,  // WM_DPICHANGED, which older headers lack
};

const char CLASS_NAME[] = "kvshow screen";

HWND window;
ATOM window_class;
int closed;             // the user closed the window: every key is Esc from now on
uint16_t pending_key;   // a key that came during the wait
char title[TITLE_SIZE];

// The picture as GDI takes it: a top-down DIB (rows in the frame buffer's
// order), its colour table, and the 64000 bytes shown at the last key wait.
struct Picture {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};
Picture picture;
unsigned char shown[SHOWN_SIZE];
unsigned colours_serial;
int colours_valid;

// ---- the picture ----

void build_colours()
{
    unsigned char rgb[768];
    dac_colours(rgb);
    for (int i = 0; i < 256; i++)
        picture.colours[i] = RGBQUAD{rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i], 0};
    colours_serial = dac_serial;
    colours_valid = 1;
}

void init_picture()
{
    memset(&picture, 0, sizeof picture);
    picture.header.biSize = sizeof picture.header;
    picture.header.biWidth = SCREEN_WIDTH;
    picture.header.biHeight = -SCREEN_HEIGHT;  // top-down
    picture.header.biPlanes = 1;
    picture.header.biBitCount = 8;
    picture.header.biCompression = BI_RGB;
    picture.header.biClrUsed = 256;
}

// Black whatever the DAC holds, as the mode switch shows it.
void blank_picture()
{
    memset(shown, 0, sizeof shown);
    memset(picture.colours, 0, sizeof picture.colours);
    colours_valid = 0;
}

// The frame buffer through the DAC as it is now, shown at once.
void present()
{
    if (!colours_valid || colours_serial != dac_serial)
        build_colours();
    memcpy(shown, frame_buffer, sizeof shown);
    InvalidateRect(window, NULL, FALSE);
    UpdateWindow(window);
}

void fill_black(HDC dc, int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return;
    RECT r = {left, top, right, bottom};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// The picture at 4:3 in the window's present size, the bars around it black.
void paint(HDC dc)
{
    RECT client;
    GetClientRect(window, &client);
    FitRect fit = fit_picture(client.right, client.bottom, 4, 3);
    SetStretchBltMode(dc, COLORONCOLOR);  // nearest neighbour: sharp pixels, exact colours
    StretchDIBits(dc, fit.x, fit.y, fit.w, fit.h, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, shown,
                  reinterpret_cast<const BITMAPINFO *>(&picture), DIB_RGB_COLORS, SRCCOPY);
    fill_black(dc, 0, 0, client.right, fit.y);
    fill_black(dc, 0, fit.y + fit.h, client.right, client.bottom);
    fill_black(dc, 0, fit.y, fit.x, fit.y + fit.h);
    fill_black(dc, fit.x + fit.w, fit.y, client.right, fit.y + fit.h);
}

// ---- keys ----

unsigned modifiers(LPARAM lparam)
{
    unsigned m = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        m |= SCAN_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        m |= SCAN_CTRL;
    if (GetKeyState(VK_MENU) < 0 || (lparam & (1 << 29)))  // bit 29: Alt was down
        m |= SCAN_ALT;
    if (GetKeyState(VK_CAPITAL) & 1)
        m |= SCAN_CAPS_LOCK;
    if (GetKeyState(VK_NUMLOCK) & 1)
        m |= SCAN_NUM_LOCK;
    return m;
}

// A key-down message's BIOS code. Bits 16-23 hold the scan code, bit 24 the
// E0h prefix; keys made up by a program may come without a scan code, which
// the virtual key then gives.
uint16_t key_of_message(WPARAM wparam, LPARAM lparam)
{
    unsigned scan = static_cast<unsigned>(lparam >> 16) & 0xFF;
    int extended = static_cast<int>(lparam >> 24) & 1;
    if (scan == 0)
        scan = MapVirtualKeyA(static_cast<UINT>(wparam), MAPVK_VK_TO_VSC);
    return scan_key_code(scan, extended, modifiers(lparam));
}

// A key waited for; GetMessage is woken up in case it came with a message
// that was sent, not posted (it would go on waiting for the next one).
void deliver(uint16_t key)
{
    pending_key = key;
    PostMessageA(window, WM_NULL, 0, 0);
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_KEYDOWN:  // a held key's repeats count as presses
    case WM_SYSKEYDOWN: {
        // Alt+F4 stays the window's own way to close it, which is Esc
        if (message == WM_SYSKEYDOWN && wparam == VK_F4 && (lparam & (1 << 29)))
            break;
        uint16_t key = key_of_message(wparam, lparam);
        if (key != 0)
            deliver(key);
        return 0;  // F10 and Alt then never reach the menu
    }
    case WM_SYSCOMMAND:
        if ((wparam & 0xFFF0) == SC_KEYMENU)
            return 0;  // no menu by keyboard, whatever asked for one
        break;
    case WM_CLOSE:
        closed = 1;  // as if Esc was pressed: the run ends the usual way
        deliver(KEY_ESC);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;  // paint covers the whole window
    case WM_SIZE:
        InvalidateRect(hwnd, NULL, FALSE);
        return 0;
    case DPI_CHANGED: {
        // moved to a monitor of another DPI: the size Windows suggests for it
        const RECT *r = reinterpret_cast<const RECT *>(lparam);
        SetWindowPos(hwnd, NULL, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    default: break;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// ---- opening and closing ----

// A service or a remote shell runs in a window station that no one sees: a
// window there would wait for keys that cannot come, and the console is the
// screen instead.
int desktop_is_visible()
{
    USEROBJECTFLAGS flags = {};
    DWORD needed = 0;
    HWINSTA station = GetProcessWindowStation();
    if (station == NULL ||
        !GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, &needed))
        return 1;  // not known: the window is tried
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

// 960 x 720 at 96 DPI, as many more pixels at the screen's own DPI.
void window_size(int *w, int *h)
{
    int dpi = BASE_DPI;
    HDC screen = GetDC(NULL);
    if (screen != NULL) {
        dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(NULL, screen);
    }
    if (dpi <= 0)
        dpi = BASE_DPI;
    RECT r = {0, 0, MulDiv(WINDOW_WIDTH, dpi, BASE_DPI), MulDiv(WINDOW_HEIGHT, dpi, BASE_DPI)};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    *w = r.right - r.left;
    *h = r.bottom - r.top;
}

// Nothing of the machine's state needs giving back for a window: Windows
// destroys it with the process. Registering with the host layer is what
// makes a console's Ctrl-C end the run with its status while the window is up.
void forget_window()
{
}

void close_window()
{
    quit_unregister(forget_window);
    if (window != NULL)
        DestroyWindow(window);
    window = NULL;
    if (window_class != 0)
        UnregisterClassA(CLASS_NAME, GetModuleHandleA(NULL));
    window_class = 0;
}

// The hidden window: 0 when it is there, else 1 with nothing left behind.
int open_window()
{
    if (!desktop_is_visible())
        return 1;
    HINSTANCE instance = GetModuleHandleA(NULL);
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = window_procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hIcon = LoadIcon(NULL, IDI_APPLICATION);
    wc.lpszClassName = CLASS_NAME;
    window_class = RegisterClassExA(&wc);
    if (window_class == 0)
        return 1;
    int w, h;
    window_size(&w, &h);
    window = CreateWindowExA(0, CLASS_NAME, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                             CW_USEDEFAULT, w, h, NULL, NULL, instance, NULL);
    if (window == NULL) {
        close_window();  // no display (a Wine without one): the console comes next
        return 1;
    }
    quit_register(forget_window);
    init_picture();
    blank_picture();
    closed = 0;
    pending_key = 0;
    return 0;
}

// "kvshow - demo.grp": the program and the archive's own name.
void make_title(const char *archive)
{
    snprintf(title, sizeof title, "kvshow - %s", base_name(archive != NULL ? archive : ""));
}

}  // namespace

int window_open(const char *archive)
{
    if (window != NULL)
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
    if (window == NULL && open_window() != 0)
        return;  // no window this time: every key wait gives Esc
    closed = 0;
    blank_picture();
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    InvalidateRect(window, NULL, FALSE);
    UpdateWindow(window);
}

uint16_t window_read_key()
{
    if (window == NULL || closed)
        return KEY_ESC;
    present();
    pending_key = 0;
    while (pending_key == 0) {
        MSG message;
        BOOL got = GetMessageA(&message, NULL, 0, 0);
        if (got == 0 || got == -1) {
            closed = 1;  // the queue is gone: no key can come any more
            return KEY_ESC;
        }
        // no TranslateMessage: keys are read by scan code, never as characters
        DispatchMessageA(&message);
    }
    uint16_t key = pending_key;
    pending_key = 0;
    return key;
}
