// Test helpers: scratch directories that clean up after themselves and a way
// to run the real programs and capture what they print.
#ifndef KV_TEST_HARNESS_H
#define KV_TEST_HARNESS_H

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
// EIO, as a failing disk makes them. Only where strace_works().
RunResult run_with_read_faults(const std::string &program, const std::vector<std::string> &args,
                               const std::string &archive, int first_failing,
                               const std::string &cwd = "");
bool strace_works();

// The same run with standard output (and input) on a new pseudo-terminal
// that passes bytes unchanged, in the locale `locale` (LC_ALL). `out` holds
// every byte the program wrote to the terminal.
RunResult run_on_terminal(const std::string &program, const std::vector<std::string> &args,
                          const std::string &locale, const std::string &cwd = "");

bool file_exists(const std::string &path);
std::string as_string(const Bytes &bytes);

#endif
