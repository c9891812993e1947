// The host layer on POSIX systems (Linux, macOS).
#include "host.h"

#include <sys/stat.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include "shown_name.h"

const char manual_page_format[] = "man %s";

long read_at(FILE *stream, unsigned char *buffer, size_t count, int64_t at)
{
    int fd = fileno(stream);
    if (fd < 0)
        return READ_AT_NONE;
    size_t got = 0;
    while (got < count) {
        ssize_t n = pread(fd, buffer + got, count - got, static_cast<off_t>(at) + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && got == 0 && (errno == ESPIPE || errno == EINVAL || errno == EBADF))
            return READ_AT_NONE;  // not a file that can be read at a position
        if (n < 0)
            return READ_AT_FAILED;
        if (n == 0)
            break;  // the end of the file, where fread would stop too
        got += static_cast<size_t>(n);
    }
    return static_cast<long>(got);
}

int can_seek(FILE *stream)
{
    return lseek(fileno(stream), 0, SEEK_CUR) >= 0;
}

namespace {

// The user's character set from the environment (LC_ALL, LC_CTYPE, LANG),
// without leaving the program's own locale changed: numbers and everything
// else keep printing as in the C locale.
int locale_is_utf8()
{
    const char *current = setlocale(LC_CTYPE, NULL);
    char saved[256] = "C";
    if (current != NULL && strlen(current) < sizeof saved)
        strcpy(saved, current);
    int utf8 = 0;
    if (setlocale(LC_CTYPE, "") != NULL) {
        const char *codeset = nl_langinfo(CODESET);
        utf8 = strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0;
    }
    setlocale(LC_CTYPE, saved);
    return utf8;
}

}  // namespace

int names_on(FILE *stream)
{
    if (!isatty(fileno(stream)))
        return NAMES_RAW;
    return locale_is_utf8() ? NAMES_UTF8 : NAMES_ASCII;
}

int output_names()
{
    return names_on(stdout);
}

int is_same_file(FILE *stream, const char *path)
{
    struct stat open_info, path_info;
    if (fstat(fileno(stream), &open_info) != 0 || stat(path, &path_info) != 0)
        return 0;
    return open_info.st_dev == path_info.st_dev && open_info.st_ino == path_info.st_ino;
}

int replace_file(const char *from, const char *to)
{
    return rename(from, to) == 0 ? 0 : 1;  // replaces atomically on POSIX systems
}

// ---- the way out ----

namespace {

const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
enum { ENDING = sizeof ending_signals / sizeof ending_signals[0], RESTORES_MAX = 8 };

RestoreRoutine restores[RESTORES_MAX];
volatile sig_atomic_t restore_count;
struct sigaction previous_actions[ENDING];
int exit_hook_set;

// The latest first: what was taken last is given back first.
void run_restores()
{
    for (int i = restore_count - 1; i >= 0; i--)
        restores[i]();
}

void on_ending_signal(int number)
{
    run_restores();
    _exit(STATUS_SIGNAL_BASE + number);
}

// Changes to the list happen with every signal held back, so that a handler
// never sees it half changed.
void hold_signals(sigset_t *before)
{
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, before);
}

void release_signals(const sigset_t *before)
{
    sigprocmask(SIG_SETMASK, before, nullptr);
}

void at_exit()
{
    sigset_t before;
    hold_signals(&before);
    run_restores();
    restore_count = 0;
    release_signals(&before);
}

void take_signals()
{
    for (int i = 0; i < ENDING; i++) {
        sigaction(ending_signals[i], nullptr, &previous_actions[i]);
        if (previous_actions[i].sa_handler == SIG_IGN)
            continue;  // ignored by whoever started us (nohup, a background job): stays so
        struct sigaction action = {};
        action.sa_handler = on_ending_signal;
        sigfillset(&action.sa_mask);  // no handler runs inside another
        sigaction(ending_signals[i], &action, nullptr);
    }
}

void give_signals_back()
{
    for (int i = 0; i < ENDING; i++)
        sigaction(ending_signals[i], &previous_actions[i], nullptr);
}

}  // namespace

void quit_register(RestoreRoutine restore)
{
    sigset_t before;
    hold_signals(&before);
    int known = 0;
    for (int i = 0; i < restore_count; i++)
        known = known || restores[i] == restore;
    if (!known && restore_count < RESTORES_MAX) {
        if (restore_count == 0)
            take_signals();
        restores[restore_count] = restore;
        restore_count = restore_count + 1;
    }
    if (!exit_hook_set && atexit(at_exit) == 0)
        exit_hook_set = 1;
    release_signals(&before);
}

void quit_unregister(RestoreRoutine restore)
{
    sigset_t before;
    hold_signals(&before);
    int kept = 0;
    for (int i = 0; i < restore_count; i++)
        if (restores[i] != restore)
            restores[kept++] = restores[i];
    if (kept == 0 && restore_count > 0)
        give_signals_back();
    restore_count = kept;
    release_signals(&before);
}
