// Test helpers for the real programs under a private X server: child
// processes that die with the test, a private Xvfb, short tools (xdotool,
// xwd) run to their end, and the screen read back from an xwd dump.
#ifndef KV_TEST_X_DISPLAY_H
#define KV_TEST_X_DISPLAY_H

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

const int WAIT_MS = 20000;  // for anything to happen; sanitizer builds are slow

// A child that dies with the test (PR_SET_PDEATHSIG) and is killed and
// reaped when this goes, whatever happened.
struct Child {
    pid_t pid = -1;
    int status = -1;  // exit status, or 128 + signal, once it ended

    Child() = default;
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    ~Child() { stop(); }

    // stdin is /dev/null; stdout and stderr go to the files named (or /dev/null).
    bool start(const std::vector<std::string> &args, const std::string &cwd = "",
               const std::string &out = "/dev/null", const std::string &err = "/dev/null",
               int keep_fd = -1)
    {
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // the signals as a shell's foreground job gets them, whatever the test has
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
                signal(s, SIG_DFL);
            int in = open("/dev/null", O_RDONLY);
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || o < 0 || e < 0 || (!cwd.empty() && chdir(cwd.c_str()) != 0))
                _exit(126);
            dup2(in, 0);
            dup2(o, 1);
            dup2(e, 2);
            for (int fd = 3; fd < 256; fd++)
                if (fd != keep_fd)
                    close(fd);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        return pid > 0;
    }

    // True once it has ended (status set); false while it runs after `ms`.
    bool wait(int ms)
    {
        if (pid <= 0)
            return true;
        Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            int s = 0;
            pid_t got = waitpid(pid, &s, WNOHANG);
            if (got == pid) {
                status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
                pid = -1;
                return true;
            }
            if (got < 0 || Clock::now() >= end)
                return got < 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void stop()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            wait(5000);
        }
    }
};

std::string slurp(const std::string &path);

struct ToolResult {
    int status = -1;
    std::string out;
};

// Runs a short tool (xdotool, xwd) to its end, killed after a while.
ToolResult run_tool(const std::vector<std::string> &args, const std::string &scratch);

// A private Xvfb; it picks a free display number itself (-displayfd) and
// writes it when it is ready; start() also waits until a client (xdotool,
// writing into `scratch`) gets through, as a slow machine may take a moment.
struct XServer {
    Child process;
    std::string display;  // ":N", empty when none could be started

    bool start(const std::string &scratch)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return false;
        // -noreset: an X server resets when its last client leaves, and
        // refuses connections meanwhile; the tests' short tools leave often
        bool started = process.start({"Xvfb", "-displayfd", std::to_string(ready[1]), "-noreset",
                                      "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                                     "", "/dev/null", "/dev/null", ready[1]);
        close(ready[1]);
        std::string number;
        Clock::time_point end = Clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (started && Clock::now() < end) {
            struct pollfd p = {ready[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char c;
            if (read(ready[0], &c, 1) != 1)
                break;  // it ended without a display
            if (c == '\n')
                break;
            number += c;
        }
        close(ready[0]);
        if (number.empty())
            return false;
        display = ":" + number;
        while (run_tool({"env", "DISPLAY=" + display, "xdotool", "getdisplaygeometry"}, scratch)
                       .status != 0 &&
               Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return true;
    }
};

struct ScreenGrab {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

// An XWD dump of a true-colour screen into *screen; false when it is none.
bool decode_xwd(const std::string &d, ScreenGrab *screen);

#endif
