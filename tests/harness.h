// Test helpers: scratch directories that clean up after themselves and a way
// to run the real programs and capture what they print.
#ifndef KV_TEST_HARNESS_H
#define KV_TEST_HARNESS_H

#include <cstdio>
#include <string>
#include <vector>

#include "fixture.h"

using fixture::Bytes;

// A fresh directory, removed with everything in it when the object goes.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    const std::string &dir() const { return dir_; }
    std::string write(const std::string &name, const Bytes &bytes) const;

  private:
    std::string dir_;
};

struct RunResult {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs `program` with `args` in `cwd` (empty: the current directory). With
// `stdout_path` set, standard output goes to that file instead of being captured.
RunResult run_program(const std::string &program, const std::vector<std::string> &args,
                      const std::string &cwd = "", const std::string &stdout_path = "");

// The same run under strace, with every read of `archive` from the
// `first_failing`-th on (counting from 1; read and pread alike) failing with
// EIO, as a failing disk makes them. Only where strace_works() (never on
// Windows).
RunResult run_with_read_faults(const std::string &program, const std::vector<std::string> &args,
                               const std::string &archive, int first_failing,
                               const std::string &cwd = "");
bool strace_works();

// The same run with standard output (and input) on a new pseudo-terminal
// that passes bytes unchanged, in the locale `locale` (LC_ALL). `out` holds
// every byte the program wrote to the terminal. POSIX only.
RunResult run_on_terminal(const std::string &program, const std::vector<std::string> &args,
                          const std::string &locale, const std::string &cwd = "");

// `program` reading `file` through a pipe, named on its command line by the
// name the system gives such input (piped_input_name(): /dev/stdin, which
// cat fills; on Windows a named pipe that this process fills), followed by
// `more`.
RunResult run_reading_pipe(const std::string &program, const std::string &file,
                           const std::vector<std::string> &more = {}, const std::string &cwd = "");
std::string piped_input_name();

// Windows only: the same, but after the first `good` bytes the pipe is
// broken off, so that the program's next read fails (it does not end), as a
// failing disk's does. POSIX systems have run_with_read_faults instead.
RunResult run_reading_broken_pipe(const std::string &program, const std::string &file, size_t good,
                                  const std::vector<std::string> &more = {},
                                  const std::string &cwd = "");

// A read stream on a pipe through which the file `path` comes (from cat, or
// on Windows from a thread of this process); close it with close_pipe.
FILE *open_pipe_from(const std::string &path);
int close_pipe(FILE *stream);

bool file_exists(const std::string &path);
std::string as_string(const Bytes &bytes);

// What a program prints on standard output for `text`, written with "\n"
// line ends: the same on POSIX systems, CR LF on Windows (the C library's
// text mode writes every newline so, as DOS did).
std::string as_printed(const std::string &text);

// True in the Windows build. Cases only a POSIX system can pose (symbolic
// links anyone may make, /dev/full, file size limits, signals) skip there
// with their reason, so the list of tests shows them.
extern const bool windows_host;
#define SKIP_ON_WINDOWS(why)              \
    do {                                  \
        if (windows_host)                 \
            GTEST_SKIP() << (why);        \
    } while (0)

// A read stream on `bytes` that has no positioned read (host.h's read_at
// gives -1 for it): a stream on memory where the system has those, a
// temporary file on Windows, where no stream has one.
FILE *stream_without_positioned_read(Bytes &bytes);

// Holds every file this process writes below `bytes`, as a small disk would:
// a write past it fails, and no signal comes. False where the system has no
// such limit (Windows); then nothing is held.
bool limit_file_size(long long bytes);
void unlimit_file_size();

#endif
