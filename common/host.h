// The few things the programs need from the host system beyond standard C,
// kept in the host layer so that the modules and the logic stay portable:
// host.cpp holds what is the same everywhere, host_posix.cpp and
// host_win32.cpp what is not (the build takes one of them).
#ifndef KV_HOST_H
#define KV_HOST_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "status.h"

// fopen(path, "rb"), but a directory is not a file to read: on Linux fopen
// succeeds on one. NULL when the file cannot be opened for reading.
FILE *open_input_file(const char *path);

// 1 when the stream's file can be sought (a file on a disk), 0 when it can
// only be read forward (a pipe, a socket, a terminal).
int can_seek(FILE *stream);

// 1 when `path` names the file open in `stream` (same file through any
// spelling, hard link or symbolic link); 0 otherwise or when `path` does not exist.
int is_same_file(FILE *stream, const char *path);

// Reads up to `count` bytes at file position `at` without moving the stream
// or touching its buffer, where the system has such a read: a caller that
// must come back to where the stream stood then needs no seek. Gives the
// bytes read (fewer at the end of the file), READ_AT_NONE where there is no
// such read (Windows, a stream without a file descriptor, a pipe; the
// stream's own reads still work then), or READ_AT_FAILED when the system
// reported a read error.
enum { READ_AT_NONE = -1, READ_AT_FAILED = -2 };
long read_at(FILE *stream, unsigned char *buffer, size_t count, int64_t at);

// Flushes standard output. When anything written to it was lost, reports
// "PROGRAM: write error on standard output" on standard error and gives
// STATUS_OUTPUT_ERROR; otherwise gives `status` unchanged.
int finish_output(const char *program, int status);

// 1 when `path` names a directory (through a symbolic link too).
int is_directory(const char *path);

// Gives the file `from` the name `to`, replacing a file of that name in one
// step: whoever opens `to` finds the old file or the new one, never a part.
// 0 on success.
int replace_file(const char *from, const char *to);

// The last part of a path: what follows its last directory separator.
const char *base_name(const char *path);

// The one way out for whatever takes over the screen or the terminal. Once
// registered, `restore` runs on every way out of the program: at a normal
// exit, and on an ending signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT; on
// Windows a console's Ctrl-C, Ctrl-Break or close), after which the program
// ends with STATUS_SIGNAL_BASE + the signal's number (130 for Ctrl-C). A
// signal ignored when the program started (nohup) stays ignored. Routines
// run inside a signal handler, so they make async-signal-safe calls only;
// the latest registered runs first. Registering one twice changes nothing.
typedef void (*RestoreRoutine)();
void quit_register(RestoreRoutine restore);
// The routine is no longer needed; with the last one gone the signals act
// as they did before.
void quit_unregister(RestoreRoutine restore);

// How `stream` is to show the bytes of names and signatures (the NAMES_
// values of shown_name.h): NAMES_RAW when it is no terminal (a file, a
// pipe), else NAMES_UTF8 when the locale's character set is UTF-8 (the
// console's code page on Windows), else NAMES_ASCII. output_names() is
// names_on(stdout).
int names_on(FILE *stream);
int output_names();

// Where --help says a program's manual page is: a printf format whose one
// %s is the program's name. man(1) on POSIX systems; on Windows the HTML page
// that comes with the programs.
extern const char manual_page_format[];

// Windows keeps DOS's ways: '/' starts a switch as well as '-' (it cannot
// start a path there), and '\' separates directories as well as '/'.
#ifdef _WIN32
enum { HOST_SLASH_SWITCHES = 1, HOST_BACKSLASH_PATHS = 1 };
#else
enum { HOST_SLASH_SWITCHES = 0, HOST_BACKSLASH_PATHS = 0 };
#endif

#endif
