// Scratch directories and programs run by fork and exec, on POSIX systems.
#include "harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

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
    unlink(name);
    return fd;
}

RunResult run_program(const std::string &program, const std::vector<std::string> &args,
                      const std::string &cwd, const std::string &stdout_path)
{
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
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    RunResult result;
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (stdout_path.empty())
        result.out = slurp(out_fd);
    result.err = slurp(err_fd);
    close(out_fd);
    close(err_fd);
    return result;
}

std::string as_printed(const std::string &text)
{
    return text;
}

FILE *stream_without_positioned_read(Bytes &bytes)
{
    return fmemopen(bytes.data(), bytes.size(), "rb");
}

namespace {

rlimit limit_before;
struct sigaction xfsz_before;

}  // namespace

bool limit_file_size(long long bytes)
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    if (sigaction(SIGXFSZ, &ignore, &xfsz_before) != 0 || getrlimit(RLIMIT_FSIZE, &limit_before) != 0)
        return false;
    rlimit limited = limit_before;
    if (limited.rlim_cur == RLIM_INFINITY || limited.rlim_cur > static_cast<rlim_t>(bytes))
        limited.rlim_cur = static_cast<rlim_t>(bytes);
    return setrlimit(RLIMIT_FSIZE, &limited) == 0;
}

void unlimit_file_size()
{
    setrlimit(RLIMIT_FSIZE, &limit_before);
    sigaction(SIGXFSZ, &xfsz_before, nullptr);
}
