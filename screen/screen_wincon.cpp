// The Windows console as the screen (Windows Terminal, and the console of
// Windows 10 and later): the console's own input and output (CONIN$ and
// CONOUT$, so standard output may go to a file), with virtual terminal
// processing on, in its alternate screen with the cursor hidden. The picture
// is what terminal_picture.cpp encodes for a POSIX terminal, in half blocks
// of the depth screen_wish names (24-bit unless asked), the keys come
// from ReadConsoleInput by the scan code of the key. Ctrl-C stays the
// console's: the host layer's way out ends the run with 130. Whatever ends
// the run, the console gets back exactly the modes it had at mode 13h.
#include <windows.h>

#include "backend.h"
#include "host.h"
#include "scan_keys.h"
#include "screen_wincon.h"
#include "terminal_picture.h"

namespace {

enum { WIDE_PIECE = 4096 };

const char ENTER_SEQUENCE[] = "\x1b[?1049h\x1b[?25l";         // alternate screen, cursor hidden
const char LEAVE_SEQUENCE[] = "\x1b[0m\x1b[?25h\x1b[?1049l";  // colours, cursor, main screen

HANDLE console_in = INVALID_HANDLE_VALUE;
HANDLE console_out = INVALID_HANDLE_VALUE;
int handles_given;  // a test's handles: never opened or closed here
int cols, rows;
int graphics;       // in mode 13h
int input_ended;    // reading input failed: every key is Esc from now on
DWORD saved_in_mode, saved_out_mode;
int in_mode_saved, out_mode_saved;
volatile LONG console_taken;  // modes and alternate screen are ours
uint16_t repeated_key;        // a key event that stands for several presses
int repeats_left;

// Writing and giving the console back exclude each other: a Ctrl-C, whose
// handler runs on a thread of its own, never cuts into a frame being written.
CRITICAL_SECTION write_lock;
INIT_ONCE lock_made = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK make_lock(PINIT_ONCE, PVOID, PVOID *)
{
    InitializeCriticalSection(&write_lock);
    return TRUE;
}

void lock_writes()
{
    InitOnceExecuteOnce(&lock_made, make_lock, NULL, NULL);
    EnterCriticalSection(&write_lock);
}

// ---- output ----

void write_bytes(const char *bytes, long length)
{
    while (length > 0) {
        DWORD n = 0;
        if (!WriteFile(console_out, bytes, static_cast<DWORD>(length), &n, NULL) || n == 0)
            return;  // the console is gone: the next read reports it
        bytes += n;
        length -= static_cast<long>(n);
    }
}

// Where a piece of at most `limit` of `length` bytes may end: before the
// character it would cut.
long piece_end(const char *bytes, long length, long limit)
{
    if (length <= limit)
        return length;
    long end = limit;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        end--;
    return end > 0 ? end : limit;
}

// A console takes text as UTF-16 whatever its code page; the encoder's
// UTF-8 goes in pieces that never split a character.
// Anything else (a pipe) gets the bytes as they are.
void write_all(const char *bytes, long length)
{
    DWORD mode;
    if (!GetConsoleMode(console_out, &mode)) {
        write_bytes(bytes, length);
        return;
    }
    static wchar_t wide[WIDE_PIECE];
    while (length > 0) {
        long piece = piece_end(bytes, length, WIDE_PIECE);
        int n = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(piece), wide, WIDE_PIECE);
        DWORD written = 0;
        if (n <= 0 || !WriteConsoleW(console_out, wide, static_cast<DWORD>(n), &written, NULL))
            return;
        bytes += piece;
        length -= piece;
    }
}

// ---- the way out ----

// Every way out's restore routine: on Ctrl-C it runs on the handler's thread.
void give_console_back()
{
    lock_writes();
    if (InterlockedExchange(&console_taken, 0) != 0) {
        write_all(LEAVE_SEQUENCE, sizeof LEAVE_SEQUENCE - 1);
        if (in_mode_saved)
            SetConsoleMode(console_in, saved_in_mode);
        if (out_mode_saved)
            SetConsoleMode(console_out, saved_out_mode);
    }
    LeaveCriticalSection(&write_lock);
}

// Raw keys by key event, a resize as an event, Ctrl-C still the console's;
// escape sequences drawn, not shown, and no carriage return after a newline.
void take_console()
{
    InterlockedExchange(&console_taken, 1);  // first: a Ctrl-C from here on undoes what was done
    if (in_mode_saved) {
        DWORD in_mode = saved_in_mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                            ENABLE_VIRTUAL_TERMINAL_INPUT);
        SetConsoleMode(console_in, in_mode | ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT);
    }
    if (out_mode_saved)
        SetConsoleMode(console_out, saved_out_mode | ENABLE_PROCESSED_OUTPUT |
                                        ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                        DISABLE_NEWLINE_AUTO_RETURN);
    write_all(ENTER_SEQUENCE, sizeof ENTER_SEQUENCE - 1);
}

// ---- opening and closing ----

void close_handles()
{
    if (!handles_given) {
        if (console_in != INVALID_HANDLE_VALUE)
            CloseHandle(console_in);
        if (console_out != INVALID_HANDLE_VALUE)
            CloseHandle(console_out);
        console_in = console_out = INVALID_HANDLE_VALUE;
    }
}

int read_size()
{
    if (handles_given)
        return 0;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console_out, &info))
        return 1;
    int w = info.srWindow.Right - info.srWindow.Left + 1;
    int h = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (w <= 0 || h <= 0)
        return 1;
    cols = w;
    rows = h;
    return 0;
}

HANDLE open_device(const char *name)
{
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                       OPEN_EXISTING, 0, NULL);
}

// 0 with the console's input and output open, its size read, and virtual
// terminal processing known to work: an older console would print the
// escape sequences as text. Tried and put back at once; nothing is changed.
int open_console()
{
    console_in = open_device("CONIN$");
    console_out = open_device("CONOUT$");
    DWORD in_mode, out_mode;
    int usable = console_in != INVALID_HANDLE_VALUE && console_out != INVALID_HANDLE_VALUE &&
                 GetConsoleMode(console_in, &in_mode) && GetConsoleMode(console_out, &out_mode) &&
                 read_size() == 0;
    if (usable) {
        usable = SetConsoleMode(console_out, out_mode | ENABLE_PROCESSED_OUTPUT |
                                                  ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
        SetConsoleMode(console_out, out_mode);
    }
    if (!usable) {
        close_handles();
        return 1;
    }
    return 0;
}

// Mode 13h: the modes of now are the ones to restore, then raw keys, the
// alternate screen and a black picture.
void enter_graphics()
{
    if (!handles_given && open_console() != 0) {
        input_ended = 1;  // no console to show on: the run ends at the first key
        return;
    }
    in_mode_saved = GetConsoleMode(console_in, &saved_in_mode) != 0;
    out_mode_saved = GetConsoleMode(console_out, &saved_out_mode) != 0;
    input_ended = 0;
    repeats_left = 0;
    // half blocks at the depth the environment asks for (KVSHOW_SCREEN):
    // the console is asked nothing and shows no images
    RenderSetup setup = {screen_wish.depth, 0, 0, 0, 0};
    render_setup(&setup);
    quit_register(give_console_back);
    lock_writes();
    take_console();
    LeaveCriticalSection(&write_lock);
    graphics = 1;
}

void leave_graphics()
{
    give_console_back();
    quit_unregister(give_console_back);
    graphics = 0;
    repeats_left = 0;
}

void present(const unsigned char *rgb)
{
    const char *bytes;
    lock_writes();
    if (console_taken) {
        int length = render_frame(frame_buffer, rgb, cols, rows, &bytes);
        write_all(bytes, length);
    }
    LeaveCriticalSection(&write_lock);
}

void present_frame()
{
    static unsigned char rgb[768];
    dac_colours(rgb);
    present(rgb);
}

}  // namespace

uint16_t console_key_code(unsigned scan, unsigned long control_state)
{
    unsigned m = 0;
    if (control_state & SHIFT_PRESSED)
        m |= SCAN_SHIFT;
    if (control_state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED))
        m |= SCAN_CTRL;
    if (control_state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED))
        m |= SCAN_ALT;
    if (control_state & CAPSLOCK_ON)
        m |= SCAN_CAPS_LOCK;
    if (control_state & NUMLOCK_ON)
        m |= SCAN_NUM_LOCK;
    uint16_t key = scan_key_code(scan, (control_state & ENHANCED_KEY) != 0, m);
    // Ctrl+S saves, as in a POSIX terminal, where F10 may be the terminal's
    return key == 0x1F13 ? static_cast<uint16_t>(KEY_F10) : key;
}

void console_use_handles(void *input, void *output, int use_cols, int use_rows)
{
    console_in = static_cast<HANDLE>(input);
    console_out = static_cast<HANDLE>(output);
    handles_given = 1;
    cols = use_cols;
    rows = use_rows;
}

int terminal_open()
{
    if (graphics || handles_given)
        return 0;
    int status = open_console();
    close_handles();  // opened again at mode 13h, for as long as it lasts
    return status;
}

void terminal_set_mode(int mode)
{
    if (mode != MODE_GRAPHICS) {
        if (graphics)
            leave_graphics();
        close_handles();
        return;
    }
    if (!graphics)
        enter_graphics();
    if (!graphics)
        return;
    // black whatever the DAC holds, as the mode switch shows it
    static const unsigned char black[768] = {};
    render_invalidate();
    present(black);
}

uint16_t terminal_read_key()
{
    if (!graphics || input_ended)
        return KEY_ESC;
    present_frame();
    if (repeats_left > 0) {
        repeats_left--;
        return repeated_key;
    }
    for (;;) {
        INPUT_RECORD record;
        DWORD got = 0;
        if (!ReadConsoleInputW(console_in, &record, 1, &got)) {
            input_ended = 1;
            return KEY_ESC;
        }
        if (got == 0)
            continue;
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            read_size();
            render_invalidate();
            present_frame();
            continue;
        }
        if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown)
            continue;
        const KEY_EVENT_RECORD &k = record.Event.KeyEvent;
        uint16_t key = console_key_code(k.wVirtualScanCode, k.dwControlKeyState);
        if (key == 0)
            continue;  // a modifier alone
        // a held key's repeats count as presses
        repeats_left = k.wRepeatCount > 1 ? k.wRepeatCount - 1 : 0;
        repeated_key = key;
        return key;
    }
}
