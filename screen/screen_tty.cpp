// The terminal screen on POSIX systems: the controlling terminal (/dev/tty,
// so standard output may go to a file), in its alternate screen with the
// cursor hidden and the keyboard raw, the picture drawn by
// terminal_picture.cpp, the keys read by vt_keys.cpp. Whatever ends the run,
// the terminal gets back the settings it had at mode 13h: mode 3, and every
// way out the host layer knows (exit, the ending signals). Ctrl-Z gives the
// terminal back while stopped and takes it again on resume.
#include "backend.h"
#include "host.h"
#include "terminal_picture.h"
#include "vt_keys.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

namespace {

enum {
    ESC_WAIT_MS = 50,  // a lone ESC byte is the Esc key once this passes without more
    INPUT_SIZE = 256,  // larger than any one key (KEY_SEQUENCE_MAX)
};

const char ENTER_SEQUENCE[] = "\x1b[?1049h\x1b[?25l";         // alternate screen, cursor hidden
const char LEAVE_SEQUENCE[] = "\x1b[0m\x1b[?25h\x1b[?1049l";  // colours, cursor, main screen

// The terminal's own signals; the ending ones are the host layer's.
const int caught_signals[] = {SIGTSTP, SIGWINCH};
enum { CAUGHT = sizeof caught_signals / sizeof caught_signals[0] };

int tty_fd = -1;
int wake_pipe[2] = {-1, -1};  // SIGWINCH writes a byte so that select wakes up
int cols, rows;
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
void give_terminal_back()
{
    if (!terminal_taken)
        return;
    terminal_taken = 0;
    write_all(LEAVE_SEQUENCE, sizeof LEAVE_SEQUENCE - 1);
    tcsetattr(tty_fd, TCSANOW, &saved_settings);
}

void take_terminal()
{
    terminal_taken = 1;  // first: a signal from here on undoes the part already done
    write_all(ENTER_SEQUENCE, sizeof ENTER_SEQUENCE - 1);
    tcsetattr(tty_fd, TCSANOW, &raw_settings);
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
    return 0;
}

void read_size()
{
    struct winsize size = {};
    if (ioctl(tty_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        cols = size.ws_col;
        rows = size.ws_row;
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
    quit_register(give_terminal_back);
    take_terminal();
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
        int used = decode_key(input, input_length, input_length == INPUT_SIZE, &key);
        if (used > 0)
            return take_key(used, key);
        Wait got = wait_for_input(input_length > 0 ? ESC_WAIT_MS : -1);
        if (got == WAIT_TIMEOUT) {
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
            render_invalidate();
            present();
        }
    }
}
