// The terminal screen on POSIX systems: the controlling terminal (/dev/tty,
// so standard output may go to a file), in its alternate screen with the
// cursor hidden, the wheel's arrow keys off (DEC mode 1007) and the keyboard
// raw, the picture drawn by terminal_picture.cpp, the keys read by
// vt_keys.cpp. On taking it, the terminal is asked what it can show
// (terminal_replies.cpp): pixels through kitty graphics or sixel, else half
// blocks in the colours the environment's wish names. Whatever ends the run,
// the terminal gets back the settings it had at mode 13h, cleared (where it
// has no alternate screen, the picture would stay) and with the keys typed
// since thrown away: mode 3, and every way out the host layer knows (exit,
// the ending signals). Ctrl-Z gives the terminal back while stopped and
// takes it again on resume.
#include "backend.h"
#include "host.h"
#include "kitty_graphics.h"
#include "terminal_picture.h"
#include "terminal_replies.h"
#include "vt_keys.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

namespace {

enum {
    ESC_WAIT_MS = 50,      // a lone ESC byte is the Esc key once this passes without more
    REPLY_WAIT_MS = 1000,  // for the terminal's replies, over SSH too
    INPUT_SIZE = 256,      // larger than any one key (KEY_SEQUENCE_MAX) or reply (REPLY_MAX)
    CELL_PIXELS_MAX = 512, // a larger cell is a broken reply
    LEAVE_SIZE = 128,
};

const char ENTER_SEQUENCE[] = "\x1b[?1049h\x1b[?25l";  // alternate screen, cursor hidden
const char WHEEL_OFF[] = "\x1b[?1007l";                 // no arrow keys from the wheel
// A frame cut off by a signal may leave a string or synchronized output
// open: ST and 2026l end them. Then default colours, the screen cleared.
const char LEAVE_START[] = "\x1b\\\x1b[?2026l\x1b[0m\x1b[H\x1b[2J";
const char LEAVE_END[] = "\x1b[?25h\x1b[?1049l";  // cursor, main screen

// The terminal's own signals; the ending ones are the host layer's.
const int caught_signals[] = {SIGTSTP, SIGWINCH};
enum { CAUGHT = sizeof caught_signals / sizeof caught_signals[0] };

int tty_fd = -1;
int wake_pipe[2] = {-1, -1};  // SIGWINCH writes a byte so that select wakes up
int cols, rows;
int x_pixels, y_pixels;       // the text area in pixels, 0 when the system does not say
TerminalReplies replies;      // what the terminal said when asked (late replies too)
int asked;                    // the terminal was asked, and the wheel turned off
char leave_sequence[LEAVE_SIZE];  // what gives the screen back, as the picture needs
int leave_length;
int graphics;                 // in mode 13h
int input_ended;              // end of input was seen: every key is Esc from now on
struct termios saved_settings, raw_settings;
struct sigaction previous_actions[CAUGHT];
volatile sig_atomic_t terminal_taken;  // alternate screen and raw keys are in force
volatile sig_atomic_t resized;         // the size must be read and everything redrawn

unsigned char input[INPUT_SIZE];
int input_length;

// write() the whole buffer: only a partial write or a signal makes it loop.
// Safe in a signal handler.
void write_all(const char *bytes, long length)
{
    while (length > 0) {
        ssize_t n = write(tty_fd, bytes, static_cast<size_t>(length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // the terminal is gone: the next read reports it
        bytes += n;
        length -= n;
    }
}

// The restore routine of every way out, so only async-signal-safe calls.
// Keys typed after the last tile are thrown away, never left to the shell.
void give_terminal_back()
{
    if (!terminal_taken)
        return;
    terminal_taken = 0;
    // Keys not read yet are thrown away first, before the screen shows the
    // shell: what is typed once it is seen is the shell's and must not be lost.
    tcflush(tty_fd, TCIFLUSH);
    write_all(leave_sequence, leave_length);
    tcsetattr(tty_fd, TCSANOW, &saved_settings);
}

void take_terminal()
{
    terminal_taken = 1;  // first: a signal from here on undoes the part already done
    write_all(ENTER_SEQUENCE, sizeof ENTER_SEQUENCE - 1);
    if (asked)
        write_all(WHEEL_OFF, sizeof WHEEL_OFF - 1);
    tcsetattr(tty_fd, TCSANOW, &raw_settings);
}

void append_leave(const char *text)
{
    int n = static_cast<int>(strlen(text));
    if (leave_length + n <= LEAVE_SIZE) {
        memcpy(leave_sequence + leave_length, text, static_cast<size_t>(n));
        leave_length += n;
    }
}

// What gives the terminal back: the kitty image removed, and the wheel's
// mode 1007 as it was (on where the terminal did not say: the terminals
// that turn the wheel into arrows do so by default).
void build_leave_sequence()
{
    sigset_t all, previous;  // a handler must never see it half built
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    leave_length = 0;
    append_leave(LEAVE_START);
    if (render_mode() == PICTURE_KITTY)
        append_leave(KITTY_DELETE);
    append_leave(LEAVE_END);
    int wheel = replies.alternate_scroll;
    if (asked && (wheel == 0 || wheel == 1 || wheel == 3))
        append_leave("\x1b[?1007h");
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Outside the handlers: with the signals held back, so that a handler never
// finds the terminal half given back and leaves it so.
void give_terminal_back_unsignalled()
{
    sigset_t all, previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    give_terminal_back();
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void on_resize(int)
{
    int saved_errno = errno;
    resized = 1;
    if (wake_pipe[1] >= 0 && write(wake_pipe[1], "", 1) < 0) {
        // the pipe is full: a wake-up is already waiting
    }
    errno = saved_errno;
}

// Ctrl-Z: the terminal as it was while stopped, ours again (redrawn) after.
void on_suspend(int)
{
    int saved_errno = errno;
    int was_taken = terminal_taken;
    give_terminal_back();
    struct sigaction stop = {};
    stop.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &stop, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(SIGTSTP);  // stops here until continued
    struct sigaction again = {};
    again.sa_handler = on_suspend;
    again.sa_flags = SA_RESTART;
    sigfillset(&again.sa_mask);
    sigaction(SIGTSTP, &again, nullptr);
    if (was_taken)
        take_terminal();
    on_resize(0);
    errno = saved_errno;
}

void catch_signals()
{
    for (int i = 0; i < CAUGHT; i++) {
        int s = caught_signals[i];
        sigaction(s, nullptr, &previous_actions[i]);
        if (previous_actions[i].sa_handler == SIG_IGN && s != SIGWINCH)
            continue;  // ignored by whoever started us (a shell without job control): stays so
        struct sigaction action = {};
        action.sa_handler = s == SIGWINCH ? on_resize : on_suspend;
        action.sa_flags = SA_RESTART;  // select still wakes with EINTR; read and write go on
        sigfillset(&action.sa_mask);   // no handler runs inside another
        sigaction(s, &action, nullptr);
    }
}

void release_signals()
{
    for (int i = 0; i < CAUGHT; i++)
        sigaction(caught_signals[i], &previous_actions[i], nullptr);
}

// 0 with tty_fd open on the controlling terminal and its size in cols x rows.
int open_tty()
{
    if (tty_fd < 0)
        tty_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty_fd < 0)
        return 1;
    struct winsize size = {};
    // select() cannot wait on a descriptor beyond FD_SETSIZE
    if (tty_fd >= FD_SETSIZE || !isatty(tty_fd) || ioctl(tty_fd, TIOCGWINSZ, &size) != 0 ||
        size.ws_col == 0 || size.ws_row == 0) {
        close(tty_fd);
        tty_fd = -1;
        return 1;
    }
    cols = size.ws_col;
    rows = size.ws_row;
    x_pixels = size.ws_xpixel;
    y_pixels = size.ws_ypixel;
    return 0;
}

void read_size()
{
    struct winsize size = {};
    if (ioctl(tty_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        cols = size.ws_col;
        rows = size.ws_row;
        x_pixels = size.ws_xpixel;
        y_pixels = size.ws_ypixel;
    }
}

void present()
{
    static unsigned char rgb[768];
    dac_colours(rgb);
    const char *bytes;
    int length = render_frame(frame_buffer, rgb, cols, rows, &bytes);
    write_all(bytes, length);
}

// Raw keys, but Ctrl-C still raises SIGINT (ISIG stays) and output is untouched.
void make_raw_settings()
{
    raw_settings = saved_settings;
    raw_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw_settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    raw_settings.c_cc[VMIN] = 1;
    raw_settings.c_cc[VTIME] = 0;
}

void close_wake_pipe()
{
    for (int i = 0; i < 2; i++) {
        if (wake_pipe[i] >= 0)
            close(wake_pipe[i]);
        wake_pipe[i] = -1;
    }
}

void make_wake_pipe()
{
    if (wake_pipe[0] >= 0 || pipe(wake_pipe) != 0)
        return;
    if (wake_pipe[0] >= FD_SETSIZE || wake_pipe[1] >= FD_SETSIZE) {
        close_wake_pipe();  // select waits without it; a resize then shows at the next key
        return;
    }
    for (int i = 0; i < 2; i++) {
        fcntl(wake_pipe[i], F_SETFL, fcntl(wake_pipe[i], F_GETFL) | O_NONBLOCK);
        fcntl(wake_pipe[i], F_SETFD, FD_CLOEXEC);
    }
}

// What became of a wait for input.
enum Wait { WAIT_INPUT, WAIT_TIMEOUT, WAIT_ENDED, WAIT_AGAIN };

void drain_wake_pipe()
{
    char sink[64];
    while (read(wake_pipe[0], sink, sizeof sink) > 0) {
    }
}

// Sleeps in select() until input comes, the size changes or `timeout_ms`
// passes (-1: no limit), then reads what came into `input`. Not poll():
// macOS's poll() takes a terminal device for an invalid descriptor.
Wait wait_for_input(int timeout_ms)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(tty_fd, &readable);
    int highest = tty_fd;
    if (wake_pipe[0] >= 0) {
        FD_SET(wake_pipe[0], &readable);
        highest = wake_pipe[0] > tty_fd ? wake_pipe[0] : tty_fd;
    }
    struct timeval limit = {timeout_ms / 1000, static_cast<suseconds_t>(timeout_ms % 1000 * 1000)};
    int ready = select(highest + 1, &readable, nullptr, nullptr, timeout_ms < 0 ? nullptr : &limit);
    if (ready < 0)
        return errno == EINTR || errno == EAGAIN ? WAIT_AGAIN : WAIT_ENDED;
    if (ready == 0)
        return WAIT_TIMEOUT;
    if (wake_pipe[0] >= 0 && FD_ISSET(wake_pipe[0], &readable))
        drain_wake_pipe();
    if (!FD_ISSET(tty_fd, &readable))
        return WAIT_AGAIN;
    ssize_t n = read(tty_fd, input + input_length, static_cast<size_t>(INPUT_SIZE - input_length));
    if (n > 0) {
        input_length += static_cast<int>(n);
        return WAIT_INPUT;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return WAIT_AGAIN;
    return WAIT_ENDED;  // 0 or EIO: the terminal hung up
}

// Gives the first `used` input bytes' key and keeps the rest for later.
uint16_t take_key(int used, uint16_t key)
{
    for (int i = used; i < input_length; i++)
        input[i - used] = input[i];
    input_length -= used;
    return key;
}

long now_ms()
{
    struct timespec t = {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Takes the terminal's replies out of the input wherever they stand, and
// keeps the keys typed meanwhile, in order, for the viewer.
void take_replies(int final)
{
    int kept = 0, at = 0;
    while (at < input_length) {
        int n = take_reply(input + at, input_length - at, final, &replies);
        if (n == 0)
            break;  // perhaps a reply, still on its way
        if (n > 0) {
            at += n;
            continue;
        }
        uint16_t key;
        int used = decode_key(input + at, input_length - at, final, &key);
        if (used == 0)
            break;
        memmove(input + kept, input + at, static_cast<size_t>(used));
        kept += used;
        at += used;
    }
    memmove(input + kept, input + at, static_cast<size_t>(input_length - at));
    input_length = kept + input_length - at;
}

// Asks the terminal what it can do and waits for DA1's reply, which every
// terminal gives, or for REPLY_WAIT_MS; what comes later is swallowed by
// the key reader. Sizes the system gives are not asked for.
void ask_terminal()
{
    replies = TerminalReplies{};
    PictureMode wish = screen_wish.picture;
    int pixels = wish == PICTURE_AUTO || wish == PICTURE_KITTY || wish == PICTURE_SIXEL;
    const char *query;
    int length = terminal_query(screen_wish.query_kitty && wish == PICTURE_AUTO,
                                pixels && (x_pixels == 0 || y_pixels == 0), &query);
    write_all(query, length);
    long deadline = now_ms() + REPLY_WAIT_MS;
    while (!replies.answered && !input_ended) {
        long left = deadline - now_ms();
        if (left <= 0)
            break;
        Wait got = wait_for_input(static_cast<int>(left));
        if (got == WAIT_ENDED)
            input_ended = 1;
        take_replies(input_length == INPUT_SIZE);
    }
    // the wheel off after its state was asked, and its restore in place at once
    sigset_t all, previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    write_all(WHEEL_OFF, sizeof WHEEL_OFF - 1);
    asked = 1;
    build_leave_sequence();
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

int sane_cell(int size)
{
    return size > 0 && size <= CELL_PIXELS_MAX ? size : 0;
}

// The picture the terminal can show best, or the one the wish names. Pixels
// need the cell size: the system's, else the terminal's answers.
void choose_picture()
{
    RenderSetup setup = {screen_wish.picture, 0, 0, 0, 0};
    if (setup.mode == PICTURE_AUTO) {
        int registers = replies.colour_registers;  // the DAC needs 256, unless not told
        if (replies.kitty)
            setup.mode = PICTURE_KITTY;
        else if (replies.sixel && (registers == 0 || registers >= 256))
            setup.mode = PICTURE_SIXEL;
        else
            setup.mode = screen_wish.depth;
    }
    if (x_pixels > 0 && y_pixels > 0) {
        setup.cell_width = sane_cell(x_pixels / cols);
        setup.cell_height = sane_cell(y_pixels / rows);
    } else if (replies.cell_width > 0 && replies.cell_height > 0) {
        setup.cell_width = sane_cell(replies.cell_width);
        setup.cell_height = sane_cell(replies.cell_height);
    } else {
        setup.cell_width = sane_cell(replies.window_width / cols);
        setup.cell_height = sane_cell(replies.window_height / rows);
    }
    if ((setup.mode == PICTURE_KITTY || setup.mode == PICTURE_SIXEL) &&
        (setup.cell_width == 0 || setup.cell_height == 0))
        setup.mode = screen_wish.depth;  // nothing to fit the image to
    if (setup.mode == PICTURE_SIXEL) {
        setup.max_width = replies.graphics_width;
        setup.max_height = replies.graphics_height;
    }
    render_setup(&setup);
}

// After a resize: the system's new cell size, where it gives one.
void follow_cell_size()
{
    PictureMode mode = render_mode();
    if ((mode == PICTURE_KITTY || mode == PICTURE_SIXEL) && x_pixels > 0 && y_pixels > 0)
        choose_picture();
}

// Mode 13h: the settings of now are the ones to restore, then raw keys,
// the alternate screen and a black picture.
void enter_graphics()
{
    if (open_tty() != 0 || tcgetattr(tty_fd, &saved_settings) != 0) {
        input_ended = 1;  // no terminal to show on: the run ends at the first key
        return;
    }
    make_raw_settings();
    make_wake_pipe();
    input_length = 0;
    input_ended = 0;
    resized = 0;
    catch_signals();
    asked = 0;
    build_leave_sequence();
    quit_register(give_terminal_back);
    take_terminal();
    ask_terminal();
    choose_picture();
    build_leave_sequence();
    graphics = 1;
}

void leave_graphics()
{
    give_terminal_back_unsignalled();
    quit_unregister(give_terminal_back);
    release_signals();
    close_wake_pipe();
    graphics = 0;
    input_length = 0;
}


}  // namespace

int terminal_open()
{
    if (graphics)
        return 0;
    // The size is read now only to see that it can be; nothing is changed.
    return open_tty();
}

void terminal_set_mode(int mode)
{
    if (mode != MODE_GRAPHICS) {
        if (graphics)
            leave_graphics();
        if (tty_fd >= 0)
            close(tty_fd);
        tty_fd = -1;
        return;
    }
    if (!graphics)
        enter_graphics();
    if (!graphics)
        return;
    // black whatever the DAC holds, as the mode switch shows it
    static const unsigned char black[768] = {};
    const char *bytes;
    render_invalidate();
    int length = render_frame(frame_buffer, black, cols, rows, &bytes);
    write_all(bytes, length);
}

uint16_t terminal_read_key()
{
    if (!graphics || input_ended)
        return KEY_ESC;
    present();
    for (;;) {
        uint16_t key = 0;
        int full = input_length == INPUT_SIZE;
        int reply = take_reply(input, input_length, full, &replies);
        if (reply > 0) {
            take_key(reply, 0);  // a late reply: never a key
            continue;
        }
        int used = reply < 0 ? decode_key(input, input_length, full, &key) : 0;
        if (used > 0)
            return take_key(used, key);
        // ESC alone may be the Esc key; three bytes or more of a reply are no key
        int wait = input_length == 0 ? -1 : reply == 0 && input_length >= 3 ? REPLY_WAIT_MS : ESC_WAIT_MS;
        Wait got = wait_for_input(wait);
        if (got == WAIT_TIMEOUT) {
            reply = take_reply(input, input_length, 1, &replies);
            if (reply > 0) {
                take_key(reply, 0);
                continue;
            }
            used = decode_key(input, input_length, 1, &key);
            return take_key(used, key);
        }
        if (got == WAIT_ENDED) {
            input_ended = 1;
            input_length = 0;
            return KEY_ESC;
        }
        if (resized) {
            resized = 0;
            read_size();
            follow_cell_size();
            render_invalidate();
            present();
        }
    }
}
