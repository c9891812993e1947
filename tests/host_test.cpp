// The host layer's way out: what a registered restore routine is promised.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "host.h"

namespace {

int restore_fd = -1;  // where the routines leave their mark

void first_restore()
{
    // A plain write() may be called inside a signal handler and has no buffer, so the mark
    // survives even an _exit; the empty branch only uses up the result.
    if (write(restore_fd, "1", 1) < 0) {
    }
}

void second_restore()
{
    if (write(restore_fd, "2", 1) < 0) {
    }
}

std::string marks(int fd)
{
    char buffer[16];
    ssize_t n = read(fd, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
}

// Each case runs in a child: status, and the marks the routines left.
struct Outcome {
    int status;
    std::string marks;
};

// Forks, runs body in the child with restore_fd on the pipe's write end, then gathers the wait
// status and the marks. A body that returns gives 99.
Outcome in_child(void (*body)())
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // Output still buffered here would be copied into the child and printed a second time by its
    // exit().
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        restore_fd = fds[1];
        body();
        _exit(99);
    }
    // With this end still open, the read in marks() would block instead of seeing the end when no
    // routine ran.
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by SIGTERM and one that exits with 143 both give 143 here; only the marks
    // tell them apart.
    Outcome o = {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), marks(fds[0])};
    close(fds[0]);
    return o;
}

TEST(WayOut, EndingSignalsRunTheRoutinesLatestFirstThenEndWithTheirStatus)
{
    const int cases[][2] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}, {SIGQUIT, 131}};
    for (const auto &c : cases) {
        // Static, so the lambda needs no capture and still converts to a plain function pointer;
        // the child inherits the value set before the fork.
        static int number;
        number = c[0];
        Outcome o = in_child([] {
            quit_register(first_restore);
            quit_register(second_restore);
            // Neither adds a second run nor moves the routine to the front: the marks stay "21",
            // not "121" or "12".
            quit_register(first_restore);  // twice is once
            raise(number);
        });
        EXPECT_EQ(o.status, c[1]) << "signal " << c[0];
        EXPECT_EQ(o.marks, "21") << "signal " << c[0];
    }
}

TEST(WayOut, ANormalExitRunsThemTooAndUnregisteredOnesNot)
{
    Outcome o = in_child([] {
        quit_register(first_restore);
        quit_register(second_restore);
        quit_unregister(first_restore);
        exit(7);
    });
    EXPECT_EQ(o.status, 7);
    EXPECT_EQ(o.marks, "2");
}

TEST(WayOut, WithTheLastRoutineGoneSignalsActAsBefore)
{
    Outcome o = in_child([] {
        quit_register(first_restore);
        quit_unregister(first_restore);
        raise(SIGTERM);  // the default action again: killed, no routine run
    });
    EXPECT_EQ(o.status, 128 + SIGTERM);
    EXPECT_EQ(o.marks, "");
}

TEST(WayOut, ASignalIgnoredAtTheStartStaysIgnored)
{
    Outcome o = in_child([] {
        signal(SIGHUP, SIG_IGN);  // as nohup starts a program
        quit_register(first_restore);
        raise(SIGHUP);
        quit_unregister(first_restore);
        // Reached only if the raise was ignored, so status 5 proves survival; _exit skips the exit
        // handlers.
        _exit(5);
    });
    EXPECT_EQ(o.status, 5);
    EXPECT_EQ(o.marks, "");
}

TEST(BaseName, LastPartOfAPath)
{
    EXPECT_STREQ(base_name("/some/dir/demo.grp"), "demo.grp");
    EXPECT_STREQ(base_name("demo.grp"), "demo.grp");
    EXPECT_STREQ(base_name("dir/"), "");
    EXPECT_STREQ(base_name(""), "");
}

}  // namespace
