// kvexport where only a POSIX system can pose the case: a DIR on a tmpfs of
// the test's own (mount namespaces), the progress line on a pseudo-terminal,
// the libraries the binary loads (ldd).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "harness.h"

using fixture::read_file;

namespace {

const std::string banner = "Korvane tile exporter v1.0\n";

// ---- a DIR that cannot be written ----

// As root a mode of 555 stops nothing: the DIR is a tmpfs mounted, read-only
// or tiny, in a mount namespace of the test's own, gone when it ends.
TEST(KvexportOutput, ReadOnlyOrFullDirectoryLeavesNoPartialFile)
{
    if (run_program("/usr/bin/unshare", {"-m", "/bin/true"}).status != 0)
        GTEST_SKIP() << "no mount namespace here (unshare -m refused), so no tmpfs of our own";
    struct Case {
        const char *what, *options;
        int status;
        std::string says;
    } cases[] = {
        {"read-only", "ro,size=1m", 1, "can't open output file\n"},
        {"full", "size=16k", 13, "can't write output file\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        std::string mount_point = dir.path("out");
        std::filesystem::create_directory(mount_point);
        // the listing and a check of every image, taken inside the namespace
        std::string script = "mount -t tmpfs -o " + std::string(c.options) + " tmpfs " +
                             mount_point + " || exit 99\n" + KVEXPORT + " --sheet " + DEMO_GRP +
                             " " + mount_point + " > " + dir.path("said") + "\n" +
                             "echo $? > " + dir.path("status") + "\n" + "ls -A " + mount_point +
                             "\n" + "for f in " + mount_point +
                             "/*.png; do [ -e \"$f\" ] || continue; "
                             "pngcheck -q \"$f\" >/dev/null || echo \"broken: $f\"; done\n";
        RunResult r = run_program("/usr/bin/unshare", {"-m", "/bin/sh", "-c", script});
        if (r.status == 99)
            GTEST_SKIP() << "mounting a tmpfs was refused: " << r.err;
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(as_string(read_file(dir.path("status"))), std::to_string(c.status) + "\n");
        EXPECT_EQ(as_string(read_file(dir.path("said"))), banner + c.says);
        EXPECT_EQ(r.out.find(".tmp"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("index.csv"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("broken"), std::string::npos) << r.out;
        if (c.status == 13) {
            EXPECT_NE(r.out.find("tile00000.png"), std::string::npos) << "some images fit";
        }
    }
}

// ---- standard error ----

std::string read_all(int fd)
{
    std::string got;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        got.append(buffer, static_cast<size_t>(n));
    return got;
}

// On a terminal a progress line is rewritten in place and cleared at the
// end; anywhere else standard error stays empty.
TEST(KvexportProgress, OnATerminalOnly)
{
    ScratchDir dir;
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(slave, 2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(master);
        execl(KVEXPORT, KVEXPORT, DEMO_GRP, dir.dir().c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(slave);
    std::string seen = read_all(master);  // until the program has gone (EIO)
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // each line covers the longer one before it
    for (const char *line : {"\rTILES000.ART 0/6", "\rTILES000.ART 6/6", "\rScenery.Art 0/4 \r",
                             "\rScenery.Art 4/4", "\rruins.art 2/2"})
        EXPECT_NE(seen.find(line), std::string::npos) << line << " in " << seen;
    std::string cleared = "\r" + std::string(strlen("ruins.art 2/2"), ' ') + "\r";
    ASSERT_GE(seen.size(), cleared.size());
    EXPECT_EQ(seen.substr(seen.size() - cleared.size()), cleared);

    ScratchDir again;
    RunResult r = run_program(KVEXPORT, {DEMO_GRP, again.dir()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

// A batch tool: no screen backend, no window system in the binary.
TEST(KvexportBinary, LinksNoScreen)
{
    RunResult r = run_program("/usr/bin/ldd", {KVEXPORT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("SDL"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("X11"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("libz"), std::string::npos) << r.out;
}

}  // namespace
