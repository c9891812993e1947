// peak_rss: runs a program and writes its peak resident set size in KiB to
// a report file; its own exit status is the program's (128 + n after signal n).
//
//   peak_rss REPORT FILE-SIZE-LIMIT PROGRAM ARGS...    (limit 0: none)
//
// The measure must come from a small process: a child's peak RSS starts
// with that of the process it was forked from, even across exec, so a test
// process that forks the program directly would measure itself as well.
// A file size limit, when given, holds for the program (SIGXFSZ ignored, so
// a write past it fails like one on a full disk).
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: peak_rss REPORT FILE-SIZE-LIMIT PROGRAM ARGS...\n");
        return 125;
    }
    long long limit = atoll(argv[2]);
    pid_t pid = fork();
    if (pid == 0) {
        if (limit > 0) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit r = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            if (setrlimit(RLIMIT_FSIZE, &r) != 0)
                _exit(125);
        }
        execv(argv[3], argv + 3);
        _exit(127);
    }
    int status = 0;
    rusage usage = {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return 125;
    FILE *report = fopen(argv[1], "w");
    if (report == nullptr || fprintf(report, "%ld\n", usage.ru_maxrss) < 0 || fclose(report) != 0)
        return 125;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
