// The host layer on Windows: what a registered restore routine is promised
// (each case in a child process, a death test), and the file and stream
// questions that have their own answers there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "harness.h"
#include "host.h"
#include "shown_name.h"

namespace {

// Where the routines leave their mark. A death test's child runs the test
// from its start again, so the name is the same in both: the test's own,
// in the temporary directory (inside the build tree's Wine prefix).
std::string marks_path;

void start_marks()
{
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    marks_path = (std::filesystem::temp_directory_path() / ("kv_wayout_" + std::string(test->name())))
                     .string();
    remove(marks_path.c_str());
}

std::string marks()
{
    std::string m = as_string(fixture::read_file(marks_path));
    remove(marks_path.c_str());
    return m;
}

void mark(const char *what)
{
    FILE *f = fopen(marks_path.c_str(), "ab");
    if (f != nullptr) {
        fputs(what, f);
        fclose(f);
    }
}

void first_restore()
{
    mark("1");
}

void second_restore()
{
    mark("2");
}

TEST(WayOut, ANormalExitRunsTheRoutinesLatestFirst)
{
    start_marks();
    EXPECT_EXIT(
        {
            quit_register(first_restore);
            quit_register(second_restore);
            quit_register(first_restore);  // twice is once
            exit(7);
        },
        testing::ExitedWithCode(7), "");
    EXPECT_EQ(marks(), "21");
}

TEST(WayOut, AnUnregisteredRoutineIsNotRun)
{
    start_marks();
    EXPECT_EXIT(
        {
            quit_register(first_restore);
            quit_register(second_restore);
            quit_unregister(first_restore);
            exit(3);
        },
        testing::ExitedWithCode(3), "");
    EXPECT_EQ(marks(), "2");
}

// Ctrl-C reaches the processes of a console; a test run without one (Wine
// started from a script, or a service) cannot send it.
TEST(WayOut, CtrlCRunsTheRoutinesAndEndsWith130)
{
    if (GetConsoleWindow() == NULL)
        GTEST_SKIP() << "no console to send Ctrl-C through";
    start_marks();
    EXPECT_EXIT(
        {
            quit_register(first_restore);
            quit_register(second_restore);
            GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
            Sleep(10000);
        },
        testing::ExitedWithCode(130), "");
    EXPECT_EQ(marks(), "21");
}

TEST(BaseName, LastPartOfAPathWithEitherSeparatorOrADrive)
{
    EXPECT_STREQ(base_name("C:\\games\\demo.grp"), "demo.grp");
    EXPECT_STREQ(base_name("C:/games\\sub/demo.grp"), "demo.grp");
    EXPECT_STREQ(base_name("D:demo.grp"), "demo.grp");
    EXPECT_STREQ(base_name("demo.grp"), "demo.grp");
    EXPECT_STREQ(base_name("dir\\"), "");
}

// rename() refuses a name that exists there; replace_file takes its place
// in one step, and a directory of that name stays.
TEST(HostFiles, ReplaceFileOverAnExistingFile)
{
    ScratchDir dir;
    std::string from = dir.write("new.tmp", fixture::text("new"));
    std::string to = dir.write("image.png", fixture::text("old bytes"));
    EXPECT_EQ(replace_file(from.c_str(), to.c_str()), 0);
    EXPECT_EQ(fixture::read_file(to), fixture::text("new"));
    EXPECT_FALSE(file_exists(from));
    from = dir.write("second.tmp", fixture::text("2"));
    EXPECT_EQ(replace_file(from.c_str(), dir.path("fresh.png").c_str()), 0) << "a new name too";
    std::filesystem::create_directory(dir.path("sub"));
    EXPECT_NE(replace_file(dir.path("fresh.png").c_str(), dir.path("sub").c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("sub")));
}

TEST(HostFiles, IsDirectoryWithEitherSeparatorAtTheEnd)
{
    ScratchDir dir;
    std::string file = dir.write("f.grp", fixture::text("x"));
    std::string windows_style = dir.dir();
    for (char &c : windows_style)
        c = c == '/' ? '\\' : c;
    for (const std::string &d : {dir.dir(), dir.dir() + "/", windows_style + "\\", std::string(".")})
        EXPECT_EQ(is_directory(d.c_str()), 1) << d;
    for (const std::string &other : {file, dir.path("none"), file + "/"})
        EXPECT_EQ(is_directory(other.c_str()), 0) << other;
}

// A stream on a handle of this process, for the questions below.
FILE *stream_on(HANDLE h, const char *mode)
{
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), mode[0] == 'r' ? _O_RDONLY : _O_WRONLY);
    return fd < 0 ? nullptr : _fdopen(fd, mode);
}

// Only a file on a disk can seek; NUL and a pipe cannot. Names go to all
// three as they are: NUL is a character device, but no terminal.
TEST(HostStreams, CanSeekAndNamesOnFilesPipesAndNul)
{
    ScratchDir dir;
    FILE *file = fopen(dir.write("f", fixture::text("abc")).c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(can_seek(file), 1);
    EXPECT_EQ(names_on(file), NAMES_RAW);
    fclose(file);
    FILE *null = fopen("NUL", "wb");
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(can_seek(null), 0);
    EXPECT_EQ(names_on(null), NAMES_RAW);
    fclose(null);
    HANDLE read_end, write_end;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, NULL, 0));
    FILE *reading = stream_on(read_end, "rb"), *writing = stream_on(write_end, "wb");
    ASSERT_NE(reading, nullptr);
    ASSERT_NE(writing, nullptr);
    EXPECT_EQ(can_seek(reading), 0);
    EXPECT_EQ(names_on(writing), NAMES_RAW);
    fclose(reading);
    fclose(writing);
}

// A console is the terminal: names shown in UTF-8 where its code page is
// UTF-8, as '?' otherwise.
TEST(HostStreams, NamesOnTheConsoleByItsCodePage)
{
    HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 NULL, OPEN_EXISTING, 0, NULL);
    if (console == INVALID_HANDLE_VALUE && AllocConsole())
        console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              NULL, OPEN_EXISTING, 0, NULL);
    DWORD mode;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode))
        GTEST_SKIP() << "no console to write to (Wine without a display has none that works)";
    FILE *shown = stream_on(console, "wb");
    ASSERT_NE(shown, nullptr);
    UINT code_page = GetConsoleOutputCP();
    ASSERT_TRUE(SetConsoleOutputCP(CP_UTF8));
    EXPECT_EQ(names_on(shown), NAMES_UTF8);
    ASSERT_TRUE(SetConsoleOutputCP(437));
    EXPECT_EQ(names_on(shown), NAMES_ASCII) << "a console of code page 437 gets '?'";
    SetConsoleOutputCP(code_page);
    fclose(shown);
}

}  // namespace
