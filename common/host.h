// The few things the programs need from the host system beyond standard C:
// kept in one small file so that the programs and modules stay portable.
#ifndef KV_HOST_H
#define KV_HOST_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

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
// "PROGRAM: write error on standard output" on standard error and gives 4;
// otherwise gives `status` unchanged.
int finish_output(const char *program, int status);

// How standard output is to show the bytes of names and signatures (the
// NAMES_ values of shown_name.h): NAMES_RAW when it is no terminal (a file,
// a pipe), else NAMES_UTF8 when the locale's character set is UTF-8 (the
// console's code page on Windows), else NAMES_ASCII.
int output_names();

// Whether '/' starts a switch as well as '-': only where it cannot start a path.
#ifdef _WIN32
enum { HOST_SLASH_SWITCHES = 1 };
#else
enum { HOST_SLASH_SWITCHES = 0 };
#endif

// Status of a run whose standard output failed.
enum { STATUS_OUTPUT_ERROR = 4 };

#endif
