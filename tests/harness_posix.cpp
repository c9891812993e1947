// Scratch directories and programs run by fork and exec, on POSIX systems.
#include "harness.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Runs programs as child processes and gathers what they print, through unlinked temporary files
// or the master side of a pseudo-terminal. run_program does the fork, exec and wait;
// run_reading_pipe and run_with_read_faults only build a command line for it, around a shell
// pipeline or strace. A child that cannot enter its directory exits with 126, and one that cannot
// exec with 127, so both reach the caller as a status. limit_file_size saves process-wide settings
// that unlimit_file_size puts back, so they belong in pairs.
const bool windows_host = false;

ScratchDir::ScratchDir()
{
    char name[] = "/tmp/kvtest.XXXXXX";
    if (mkdtemp(name) == NULL) {
        perror("mkdtemp");
        abort();
    }
    dir_ = name;
}

static std::string slurp(int fd)
{
    std::string out;
    char buffer[65536];
    // The child wrote through a duplicate of this descriptor and so moved the shared offset;
    // without the rewind the read would start at the end.
    lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    return out;
}

static int temp_fd()
{
    char name[] = "/tmp/kvout.XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) {
        perror("mkstemp");
        abort();
    }
    // The file has no name from here on and lives until its last descriptor is closed, so even an
    // abort leaves nothing behind.
    unlink(name);
    return fd;
}

RunResult run_program(const std::string &program, const std::vector<std::string> &args,
                      const std::string &cwd, const std::string &stdout_path)
{
    // Without O_CREAT or O_TRUNC, stdout_path must name something that exists, a device for
    // instance.
    int out_fd = stdout_path.empty() ? temp_fd() : open(stdout_path.c_str(), O_WRONLY);
    int err_fd = temp_fd();
    if (out_fd < 0) {
        perror(stdout_path.c_str());
        abort();
    }
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(NULL);
    fflush(NULL);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        signal(SIGPIPE, SIG_DFL);  // as from a shell, whatever runs the tests
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    RunResult result;
    int status = 0;
    // Waiting before reading cannot deadlock, as the output goes to files, not to a pipe that
    // could fill.
    waitpid(pid, &status, 0);
    // A child killed by SIGKILL (9) gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (stdout_path.empty())
        result.out = slurp(out_fd);
    result.err = slurp(err_fd);
    close(out_fd);
    close(err_fd);
    return result;
}

RunResult run_on_terminal(const std::string &program, const std::vector<std::string> &args,
                          const std::string &locale, const std::string &cwd)
{
    int err_fd = temp_fd();
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(NULL);
    fflush(NULL);
    int master = -1;
    pid_t pid = forkpty(&master, NULL, NULL, NULL);
    if (pid < 0) {
        perror("forkpty");
        abort();
    }
    if (pid == 0) {
        struct termios raw;
        if (tcgetattr(1, &raw) == 0) {
            cfmakeraw(&raw);  // no newline turned into CR LF: the bytes as written
            tcsetattr(1, TCSANOW, &raw);
        }
        // forkpty put all three standard streams on the terminal; moving this one keeps error text
        // out of `out`.
        dup2(err_fd, 2);
        setenv("LC_ALL", locale.c_str(), 1);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    RunResult result;
    char buffer[65536];
    ssize_t n;
    // EIO once the program has closed its side of the terminal
    while ((n = read(master, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            result.out.append(buffer, static_cast<size_t>(n));
    int status = 0;
    // Only after the terminal is drained: a child blocked on a full terminal buffer would never
    // exit.
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.err = slurp(err_fd);
    close(master);
    close(err_fd);
    return result;
}

RunResult run_reading_pipe(const std::string &program, const std::string &file,
                           const std::vector<std::string> &more, const std::string &cwd)
{
    // The pipeline's status is that of its last command, so the result is the program's, not
    // cat's.
    std::string command = "cat '" + file + "' | '" + program + "' /dev/stdin";
    for (const std::string &a : more)
        command += " '" + a + "'";
    return run_program("/bin/sh", {"-c", command}, cwd);
}

std::string piped_input_name()
{
    return "/dev/stdin";
}

FILE *open_pipe_from(const std::string &path)
{
    return popen(("cat '" + path + "'").c_str(), "r");
}

int close_pipe(FILE *stream)
{
    return pclose(stream);
}

static const char strace_path[] = "/usr/bin/strace";

bool strace_works()
{
    // -1 means not tried yet; the trial run happens once per process, since strace can be
    // installed and still be refused tracing.
    static int works = -1;
    if (works < 0)
        works = file_exists(strace_path) &&
                run_program(strace_path, {"-o", "/dev/null", "/bin/true"}).status == 0;
    return works == 1;
}

RunResult run_with_read_faults(const std::string &program, const std::vector<std::string> &args,
                               const std::string &archive, int first_failing,
                               const std::string &cwd)
{
    // LeakSanitizer cannot work under a tracer; everything else of the
    // sanitizers still does.
    const char *asan = getenv("ASAN_OPTIONS");
    // Comes last so that it overrides an earlier detect_leaks setting.
    std::string asan_options = std::string(asan != NULL ? asan : "") + ":detect_leaks=0";
    // With first_failing 3 this says when=3+: two reads succeed, the third and all later ones
    // fail.
    std::vector<std::string> full = {
        "-o", "/dev/null", "-P", archive, "-E", "ASAN_OPTIONS=" + asan_options,
        "-e", "inject=read,pread64:error=EIO:when=" + std::to_string(first_failing) + "+",
        program};
    full.insert(full.end(), args.begin(), args.end());
    return run_program(strace_path, full, cwd);
}

std::string as_printed(const std::string &text)
{
    return text;
}

FILE *stream_without_positioned_read(Bytes &bytes)
{
    // The stream has no file descriptor, and it uses the memory of `bytes` directly, which must
    // outlive it.
    return fmemopen(bytes.data(), bytes.size(), "rb");
}

namespace {

rlimit limit_before;
struct sigaction xfsz_before;

}  // namespace

bool limit_file_size(long long bytes)
{
    struct sigaction ignore = {};
    // By default SIGXFSZ kills the process; ignored, the write fails with EFBIG instead.
    ignore.sa_handler = SIG_IGN;
    if (sigaction(SIGXFSZ, &ignore, &xfsz_before) != 0 || getrlimit(RLIMIT_FSIZE, &limit_before) != 0)
        return false;
    rlimit limited = limit_before;
    // Only ever lowers the soft limit: with 500 in force, asking for 1000 keeps 500. The hard
    // limit stays, so the old value can be restored.
    if (limited.rlim_cur == RLIM_INFINITY || limited.rlim_cur > static_cast<rlim_t>(bytes))
        limited.rlim_cur = static_cast<rlim_t>(bytes);
    return setrlimit(RLIMIT_FSIZE, &limited) == 0;
}

void unlimit_file_size()
{
    // The limit goes first, so no write can meet it once the signal has its old action back.
    setrlimit(RLIMIT_FSIZE, &limit_before);
    sigaction(SIGXFSZ, &xfsz_before, nullptr);
}
